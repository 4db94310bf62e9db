#pragma once
// Outside a performance the play controls drive a frame counter; the playback
// step advances it with the Engine clock and poses the scene from its keys.
#include <vector>

class SceneObject;
class SceneSet;

// What the play controls own and the playback step reads and writes.
struct PlayState {
    int playing = 0;
    int direction = 1; // 1 forward, -1 backward
    int loop = 0;
    int pingPong = 0;
    int startFrame = 0;
    int endFrame = 100;
    int currentFrame = 0;
    float fps = 30.0f;
    float speed = 1.0f;
    double segmentStartTime = 0.0; // Engine seconds the current run is measured from
    int segmentStartFrame = 0;
};

// The play controls as the playback step sees them: the state they own and
// their frame setter, which shows a frame inside the play range (and ignores
// any other) and brings the view up to date at once.
class PlayControls {
  public:
    PlayState state;
    virtual ~PlayControls() = default;
    virtual int setFrame(int frame, int fromEdit = 0) = 0;
};

// Poses every object under root at `time` seconds, parents first: position and
// rotation from their keys (scale keys are not applied); meshes take their
// morph weights from keys when withMorphKeys is 1, then are re-blended and
// re-skinned. `stack` is reused between calls so a frame allocates nothing.
void poseSceneAt(SceneObject* root, double time, int withMorphKeys,
                 std::vector<SceneObject*>* stack = nullptr);

class Playback {
  public:
    PlayControls* controls = nullptr;
    SceneSet* sceneSet = nullptr;
    // While the morph shapes are being viewed by hand, playback leaves the
    // weights alone.
    const int* viewShapes = nullptr;

    // One step at Engine time `now`: advances the controls' frame while they
    // play, then poses the scene; -1 when there is no scene.
    int playbackStep(double now);
    // Poses the scene at the controls' current frame.
    int poseCurrentFrame();

  private:
    std::vector<SceneObject*> stack_;
};
