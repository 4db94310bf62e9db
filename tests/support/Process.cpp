/*
 * Runs external programs for tests on POSIX. runProcess forks a child with its standard streams on
 * pipes, feeds it the input, and gathers stdout and stderr until both close or a deadline passes.
 * BackgroundProcess keeps a long-running child and remembers once it is reaped. XServer starts a
 * private Xvfb and waits until it takes a connection. Children get the parent's environment, with
 * given NAME=value entries replaced or added.
 */
#include "support/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

// Xlib last: its macros (None, Status, Bool) would clash with names above.
#include <X11/Xlib.h>

extern char** environ;

namespace {
// Entries of extra replace inherited ones with the same NAME= prefix, '=' included, and go after
// the rest; e.g. extra {"DISPLAY=:5"} drops the inherited DISPLAY. The returned pointers point
// into storage, which must outlive them.
std::vector<char*> buildEnv(const std::vector<std::string>& extra, std::vector<std::string>& storage) {
    storage.clear();
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra) {
            size_t eq = x.find('=');
            if (eq != std::string::npos && entry.compare(0, eq + 1, x, 0, eq + 1) == 0) replaced = true;
        }
        if (!replaced) storage.push_back(entry);
    }
    for (const std::string& x : extra)
        storage.push_back(x);
    std::vector<char*> out;
    // Pointers are taken only once storage stops growing, since a push_back could reallocate and
    // leave them dangling.
    for (std::string& s : storage)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<char*> buildArgv(const std::vector<std::string>& argv, std::vector<std::string>& storage) {
    storage = argv;
    std::vector<char*> out;
    for (std::string& s : storage)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child after a failed exec: the reason goes where the program's own
// errors would have gone.
void reportExecFailure(const char* program) {
    const char* why = std::strerror(errno);
    std::string text = std::string("cannot run ") + program + ": " + why + "\n";
    ssize_t ignored = write(2, text.data(), text.size());
    (void)ignored;
}

std::string readFileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string();
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, int timeoutMs,
                         const std::vector<std::string>& env, const std::string& input) {
    ProcessResult r;
    int inPipe[2], outPipe[2], errPipe[2];
    // If a pipe cannot be made, a default ProcessResult comes back and nothing is started.
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return r;
    std::vector<std::string> envStore, argStore;
    std::vector<char*> envp = buildEnv(env, envStore);
    std::vector<char*> args = buildArgv(argv, argStore);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        // args[0] is tried as a path first, then searched in PATH; either exec returns only on
        // failure.
        execve(args[0], args.data(), envp.data());
        execvpe(args[0], args.data(), envp.data());
        reportExecFailure(args[0]);
        // Status 127 marks a program that could not be run.
        _exit(127);
    }
    // Without closing the parent's copies of the write ends, reads would never see end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (!input.empty()) {
        ssize_t ignored = write(inPipe[1], input.data(), input.size());
        (void)ignored;
    }
    // Closing the write end gives the child end of file on stdin, even when there is no input.
    close(inPipe[1]);
    long long deadline = nowMs() + timeoutMs;
    bool outOpen = true, errOpen = true;
    char buf[4096];
    while (outOpen || errOpen) {
        long long left = deadline - nowMs();
        if (left <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // Waits at most 200 ms so the deadline is checked often; with 50 ms left it waits 50.
        poll(fds, 2, static_cast<int>(left > 200 ? 200 : left));
        // POLLHUP also leads to a read, so data left before the hangup is drained and the final
        // zero-byte read closes the stream.
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(outPipe[0], buf, sizeof buf);
            if (n <= 0)
                outOpen = false;
            else
                r.out.append(buf, static_cast<size_t>(n));
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(errPipe[0], buf, sizeof buf);
            if (n <= 0)
                errOpen = false;
            else
                r.err.append(buf, static_cast<size_t>(n));
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code is set only for a normal exit within time; a child ended by a signal leaves
    // the default.
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

// A child still running is killed and reaped, waiting up to 2 s.
BackgroundProcess::~BackgroundProcess() {
    if (running()) {
        signal(SIGKILL);
        wait(2000);
    }
}

// The child reads from /dev/null and, with a log path, writes stdout and stderr to that truncated
// file; without one it keeps the parent's output.
bool BackgroundProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                              const std::string& logPath) {
    std::vector<std::string> envStore, argStore;
    std::vector<char*> envp = buildEnv(env, envStore);
    std::vector<char*> args = buildArgv(argv, argStore);
    pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
        }
        if (!logPath.empty()) {
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
        }
        execve(args[0], args.data(), envp.data());
        execvpe(args[0], args.data(), envp.data());
        reportExecFailure(args[0]);
        _exit(127);
    }
    // Cleared on each start so running() and wait() look at the new child.
    reaped_ = false;
    return pid > 0;
}

int BackgroundProcess::wait(int timeoutMs) {
    if (pid <= 0) return -1;
    // A reaped pid cannot be waited for again, so the stored status answers.
    if (reaped_) return status_;
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        // Polls every 20 ms rather than blocking, so the deadline can apply; past it the child is
        // killed and reaped, and -1 is returned. wait(0) on a live child thus kills it within
        // about 20 ms.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (nowMs() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            reaped_ = true;
            status_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void BackgroundProcess::signal(int sig) {
    // Nothing is sent once the child is reaped, since its pid may by then belong to another
    // process.
    if (pid > 0 && !reaped_) kill(pid, sig);
}

// Checking also reaps an exited child and keeps its status for wait().
bool BackgroundProcess::running() {
    if (pid <= 0 || reaped_) return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

// Looks for an executable file named name in each PATH entry in order; e.g. "/usr/bin:/bin" tries
// /usr/bin/name, then /bin/name. The <= bound lets the entry after the last colon be tried too.
bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

ProcessResult runHelper(const std::vector<std::string>& argv, int timeoutMs) {
    ProcessResult r = runProcess(argv, timeoutMs);
    // The failure names the program, its status or timeout, its stderr and the space-joined
    // command; the result is still returned.
    if (r.exitCode != 0) {
        std::string command;
        for (const std::string& a : argv)
            command += (command.empty() ? "" : " ") + a;
        ADD_FAILURE() << "the helper program " << argv[0]
                      << (r.timedOut ? " did not finish"
                                     : " failed (status " + std::to_string(r.exitCode) + ")")
                      << ": " << r.err << "\n  command: " << command;
    }
    return r;
}

bool startHelper(BackgroundProcess& helper, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const std::string& logPath, std::string* why) {
    if (!haveProgram(argv[0])) {
        if (why) *why = argv[0] + " is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    if (!helper.start(argv, env, logPath)) {
        if (why) *why = "cannot start " + argv[0];
        return false;
    }
    // A helper that cannot work (no fonts, no display) gives up at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A helper still alive after 500 ms is taken as started.
    if (helper.running()) return true;
    // Here running() has reaped the child, so wait(0) returns its stored status without killing
    // anything.
    if (why) {
        *why = argv[0] + " exited at once (status " + std::to_string(helper.wait(0)) + ")";
        if (!logPath.empty()) *why += ": " + readFileText(logPath);
    }
    return false;
}

// SIGTERM gives the server a chance to leave; wait kills it if it has not left after 3 s.
XServer::~XServer() {
    server_.signal(SIGTERM);
    server_.wait(3000);
}

bool XServer::start(int width, int height) {
    error.clear();
    if (!haveProgram("Xvfb")) {
        error = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // Each server takes a display number of its own, drawn at random from a
    // range no desktop uses: numbers that servers of other tests have just
    // given up are not taken again while those servers may still be
    // leaving them (a server that searched from :0 could get one whose
    // socket the leaving one then removed, and its clients no display). A
    // number in use makes Xvfb exit at once, and another is tried.
    std::random_device random;
    std::uniform_int_distribution<int> pick(1000, 60000);
    // Up to 8 numbers are tried; the loop ends early on success, on a server that never reports,
    // or when Xvfb cannot be executed.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string wanted = std::to_string(pick(random));
        int fds[2];
        if (pipe(fds) != 0) {
            error = "cannot make a pipe for Xvfb";
            return false;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // The child inherits the pipe's write end and keeps it across exec, so Xvfb can write its
        // display number to that descriptor.
        const std::string fd = std::to_string(fds[1]);
        const std::string name = ":" + wanted;
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // With -displayfd the number is written once the server takes
            // connections. Without -noreset the server starts itself afresh
            // whenever its last client leaves (the first connection below,
            // or a program between two tests' steps), and a client that
            // connects meanwhile is turned away: on a busy machine that is
            // long enough to catch a program or a window manager starting.
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's write end closed, a server that exits without reporting makes read
        // return 0.
        close(fds[1]);
        if (child < 0) {
            close(fds[0]);
            error = "cannot start Xvfb";
            return false;
        }
        server_.adopt(child);
        std::string number;
        long long deadline = nowMs() + 30000;
        char c;
        // Reads the number byte by byte until a newline, end of file or 30 s; e.g. "1234\n" gives
        // "1234".
        while (nowMs() < deadline) {
            pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            // The number comes once the server listens; a program started
            // now must be able to connect, so a first connection proves it.
            display = ":" + number;
            const long long connectBy = nowMs() + 10000;
            // Tries every 100 ms for up to 10 s while the server lives; the test connection is
            // closed at once.
            while (nowMs() < connectBy && server_.running()) {
                if (Display* d = XOpenDisplay(display.c_str())) {
                    XCloseDisplay(d);
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            error = "Xvfb reported " + display + " but took no connection";
            display.clear();
            // A server that reported but took no connection is killed, and another number is
            // tried.
            server_.signal(SIGKILL);
            server_.wait(3000);
            continue;
        }
        // Alive but silent for 30 s: the server is killed, with no further attempt.
        if (server_.running()) {
            server_.signal(SIGKILL);
            server_.wait(3000);
            error = "Xvfb did not report a display within 30 s";
            return false;
        }
        // The server has exited without a number, as it does when the number is in use; another is
        // tried unless it could not be run.
        const int status = server_.wait(0);
        error = "Xvfb could not start (status " + std::to_string(status) + ")";
        if (status == 127) return false; // it could not be run at all
    }
    // After 8 failed attempts, error keeps the last one's reason.
    return false;
}
