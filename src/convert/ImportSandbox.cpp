#include "convert/ImportSandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "base/WriteAll.h"
#include "tvf/TvfWriter.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--import-child";
// The child writes its records to this descriptor.
constexpr int kResultFd = 3;
// Record kinds: a summary line, a warning, the error, the TVF bytes, and the
// end mark that says the child finished its answer.
constexpr char kSummary = 'S', kWarning = 'W', kError = 'E', kTvf = 'T', kDone = 'D';
// Lines of text are cut here; the TVF is bounded by the memory limit.
constexpr uint32_t kMaxLine = 4096;
constexpr size_t kMaxLines = 10000;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The child's environment: the program's own. In a sanitised build a report
// in the child (a fault inside the scene library, say) ends it by abort, so
// the parent tells a crash as it does in a normal build, not as a child that
// exited without an answer.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=", ubsan = "UBSAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (kSanitized && entry.compare(0, asan.size(), asan) == 0)
            asan = entry + ":";
        else if (kSanitized && entry.compare(0, ubsan.size(), ubsan) == 0)
            ubsan = entry + ":";
        else
            env.push_back(entry);
    }
    if (kSanitized) {
        env.push_back(asan + "abort_on_error=1");
        env.push_back(ubsan + "abort_on_error=1");
    }
    return env;
}

// ---- the child's side ----

bool writeRecord(char kind, const void* data, size_t size) {
    if (size > 0xFFFFFFFFu) return false;
    unsigned char head[5] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(size),
                             static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size >> 16),
                             static_cast<unsigned char>(size >> 24)};
    return writeAll(kResultFd, head, sizeof head) && (size == 0 || writeAll(kResultFd, data, size));
}

bool writeLine(char kind, const std::string& text) {
    return writeRecord(kind, text.data(), std::min<size_t>(text.size(), kMaxLine));
}

void applyLimits(uint64_t memoryMb, double seconds) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none); // a crash leaves no core file behind
    // A sanitizer reserves terabytes of address space for its shadow, so
    // there only the parent's watch over the resident size holds memory.
    if (!kSanitized && memoryMb > 0) {
        rlimit as{static_cast<rlim_t>(memoryMb) << 20, static_cast<rlim_t>(memoryMb) << 20};
        setrlimit(RLIMIT_AS, &as);
    }
    if (seconds > 0) {
        const rlim_t cpu = static_cast<rlim_t>(std::ceil(seconds)) + 1;
        rlimit limit{cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &limit);
    }
}

int childMain(int argc, char** argv) {
    // argv: program --import-child IN TEXTURES STEM FPS SCALE UP MEMORY_MB SECONDS
    if (argc != 10 || fcntl(kResultFd, F_GETFD) < 0) {
        std::fprintf(stderr, "%s: the import mode is started by the program itself\n", argv[0]);
        return 64;
    }
    applyLimits(std::strtoull(argv[8], nullptr, 10), std::strtod(argv[9], nullptr));
    ImportOptions options;
    options.textureFolder = argv[3];
    options.textureStem = argv[4];
    options.fps = std::strtof(argv[5], nullptr);
    options.scale = std::strtof(argv[6], nullptr);
    options.upAxis = (argv[7][0] == 'y' || argv[7][0] == 'z') ? argv[7][0] : 0;
    if (!(options.fps > 0.0f)) options.fps = 30.0f;
    if (!(options.scale > 0.0f)) options.scale = 1.0f;

    int rc = -1;
    ImportReport report;
    try {
        TvfWriter writer;
        rc = importSceneFile(argv[2], options, &writer, &report);
        for (const std::string& s : report.summary)
            writeLine(kSummary, s);
        for (const std::string& w : report.warnings)
            writeLine(kWarning, w);
        if (rc == 0) {
            writeRecord(kTvf, writer.bytes().data(), writer.bytes().size());
        } else if (report.error.find("bad_alloc") != std::string::npos) {
            // The reader caught the failed allocation itself.
            writeLine(kError, "it needs more than " + std::string(argv[8]) + " MB of memory");
        } else {
            writeLine(kError, rc == 1 ? "not a scene file this program can read (" + report.error + ")"
                                      : report.error);
        }
    } catch (const std::bad_alloc&) {
        writeLine(kError, "it needs more than " + std::string(argv[8]) + " MB of memory");
        rc = -1;
    } catch (const std::exception& e) {
        writeLine(kError, std::string("the reader failed: ") + e.what());
        rc = -1;
    }
    writeRecord(kDone, nullptr, 0);
    return rc == 0 ? 0 : 1;
}

// ---- the parent's side ----

std::string formatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Resident size of a process in bytes, 0 when unknown.
uint64_t residentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    unsigned long long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Splits the child's records; false when they are malformed or unfinished.
bool parseRecords(const std::vector<unsigned char>& data, SandboxOutcome* out, bool* haveTvf) {
    size_t at = 0;
    bool done = false;
    while (at < data.size()) {
        if (data.size() - at < 5) return false;
        const char kind = static_cast<char>(data[at]);
        const uint32_t size = static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
                              static_cast<uint32_t>(data[at + 3]) << 16 |
                              static_cast<uint32_t>(data[at + 4]) << 24;
        at += 5;
        if (size > data.size() - at) return false;
        const char* text = reinterpret_cast<const char*>(data.data() + at);
        const size_t line = std::min<size_t>(size, kMaxLine);
        switch (kind) {
        case kSummary:
            if (out->summary.size() < kMaxLines) out->summary.emplace_back(text, line);
            break;
        case kWarning:
            if (out->warnings.size() < kMaxLines) out->warnings.emplace_back(text, line);
            break;
        case kError:
            out->error.assign(text, line);
            break;
        case kTvf:
            out->tvf.assign(data.begin() + static_cast<long>(at),
                            data.begin() + static_cast<long>(at + size));
            *haveTvf = true;
            break;
        case kDone:
            done = true;
            break;
        default:
            return false;
        }
        at += size;
    }
    return done;
}

} // namespace

std::string selfProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    return path;
}

bool isImportChild(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], kChildFlag) == 0;
}

int runImportChild(int argc, char** argv) {
    const int rc = childMain(argc, argv);
    // Straight out: nothing of the reader's state is worth tidying, and a
    // library that crashed half-way must not get a second chance at exit.
    std::fflush(nullptr);
    _exit(rc);
}

int importInSandbox(const std::string& program, const std::string& path, const ImportOptions& options,
                    const SandboxLimits& limits, SandboxOutcome* out, const SandboxProgress& progress) {
    *out = SandboxOutcome();
    const uint64_t memoryMb = std::max<uint64_t>(1, limits.memoryBytes >> 20);
    std::vector<std::string> args = {program,
                                     kChildFlag,
                                     path,
                                     options.textureFolder,
                                     options.textureStem,
                                     formatNumber(options.fps),
                                     formatNumber(options.scale),
                                     options.upAxis ? std::string(1, options.upAxis) : std::string("-"),
                                     std::to_string(memoryMb),
                                     formatNumber(limits.seconds)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        out->error = std::string("the converter could not be started: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kResultFd);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The program's windows, sound and files are none of the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, kResultFd + 1);
#endif
    pid_t pid = -1;
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        out->error = std::string("the converter could not be started: ") + std::strerror(spawned);
        return -1;
    }

    // The answer can be no larger than what the child may hold.
    const uint64_t maxAnswer = limits.memoryBytes + (1u << 20);
    std::vector<unsigned char> answer;
    std::string stopped; // why the parent stopped the child
    const auto start = std::chrono::steady_clock::now();
    bool open = true;
    int status = 0;
    bool reaped = false;
    unsigned char chunk[65536];
    while (open) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n > 0) {
                if (answer.size() + static_cast<size_t>(n) > maxAnswer) {
                    stopped = "its result is larger than " + std::to_string(memoryMb) + " MB";
                } else {
                    answer.insert(answer.end(), chunk, chunk + n);
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (stopped.empty() && residentBytes(pid) > limits.memoryBytes)
            stopped = "it needs more than " + std::to_string(memoryMb) + " MB of memory";
        if (stopped.empty() && limits.seconds > 0 && seconds > limits.seconds)
            stopped = "it takes longer than " + formatNumber(limits.seconds) + " s";
        if (stopped.empty() && progress && !progress(seconds)) {
            out->cancelled = true;
            stopped = "cancelled";
        }
        if (!stopped.empty()) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    // A child that closed its end but does not end is stopped at the time limit.
    while (!reaped) {
        const pid_t r = ::waitpid(pid, &status, stopped.empty() ? WNOHANG : 0);
        if (r == pid || (r < 0 && errno != EINTR)) {
            reaped = true;
        } else if (r == 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (limits.seconds > 0 && seconds > limits.seconds) {
                stopped = "it takes longer than " + formatNumber(limits.seconds) + " s";
                ::kill(pid, SIGKILL);
            } else {
                ::usleep(10000);
            }
        }
    }
    if (!stopped.empty()) {
        out->error = stopped;
        return -1;
    }

    bool haveTvf = false;
    const bool complete = parseRecords(answer, out, &haveTvf);
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL) {
            // SIGKILL from outside (the kernel's out-of-memory killer) or the
            // processor time limit.
            out->error = sig == SIGXCPU ? "it takes longer than " + formatNumber(limits.seconds) + " s"
                                        : "the converter was killed";
        } else {
            const char* name = strsignal(sig);
            out->error = std::string("the converter crashed (") + (name ? name : "signal") + ")";
        }
        out->tvf.clear();
        return -1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0 && complete && haveTvf) return 0;
    out->tvf.clear();
    if (out->error.empty())
        out->error = complete
                         ? "the converter gave no scene"
                         : "the converter ended without an answer (exit status " + std::to_string(code) + ")";
    return -1;
}
