#pragma once
// The per-frame animation passes of a performance: clip controllers move the
// transforms and morph weights, then skinned meshes follow their bones.
#include <vector>

#include "base/Manager.h"
#include "scene/ClipController.h"

class Renderer;
class SceneObject;

class CharacterManager : public Manager {
  public:
    Engine* engine = nullptr;
    Renderer* renderer = nullptr;
    // The Engine's clock, copied in every frame.
    double now = 0.0;
    double frameDelta = 0.0;
    // The time of the last controller pass; the Engine forgets it when a
    // performance starts or stops and when its clock starts again.
    ClipPassClock passClock;

    int init(Engine* e) override {
        engine = e;
        return 0;
    }
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // Evaluates every active controller under root (transforms, then each
    // mesh's channel controllers followed by a re-blend of its morphs).
    void controllerPass(SceneObject* root);
    // Updates the skin of every skinned mesh under root.
    void skinPass(SceneObject* root);

  private:
    std::vector<SceneObject*> stack_;
};
