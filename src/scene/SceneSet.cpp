/*
 * Keeps the scene tree under a static root, alongside a built-in default camera and target. From
 * that tree it derives the light and camera tables, the animated time range and the scaled-object
 * flag. Every walk uses an explicit stack rather than recursion. scanScene resets each derived
 * field before its single pass, so it can run again after the tree changes. clearScene deletes the
 * non-static objects and then points the current camera back at the default, because the current
 * camera may have been one of the objects deleted.
 */
#include "scene/SceneSet.h"

#include <cmath>
#include <vector>

#include "scene/GeomObj.h"

// The root, default camera and default target are members, not heap objects, so they are marked
// static and clearTree keeps them.
SceneSet::SceneSet() {
    name[0] = '\0';
    root.setName("_ROOT_");
    root.isStatic = 1;
    defaultCamera.setName("_SET_DEFCAM_");
    defaultCamera.isStatic = 1;
    defaultTarget.setName("_SET_DEFCAM_TARGET_");
    defaultTarget.isStatic = 1;
    defaultTargetPtr = &defaultTarget;
    defaultCamera.target = &defaultTarget;
    currentCamera = &defaultCamera;
}

SceneSet::~SceneSet() {
    clearScene();
}

SceneObject* SceneSet::findObject(SceneObject* start, const char* path) const {
    return ::findObject(start, path);
}

namespace {

// Grows the set's range to cover a key list's times and marks the scene animated. A list with no
// keys changes nothing, so a scene without keys keeps the inverted 999999 / -999999 range.
void widen(const KeyList& keys, SceneSet* set) {
    if (!keys.hasKeys()) return;
    set->animated = 1;
    float first = 0.0f, last = 0.0f;
    keys.timeRange(&first, &last);
    if (first < set->startTime) set->startTime = first;
    if (last > set->endTime) set->endTime = last;
}

// True when any component differs from 1 by more than 0.01. For example, 1.005 counts as unscaled
// and 1.02 as scaled.
bool notOne(const Vec3& v) {
    return std::fabs(v.x - 1.0f) > 0.01f || std::fabs(v.y - 1.0f) > 0.01f || std::fabs(v.z - 1.0f) > 0.01f;
}

} // namespace

void SceneSet::scanScene() {
    lightCount = 0;
    cameraCount = 0;
    // The range starts inverted so that the first key list widened sets both ends.
    startTime = 999999.0f;
    endTime = -999999.0f;
    animated = 0;
    scaledObjects = 0;
    forEachObject(&root, [this](SceneObject* o) {
        // Lights and cameras past the 128-entry tables are not recorded.
        if (o->typeCode() == kTypeLight && lightCount < kMaxSceneLights)
            lights[lightCount++] = static_cast<LightObj*>(o);
        if (o->typeCode() == kTypeCamera && cameraCount < kMaxSceneCameras)
            cameras[cameraCount++] = static_cast<CameraObj*>(o);
        widen(o->positionKeys, this);
        widen(o->rotationKeys, this);
        widen(o->scaleKeys, this);
        // One scale key off 1 marks the scene as scaled, even when the static scale is 1.
        const Vec3Key* keys = o->scaleKeys.keys();
        for (int i = 0; i < o->scaleKeys.count(); ++i)
            if (notOne(keys[i].value)) scaledObjects = 1;
        if (notOne(o->scale) || notOne(o->offsetScale)) scaledObjects = 1;
        // Morph weight keys of geometry objects also widen the time range.
        if (o->typeCode() == kTypeGeom) {
            auto* g = static_cast<GeomObj*>(o);
            for (int c = 0; c < g->morphChannelCount(); ++c)
                widen(g->morphChannel(c)->weightKeys, this);
        }
    });
}

void SceneSet::clearScene() {
    clearTree(&root);
    lightCount = 0;
    cameraCount = 0;
    // The current camera may have been deleted along with the tree, so it and the default target
    // links are restored.
    currentCamera = &defaultCamera;
    defaultTargetPtr = &defaultTarget;
    defaultCamera.target = &defaultTarget;
}

// Horizontal to vertical divides by aspect (fov 60 with aspect 1.5 gives 40), and vertical to
// horizontal multiplies. The same type, any other type, or a zero aspect on the dividing path
// returns fov unchanged.
float SceneSet::cameraFov(const CameraObj* camera, int wantedType, float aspect) const {
    if (!camera) return 0.0f;
    if (camera->fovType == kFovHorizontal && wantedType == kFovVertical && aspect != 0.0f)
        return camera->fov / aspect;
    if (camera->fovType == kFovVertical && wantedType == kFovHorizontal) return camera->fov * aspect;
    return camera->fov;
}

int SceneSet::setCurrentCamera(const char* cameraName) {
    SceneObject* o = ::findObject(&root, cameraName);
    // A name that matches nothing, or matches a non-camera object, returns -1 and keeps the
    // current camera.
    if (!o || o->typeCode() != kTypeCamera) return -1;
    currentCamera = static_cast<CameraObj*>(o);
    return 0;
}

int SceneSet::addObject(SceneObject* object) {
    return root.addChild(object);
}

void SceneSet::sceneBounds(const SceneObject* exclude, Vec3* min, Vec3* max, int visibleOnly) {
    // The box starts inverted at ±1e9, so it comes back as min 1e9, max -1e9 only when nothing was
    // taken.
    Vec3 lo(1.0e9f, 1.0e9f, 1.0e9f), hi(-1.0e9f, -1.0e9f, -1.0e9f);
    auto take = [&](const Vec3& a, const Vec3& b) {
        if (a.x < lo.x) lo.x = a.x;
        if (a.y < lo.y) lo.y = a.y;
        if (a.z < lo.z) lo.z = a.z;
        if (b.x > hi.x) hi.x = b.x;
        if (b.y > hi.y) hi.y = b.y;
        if (b.z > hi.z) hi.z = b.z;
    };
    std::vector<SceneObject*> stack;
    stack.push_back(&root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // An excluded object is skipped together with its whole subtree, since its children are
        // never pushed.
        if (o == exclude) continue;
        // A hidden object's children are still visited, so visibleOnly drops objects one by one,
        // not whole branches.
        if (!visibleOnly || o->visible) {
            if (o->typeCode() == kTypeGeom) {
                Vec3 a, b;
                o->bounds(nullptr, &a, &b);
                take(a, b);
            } else {
                take(o->worldPosition, o->worldPosition);
            }
        }
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (o->child(i)) stack.push_back(o->child(i));
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

void SceneSet::setVisibleToDepth(SceneObject* object, int depth, int value) {
    if (!object) return;
    // Zero or a negative depth becomes 99999 levels, which in practice covers the whole subtree.
    if (depth <= 0) depth = 99999;
    // depth counts the levels changed, the object's own included: 1 is the
    // object alone (as the script's showobject uses it), 2 adds its children.
    // The clip-controller operations count their depth differently.
    std::vector<std::pair<SceneObject*, int>> stack;
    stack.emplace_back(object, 0);
    while (!stack.empty()) {
        auto [o, level] = stack.back();
        stack.pop_back();
        o->visible = value;
        // Levels count from 0 at the object. With depth 2, the object pushes its children at level
        // 1, and they stop there.
        if (level + 1 >= depth) continue;
        for (int i = 0; i < o->childCount(); ++i)
            if (o->child(i)) stack.emplace_back(o->child(i), level + 1);
    }
}

// Refreshes only the light table; cameras and the time range stay as scanScene left them.
void SceneSet::collectLights() {
    lightCount = 0;
    forEachObject(&root, [this](SceneObject* o) {
        if (o->typeCode() == kTypeLight && lightCount < kMaxSceneLights)
            lights[lightCount++] = static_cast<LightObj*>(o);
    });
}
