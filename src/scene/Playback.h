#pragma once
// Outside a performance the play controls drive a frame counter; the playback
// step advances it with the Engine clock and poses the scene from its keys.
#include <vector>

class SceneObject;
class SceneSet;

// What the play controls own: a plain object the panel can take over.
struct PlayState {
    int playing = 0;
    int direction = 1; // 1 forward, -1 backward (ping-pong)
    int loop = 0;
    int pingPong = 0;
    int startFrame = 0;
    int endFrame = 0;
    int currentFrame = 0;
    float fps = 30.0f;
    float speed = 1.0f;
    double segmentStartTime = 0.0; // Engine seconds the current run is measured from
    int segmentStartFrame = 0;
    int viewShapes = 0;     // the morph panel's "View Shapes": keep its weights
    char timeText[32] = ""; // the current frame's time as the panel shows it
    int scrollPosition = 0;
};

// Poses every object under root at `time` seconds, parents first: position and
// rotation from their keys (scale keys are not applied); meshes take their
// morph weights from keys when withMorphKeys is 1, then are re-blended and
// re-skinned. `stack` is reused between calls so a frame allocates nothing.
void poseSceneAt(SceneObject* root, double time, int withMorphKeys,
                 std::vector<SceneObject*>* stack = nullptr);

class Playback {
  public:
    PlayState state;
    SceneSet* sceneSet = nullptr;
    // Runs one process + render pass at once so the view follows a new frame.
    int (*refresh)(void* context) = nullptr;
    void* refreshContext = nullptr;

    // One step at Engine time `now`; -1 when there is no scene.
    int playbackStep(double now);
    // Shows `frame` when it lies in the play range, then refreshes the view.
    // A call made while one is running returns at once.
    int setFrame(int frame);
    // Poses the scene at the current frame (with the morph keys unless the
    // panel's shapes are being viewed).
    int poseCurrentFrame();

  private:
    int inSetFrame_ = 0;
    std::vector<SceneObject*> stack_;
};
