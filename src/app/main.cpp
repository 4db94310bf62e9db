#include "app/MainWindow.h"
#include "convert/SceneImporter.h"
#include "engine/Engine.h"
#include "tvf/TvfWriter.h"

namespace {

// File > Import of glTF, FBX, COLLADA, OBJ and the other formats Assimp reads.
int convertScene(const char* path, const char* textureFolder, SceneConversion* result) {
    ImportOptions options;
    options.textureFolder = textureFolder;
    TvfWriter writer;
    ImportReport report;
    const int rc = importSceneFile(path, options, &writer, &report);
    result->warnings = report.warnings;
    if (rc != 0) {
        result->error =
            rc == 1 ? "not a scene file this program can read (" + report.error + ")" : report.error;
        return -1;
    }
    result->tvf = writer.bytes();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    theEngine().sceneConverter = &convertScene;
    return runTovrel(argc, argv);
}
