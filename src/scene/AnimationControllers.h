#pragma once
// Builds clip-controller timelines from object names, options text and frame
// numbers, and holds the defaults they use. Every operation returns 0 on
// success, -1 when there is no scene to work on, -2 when the object is not
// found (or is not a mesh where one is needed) and -3 when the named morph
// channel does not exist.
#include <utility>
#include <vector>

#include "base/Manager.h"
#include "scene/SceneObject.h"

class SceneSet;
class TextureLibrary;

class AnimationControllers : public Manager {
  public:
    Engine* engine = nullptr;
    SceneSet* sceneSet = nullptr;
    TextureLibrary* textureLibrary = nullptr;
    float fpsScale = 1.0f;
    float defaultBlend = 0.1f; // seconds
    float hold = 0.0f;         // seconds added to every segment

    int init(Engine* e) override {
        engine = e;
        return 0;
    }
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // A depth of 0 or less means the whole subtree; 1 the object alone, 2 the
    // object and its children, and so on.
    int poseToFrame(const char* objectName, int depth, int frame, const char* options, float blendTime);
    int playFrames(SceneObject* startObject, const char* objectName, int depth, int frameA, int frameB,
                   int frameC, const char* options, float speed);
    int poseToRange(const char* objectName, int depth, int frameA, int frameB, const char* options, float low,
                    float high, float value, const char* clip);
    int morphToShape(const char* meshName, const char* channelName, float weight, const char* options,
                     float blendTime);
    int morphToRange(const char* meshName, const char* channelName, float weightA, float weightB,
                     const char* ignoredText, float low, float high, float value, const char* clip,
                     float blendTime);
    int morphPlayFrames(const char* meshName, const char* channelName, int frameA, int frameB, int frameC,
                        const char* options, float speed);
    // morphs 0 resets the transform controllers of the subtree, 1 the morph
    // channel controllers of its meshes.
    int stopControllers(const char* objectName, int depth, int morphs);
};

// Visits object and its descendants whose level below it is less than depth
// (depth 0 or less: all levels), without recursion.
template <typename Fn> void forSubtreeToDepth(SceneObject* object, int depth, Fn&& fn) {
    if (!object) return;
    if (depth <= 0) depth = 9999;
    std::vector<std::pair<SceneObject*, int>> todo;
    todo.emplace_back(object, 0);
    while (!todo.empty()) {
        auto [o, level] = todo.back();
        todo.pop_back();
        fn(o);
        if (level + 1 >= depth) continue;
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) todo.emplace_back(c, level + 1);
    }
}
