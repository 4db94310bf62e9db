/*
 * Turns animation requests into clip-controller timelines per object, except poseToRange, which
 * sets a pose directly. Each entry looks the object up in the scene set and walks it and its
 * children to the requested depth. On each visited object it resets the controller with the loop
 * flag and frame rate, adds one or two segments, lays the timeline out and starts it on the pass
 * clock. The morph entries do the same on one named morph channel of a mesh.
 */
#include "scene/AnimationControllers.h"

#include <utility>
#include <vector>

#include "base/Angles.h"
#include "scene/GeomObj.h"
#include "scene/SceneSet.h"

namespace {

// Visits object and its descendants down to depth levels below it (depth 0 or
// less: all levels), parents first, without recursion.
template <typename Fn> void forSubtreeToDepth(SceneObject* object, int depth, Fn&& fn) {
    if (!object) return;
    // A depth of 0 or less becomes 9999 levels, which stands for the whole subtree.
    if (depth <= 0) depth = 9999;
    std::vector<std::pair<SceneObject*, int>> todo;
    todo.emplace_back(object, 0);
    while (!todo.empty()) {
        auto [o, level] = todo.back();
        todo.pop_back();
        fn(o);
        if (level >= depth) continue;
        // Children are pushed last-first, so the stack pops child 0 first and the visit order is
        // parents first, children in order. With depth 1, the object at level 0 and its children
        // at level 1 are visited, but the grandchildren are never pushed.
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) todo.emplace_back(c, level + 1);
    }
}

// A null input or any type other than kTypeGeom gives null, and callers report that as -2.
GeomObj* asMesh(SceneObject* o) {
    return o && o->typeCode() == kTypeGeom ? static_cast<GeomObj*>(o) : nullptr;
}

} // namespace

void AnimationControllers::startClock(ClipController& c) const {
    if (passClock && passClock->valid) c.startAt(passClock->time);
}

int AnimationControllers::poseToFrame(const char* objectName, int depth, int frame, const char* options,
                                      float blendTime) {
    if (!sceneSet) return -1;
    SceneObject* object = sceneSet->findObject(&sceneSet->root, objectName);
    if (!object) return -2;
    // A negative blend time means defaultBlend is used. The pose rate is the scene rate times
    // fpsScale, so fpsScale 2 on a 30 fps scene passes 60 to reset.
    if (blendTime < 0.0f) blendTime = defaultBlend;
    const int loop = clipLoopRequested(options);
    const int mask = clipChannelMask(options);
    const float fps = sceneSet->fps * fpsScale;
    forSubtreeToDepth(object, depth, [&](SceneObject* o) {
        ClipController& c = o->controller;
        // The previous timeline is cleared before the segment is added. If addSegment fails, the
        // empty reset controller is still laid out and started.
        c.reset(loop, fps);
        if (ClipSegment* s = c.addSegment(kClipPoseBlend)) {
            s->blendDuration = blendTime;
            s->holdTime = hold;
            s->endFrame = frame;
            s->channels = mask;
        }
        c.layout(o);
        startClock(c);
    });
    return 0;
}

int AnimationControllers::playFrames(SceneObject* startObject, const char* objectName, int depth, int frameA,
                                     int frameB, int frameC, const char* options, float speed) {
    if (!sceneSet) return -1;
    SceneObject* object = sceneSet->findObject(startObject ? startObject : &sceneSet->root, objectName);
    if (!object) return -2;
    if (speed < 0.0f) speed = fpsScale;
    const int loop = clipLoopRequested(options);
    const int mask = clipChannelMask(options);
    const float fps = sceneSet->fps;
    forSubtreeToDepth(object, depth, [&](SceneObject* o) {
        ClipController& c = o->controller;
        c.reset(loop, fps);
        // The first segment snaps to frameC once with zero blend. The second plays frames with
        // loopStartFrame frameA, endFrame frameB and firstStartFrame frameC. The rate stays
        // unscaled, and fpsScale only serves as the default speed.
        if (ClipSegment* s = c.addSegment(kClipPoseBlend)) {
            s->oneShot = 1;
            s->blendDuration = 0.0f;
            s->holdTime = hold;
            s->endFrame = frameC;
            s->channels = mask;
        }
        if (ClipSegment* s = c.addSegment(kClipPlayFrames)) {
            s->extraTime = 0.0f;
            s->holdTime = hold;
            s->loopStartFrame = frameA;
            s->endFrame = frameB;
            s->firstStartFrame = frameC;
            s->channels = mask;
            s->speed = speed;
        }
        c.layout(o);
        startClock(c);
    });
    return 0;
}

int AnimationControllers::poseToRange(const char* objectName, int depth, int frameA, int frameB,
                                      const char* options, float low, float high, float value,
                                      const char* clip) {
    if (!sceneSet) return -1;
    SceneObject* object = sceneSet->findObject(&sceneSet->root, objectName);
    if (!object) return -2;
    value = clipRangeValue(clip, low, high, value);
    // t is the value's place between low and high: low 0, high 10 and value 2.5 give 0.25. An
    // empty range gives 0, and nothing here clamps t beyond what clipRangeValue does.
    const float t = high == low ? 0.0f : (value - low) / (high - low);
    const int mask = clipChannelMask(options);
    const float fps = sceneSet->fps;
    // Frames become seconds at the scene rate, so frame 45 at 30 fps is 1.5 s. A zero rate maps
    // both frames to 0.
    const double timeA = fps != 0.0f ? frameA / static_cast<double>(fps) : 0.0;
    const double timeB = fps != 0.0f ? frameB / static_cast<double>(fps) : 0.0;
    // No controller is used here: each pose is written once, from both key tracks sampled at the
    // two times and mixed by t. Only the channels whose bit is set in the mask change. An object
    // with no keys, or where either evaluation fails, keeps that part of its pose.
    forSubtreeToDepth(object, depth, [&](SceneObject* o) {
        Vec3 a, b;
        if (o->positionKeys.hasKeys() && o->positionKeys.evaluate(timeA, &a) == 0 &&
            o->positionKeys.evaluate(timeB, &b) == 0) {
            const Vec3 p = vecLerp(a, b, t);
            if (mask & kClipPosX) o->position.x = p.x;
            if (mask & kClipPosY) o->position.y = p.y;
            if (mask & kClipPosZ) o->position.z = p.z;
        }
        if (o->rotationKeys.hasKeys() && o->rotationKeys.evaluate(timeA, &a) == 0 &&
            o->rotationKeys.evaluate(timeB, &b) == 0) {
            if (mask & kClipRotX) o->rotation.x = angleBlend(a.x, b.x, t);
            if (mask & kClipRotY) o->rotation.y = angleBlend(a.y, b.y, t);
            if (mask & kClipRotZ) o->rotation.z = angleBlend(a.z, b.z, t);
        }
    });
    return 0;
}

int AnimationControllers::morphToShape(const char* meshName, const char* channelName, float weight,
                                       const char* options, float blendTime) {
    if (!sceneSet) return -1;
    GeomObj* mesh = asMesh(sceneSet->findObject(&sceneSet->root, meshName));
    if (!mesh) return -2;
    MorphChannel* channel = mesh->findMorphChannel(channelName);
    if (!channel) return -3;
    if (blendTime < 0.0f) blendTime = defaultBlend;
    ClipController& c = channel->controller;
    c.reset(clipLoopRequested(options), sceneSet->fps * fpsScale);
    if (ClipSegment* s = c.addSegment(kClipWeightBlend)) {
        s->targetWeight = weight;
        s->blendDuration = blendTime;
        s->holdTime = hold;
    }
    c.layout(mesh);
    startClock(c);
    return 0;
}

int AnimationControllers::morphToRange(const char* meshName, const char* channelName, float weightA,
                                       float weightB, const char* ignoredText, float low, float high,
                                       float value, const char* clip, float blendTime) {
    (void)ignoredText;
    if (!sceneSet) return -1;
    // The scene check runs first, so a missing scene still gives -1. An empty range then returns 0
    // without looking up the mesh.
    if (high == low) return 0;
    value = clipRangeValue(clip, low, high, value);
    const float t = (value - low) / (high - low);
    // For example, weightA 0, weightB 1, low 0, high 100 and value 40 give t 0.4 and weight 0.4.
    return morphToShape(meshName, channelName, weightA + (weightB - weightA) * t, clip, blendTime);
}

int AnimationControllers::morphPlayFrames(const char* meshName, const char* channelName, int frameA,
                                          int frameB, int frameC, const char* options, float speed) {
    if (!sceneSet) return -1;
    GeomObj* mesh = asMesh(sceneSet->findObject(&sceneSet->root, meshName));
    if (!mesh) return -2;
    MorphChannel* channel = mesh->findMorphChannel(channelName);
    if (!channel) return -3;
    if (speed < 0.0f) speed = fpsScale;
    ClipController& c = channel->controller;
    c.reset(clipLoopRequested(options), sceneSet->fps);
    if (ClipSegment* s = c.addSegment(kClipPlayWeightFrames)) {
        // Unlike playFrames, extraTime here is defaultBlend, not 0.
        s->extraTime = defaultBlend;
        s->holdTime = hold;
        s->loopStartFrame = frameA;
        s->endFrame = frameB;
        s->firstStartFrame = frameC;
        s->speed = speed;
    }
    c.layout(mesh);
    startClock(c);
    return 0;
}

int AnimationControllers::stopControllers(const char* objectName, int depth, int morphs) {
    if (!sceneSet) return -1;
    SceneObject* object = sceneSet->findObject(&sceneSet->root, objectName);
    if (!object) return -2;
    forSubtreeToDepth(object, depth, [&](SceneObject* o) {
        // Any morphs value other than 0 or 1 visits the subtree but resets nothing.
        if (morphs == 0) {
            o->controller.reset(0, 0.0f);
        } else if (morphs == 1) {
            if (GeomObj* mesh = asMesh(o))
                for (int c = 0; c < mesh->morphChannelCount(); ++c)
                    mesh->morphs[c]->controller.reset(0, 0.0f);
        }
    });
    return 0;
}
