/*
 * Implements the command-line behaviour the program and its tools share: answering --help and
 * --version, reporting usage errors with status 64, and checking that an input file or folder
 * exists and is of the right kind. Answers go to stdout, and errors go to stderr prefixed with the
 * program name.
 */
#include "base/CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef TOVREL_VERSION
// The version used when the build does not define TOVREL_VERSION.
#define TOVREL_VERSION "0.1"
#endif

const char* programVersion() {
    return TOVREL_VERSION;
}

int CommandLine::standardOptions(int argc, char** argv) const {
    for (int i = 1; i < argc && argv[i]; ++i) {
        // Scanning stops at "--", so a file named "--help" after it is not taken as an option.
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s\n", usage);
            // A null or empty description prints only the usage line.
            if (description && description[0]) std::printf("\n%s\n", description);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, programVersion());
            return 0;
        }
    }
    return -1;
}

int CommandLine::usageError(const char* why) const {
    if (why && why[0]) std::fprintf(stderr, "%s: %s\n", program, why);
    std::fprintf(stderr, "usage: %s\n", usage);
    return kExitUsage;
}

bool CommandLine::checkReadableFile(const char* path) const {
    struct stat st;
    // A null path is reported with an empty name. A missing file is described in plain words, and
    // any other failure by strerror.
    if (!path || stat(path, &st) != 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", program, path ? path : "",
                     errno == ENOENT ? "no such file" : std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: cannot read %s: it is a folder, not a file\n", program, path);
        return false;
    }
    // stat succeeds even without read permission, so the file is opened as well. It is closed at
    // once and nothing is read.
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", program, path, std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

bool CommandLine::checkFolder(const char* path) const {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        std::fprintf(stderr, "%s: cannot use %s: %s\n", program, path ? path : "",
                     errno == ENOENT ? "no such folder" : std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: cannot use %s: it is a file, not a folder\n", program, path);
        return false;
    }
    return true;
}
