#include <cstdio>

#include "app/MainWindow.h"
#include "convert/ImportSandbox.h"

namespace {

// File > Import of glTF, FBX, COLLADA, OBJ and the other formats Assimp reads.
// The conversion runs in a child process of this program with limits on
// memory and time: a file that crashes the reader or never ends costs the
// child, never the performer's session.
int convertScene(const char* path, const char* textureFolder, SceneConversion* result) {
    ImportOptions options;
    options.textureFolder = textureFolder;
    SandboxOutcome outcome;
    const int rc =
        importInSandbox(selfProgram(), path, options, SandboxLimits(), &outcome, result->keepGoing);
    result->warnings = std::move(outcome.warnings);
    result->cancelled = outcome.cancelled;
    if (rc != 0) {
        result->error = outcome.error;
        return -1;
    }
    result->tvf = std::move(outcome.tvf);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (isImportChild(argc, argv)) return runImportChild(argc, argv);
    return runTovrel(argc, argv, &convertScene);
}
