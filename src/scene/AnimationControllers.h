#pragma once
// Builds clip-controller timelines from object names, options text and frame
// numbers, and holds the defaults they use. Every operation returns 0 on
// success, -1 when there is no scene to work on, -2 when the object is not
// found (or is not a mesh where one is needed) and -3 when the named morph
// channel does not exist.
#include "base/Manager.h"
#include "scene/ClipController.h"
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
    // The controller pass's clock (set by the owner): new timelines start at
    // the last pass. Without one they start at their first evaluation.
    const ClipPassClock* passClock = nullptr;

    int init(Engine* e) override {
        engine = e;
        return 0;
    }
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // depth counts the levels below the object that take part: 1 is the object
    // and its children, 2 adds their children, and so on; 0 or less means the
    // whole subtree.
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

  private:
    void startClock(ClipController& c) const;
};
