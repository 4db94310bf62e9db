#pragma once
// Imports in a sandbox: the conversion of a scene of another format runs in a
// child process of its own, so that a file that crashes the reader, eats all
// memory or never ends costs only that child. The child is the calling program
// started again in its import mode (isImportChild / runImportChild); it gets
// limits on memory and time, writes the textures into the folder it is given
// and passes the TVF bytes, warnings and summary back through a pipe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/SceneImporter.h"

struct SandboxLimits {
    uint64_t memoryBytes = 2048ull << 20; // address space of the child
    double seconds = 120.0;               // wall-clock time of the child
};

struct SandboxOutcome {
    std::vector<unsigned char> tvf;
    std::vector<std::string> summary;
    std::vector<std::string> warnings;
    // Why nothing came out: a refusal of the reader, a crash, a limit.
    std::string error;
    bool cancelled = false;
};

// Called about ten times a second while the child works, with the seconds
// so far; returning false stops the child.
using SandboxProgress = std::function<bool(double seconds)>;

// Converts path in a child started from program (this program's own file:
// selfProgram()). 0 with the TVF in out->tvf; -1 with out->error.
int importInSandbox(const std::string& program, const std::string& path, const ImportOptions& options,
                    const SandboxLimits& limits, SandboxOutcome* out, const SandboxProgress& progress = {});

// The file of the running program, to start it again as the child.
std::string selfProgram();

// The child's side: a main that sees isImportChild returns runImportChild.
bool isImportChild(int argc, char** argv);
int runImportChild(int argc, char** argv);
