#pragma once
// Command-line manners shared by the program and every tool: --help prints the
// usage and exits 0, --version prints the version, a usage error exits 64 with
// the usage on stderr, and an input that cannot be read is named on stderr in
// plain words.

// Exit status of a command used the wrong way.
constexpr int kExitUsage = 64;

struct CommandLine {
    const char* program = "";     // the name messages start with
    const char* usage = "";       // the synopsis, without "usage: "
    const char* description = ""; // printed under the synopsis by --help (may be empty)

    // Looks for --help and --version anywhere before a "--". Returns -1 when
    // neither was given; otherwise it has printed the answer and returns the
    // exit status (0).
    int standardOptions(int argc, char** argv) const;
    // Prints "PROGRAM: why" and the usage on stderr; returns kExitUsage.
    int usageError(const char* why) const;
    // True when path names a regular file that can be opened for reading;
    // otherwise prints "PROGRAM: cannot read PATH: reason" on stderr.
    bool checkReadableFile(const char* path) const;
    // True when path names a folder; otherwise says why on stderr.
    bool checkFolder(const char* path) const;
};

// The program's version text ("0.1").
const char* programVersion();
