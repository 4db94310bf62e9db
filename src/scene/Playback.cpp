#include "scene/Playback.h"

#include <cstdio>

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
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) todo.push_back(c);
    }
}

int Playback::setFrame(int frame) {
    if (inSetFrame_) return 0;
    inSetFrame_ = 1;
    PlayState& s = state;
    if (frame >= s.startFrame && frame <= s.endFrame) {
        s.currentFrame = frame;
        if (s.fps > 0.0f)
            std::snprintf(s.timeText, sizeof s.timeText, "%8.2f", frame / s.fps);
        else
            std::snprintf(s.timeText, sizeof s.timeText, "%8.2f", static_cast<double>(frame));
        s.scrollPosition = frame;
    }
    if (refresh) refresh(refreshContext);
    inSetFrame_ = 0;
    return 0;
}

int Playback::playbackStep(double now) {
    PlayState& s = state;
    if (s.playing) {
        const double run = (now - s.segmentStartTime) * s.fps * s.speed;
        int frame;
        if (s.direction > 0) {
            frame = static_cast<int>(s.segmentStartFrame + run);
            if (frame > s.endFrame) {
                if (!s.loop && !s.pingPong) {
                    setFrame(frame);
                    s.playing = 0;
                }
                if (s.loop) {
                    frame = s.startFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.startFrame;
                }
                if (s.pingPong) {
                    s.direction = -1;
                    frame = s.endFrame;
                    s.segmentStartTime = now;
                    s.segmentStartFrame = s.endFrame;
                }
            }
        } else {
            frame = static_cast<int>(s.segmentStartFrame - run);
            if (frame < s.startFrame) {
                if (!s.loop && !s.pingPong) {
                    setFrame(frame);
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
        setFrame(frame);
    }
    if (!sceneSet) return -1;
    return poseCurrentFrame();
}

int Playback::poseCurrentFrame() {
    if (!sceneSet) return -1;
    const float fps = state.fps != 0.0f ? state.fps : 1.0f;
    poseSceneAt(&sceneSet->root, state.currentFrame / static_cast<double>(fps), state.viewShapes ? 0 : 1,
                &stack_);
    return 0;
}
