/*
 * Turns elapsed Engine time into a frame for the play controls, then poses the scene tree at that
 * frame. playbackStep measures the current run from its start time and start frame. When the frame
 * passes an end of the range, it stops, loops or reverses, and then calls setFrame.
 * poseCurrentFrame converts the controls' frame into seconds and walks the tree through
 * poseSceneAt, reusing the member stack.
 */
#include "scene/Playback.h"

#include "scene/GeomObj.h"
#include "scene/SceneSet.h"
#include "scene/Skin.h"

void poseSceneAt(SceneObject* root, double time, int withMorphKeys, std::vector<SceneObject*>* stack) {
    if (!root) return;
    std::vector<SceneObject*> local;
    std::vector<SceneObject*>& todo = stack ? *stack : local;
    todo.clear();
    todo.push_back(root);
    while (!todo.empty()) {
        SceneObject* o = todo.back();
        todo.pop_back();
        if (o->positionKeys.hasKeys()) o->positionKeys.evaluate(time, &o->position);
        if (o->rotationKeys.hasKeys()) o->rotationKeys.evaluate(time, &o->rotation);
        if (o->typeCode() == kTypeGeom) {
            GeomObj* mesh = static_cast<GeomObj*>(o);
            if (withMorphKeys == 1) evaluateMorphKeys(mesh, time);
            // A mesh without channels has nothing to blend.
            if (mesh->morphChannelCount() > 0) blendMorphs(mesh);
            updateSkin(mesh);
        }
        // Children are pushed only after their parent is posed, and in reverse so that they pop
        // first to last.
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) todo.push_back(c);
    }
}

namespace {
// A frame position truncated toward zero; far outside any range (a huge speed,
// a long pause) it stays a number that compares as outside.
int toFrame(double position) {
    // A NaN position fails this test too and lands here, out of range. The clamps keep the int
    // conversion defined.
    if (!(position > -2.0e9)) return -2000000000;
    if (position > 2.0e9) return 2000000000;
    return static_cast<int>(position);
}
} // namespace

int Playback::playbackStep(double now) {
    if (controls && controls->state.playing) {
        PlayControls& c = *controls;
        PlayState& s = c.state;
        // Elapsed frames: for example, 2 s at 30 fps and speed 1 give 60 frames past
        // segmentStartFrame.
        const double run = (now - s.segmentStartTime) * s.fps * s.speed;
        int frame;
        if (s.direction > 0) {
            frame = toFrame(s.segmentStartFrame + run);
            if (frame > s.endFrame) {
                if (!s.loop && !s.pingPong) {
                    c.setFrame(frame);
                    s.playing = 0;
                }
                // Restarting the run at now makes the next step measure its time from startFrame.
                if (s.loop) {
                    frame = s.startFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.startFrame;
                }
                // This block runs last, so when loop is also set, ping-pong wins. For example,
                // frame 103 with an endFrame of 100 reverses the direction and shows 100.
                if (s.pingPong) {
                    s.direction = -1;
                    frame = s.endFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.endFrame;
                }
            }
        } else {
            frame = toFrame(s.segmentStartFrame - run);
            if (frame < s.startFrame) {
                if (!s.loop && !s.pingPong) {
                    c.setFrame(frame);
                    s.playing = 0;
                }
                if (s.loop) {
                    frame = s.endFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.endFrame;
                }
                if (s.pingPong) {
                    s.direction = 1;
                    frame = s.startFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.startFrame;
                }
            }
        }
        c.setFrame(frame);
    }
    if (!sceneSet) return -1;
    return poseCurrentFrame();
}

int Playback::poseCurrentFrame() {
    if (!sceneSet) return -1;
    // Without controls, the defaults pose frame 0.
    const PlayState idle;
    const PlayState& state = controls ? controls->state : idle;
    // A zero fps would divide by zero. For example, frame 45 at 30 fps gives 1.5 s.
    const float fps = state.fps != 0.0f ? state.fps : 1.0f;
    // While shapes are viewed by hand, the weights do not come from keys, but blending and
    // skinning still run.
    const int viewing = viewShapes && *viewShapes;
    poseSceneAt(&sceneSet->root, state.currentFrame / static_cast<double>(fps), viewing ? 0 : 1, &stack_);
    return 0;
}
