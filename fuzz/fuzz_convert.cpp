// Scene conversion on whatever Assimp makes of arbitrary bytes: the first
// byte picks the format Assimp is told to expect, the rest is the file. The
// TVF bytes that come out are then read back as the program would read them.
#include <cstddef>
#include <cstdint>

#include "convert/SceneImporter.h"
#include "media/TextureLibrary.h"
#include "scene/SceneSet.h"
#include "scene/WorldTransforms.h"
#include "tvf/TvfReader.h"
#include "tvf/TvfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const char* const kHints[] = {"gltf", "glb", "obj", "dae", "fbx", "ply", "stl", "x"};
    const char* hint = kHints[data[0] % (sizeof kHints / sizeof kHints[0])];
    ImportOptions options; // no texture folder: textures are named, not written
    TvfWriter writer;
    ImportReport report;
    if (importSceneFromMemory(data + 1, size - 1, hint, options, &writer, &report) != 0) return 0;
    TextureLibrary library;
    SceneSet scene;
    TvfReader reader;
    SceneObject* root = reader.readSceneFromMemory(&scene.root, "fuzz.tvf", writer.bytes().data(),
                                                   writer.bytes().size(), &library, nullptr);
    if (root) {
        scene.addObject(root);
        updateWorldTransforms(&scene.root);
        scene.scanScene();
    }
    scene.clearScene();
    library.freeAll();
    return 0;
}
