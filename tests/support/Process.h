#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Running the program's binaries and helper tools from tests.
struct ProcessResult {
    int exitCode = -1; // -1 when it did not end normally or timed out
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments, extra environment entries ("NAME=value")
// and standard input; kills it after timeoutMs.
ProcessResult runProcess(const std::vector<std::string>& argv, int timeoutMs = 30000,
                         const std::vector<std::string>& env = {}, const std::string& input = "");

// A process left running while the test talks to it.
class BackgroundProcess {
  public:
    ~BackgroundProcess();
    // With a log path, standard output and error go to that file.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& logPath = "");
    // Exit status, or -1 after timeoutMs (the process is then killed).
    int wait(int timeoutMs);
    void signal(int sig);
    // Takes charge of a child process started elsewhere.
    void adopt(pid_t child) {
        pid = child;
        reaped_ = false;
    }
    bool running();
    pid_t pid = -1;

  private:
    int status_ = -1;
    bool reaped_ = false;
};

// True when the named program is on the PATH.
bool haveProgram(const std::string& name);

// Runs a helper program that makes test input (an encoder, a converter); when
// it fails, the test fails with the helper's own reason.
ProcessResult runHelper(const std::vector<std::string>& argv, int timeoutMs = 60000);

// Starts a helper program the test needs running (a window manager) and checks
// that it is still running a moment later. On failure `why` names the reason,
// with the helper's own output from logPath.
bool startHelper(BackgroundProcess& helper, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const std::string& logPath, std::string* why);

// A private X server for tests that drive the real window.
class XServer {
  public:
    ~XServer();
    bool start(int width = 1024, int height = 768);
    std::string display; // ":N"
    std::string error;   // why start failed
  private:
    BackgroundProcess server_;
};
