// The TVF reader on arbitrary bytes, then the passes a loaded scene goes
// through: bind pose, world transforms, scanning and bounds.
#include <cstddef>
#include <cstdint>

#include "media/TextureLibrary.h"
#include "scene/SceneSet.h"
#include "scene/WorldTransforms.h"
#include "tvf/TvfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextureLibrary library;
    SceneSet scene;
    TvfReader reader;
    SceneObject* root = reader.readSceneFromMemory(&scene.root, "fuzz.tvf", data, size, &library, nullptr);
    if (root) {
        scene.addObject(root);
        updateWorldTransforms(&scene.root);
        updateInverseOrientation(&scene.root);
        scene.scanScene();
        Vec3 lo, hi;
        scene.sceneBounds(nullptr, &lo, &hi, 1);
        findObject(&scene.root, "a::b");
        findObject(&scene.root, "a:b:c");
    }
    scene.clearScene();
    library.freeAll();
    return 0;
}
