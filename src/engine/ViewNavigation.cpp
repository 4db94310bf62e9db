// Framing the scene and the mouse navigation of the default camera.
#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "base/TextHelpers.h"
#include "base/Angles.h"
#include "platform/Win.h"
#include "platform/Window.h"
#include "scene/CameraObj.h"
#include "scene/DrawnPoints.h"
#include "scene/WorldTransforms.h"

namespace {
constexpr float kPiF = 3.14159265f;
constexpr float kLowestElevation = 1.5865043f;
constexpr float kHighestElevation = 4.665265f;
// The closest the camera comes to its target when dollied: at distance 0 the
// direction back out would be lost.
constexpr float kMinDollyDistance = 0.01f;
// The depth range the renderer draws.
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 300000.0f;

Vec3 targetPointOf(const CameraObj* camera) {
    if (camera->target) return camera->target->worldPosition;
    return transformPoint(camera->worldMatrix, camera->localLookAt);
}

Vec3 intoParentFrame(const SceneObject* node, const Vec3& world) {
    return node->parent ? transformPoint(node->parent->inverseWorldMatrix, world) : world;
}

// Moves the camera's look-at point to a world position.
void setTargetPoint(CameraObj* camera, const Vec3& world) {
    if (camera->target)
        camera->target->position = intoParentFrame(camera->target, world);
    else
        camera->localLookAt = transformPoint(camera->inverseWorldMatrix, world);
}

void setCameraWorldPosition(CameraObj* camera, const Vec3& world) {
    camera->position = intoParentFrame(camera, world);
}

// Moves the camera along its line to the target to the given distance. The
// line is the one from `from` to `to` when the camera sits on its target.
void dollyTo(CameraObj* camera, float distance, const Vec3& from, const Vec3& to) {
    Vec3 target = targetPointOf(camera);
    Vec3 offset = vecSub(camera->worldPosition, target);
    if (vecLength(offset) < kMinDollyDistance * 0.5f) offset = vecSub(from, to);
    if (vecLength(offset) <= 0.0f) offset = Vec3(0, -1, 0);
    setCameraWorldPosition(camera, vecAdd(target, vecScale(vecNormalise(offset), distance)));
}

// The view's width over its height as the renderer last set it up; 4:3, the
// view's shape in the main window, until it has one.
float viewAspect(const Renderer* renderer) {
    if (renderer && renderer->viewport[2] > 0 && renderer->viewport[3] > 0)
        return static_cast<float>(renderer->viewport[2]) / static_cast<float>(renderer->viewport[3]);
    return 4.0f / 3.0f;
}

// What a camera sees, set up as the renderer sets it up: a horizontal angle
// becomes a vertical one divided by the aspect, and the frame is gluLookAt's.
struct ViewVolume {
    Vec3 eye, forward, side, up;
    float tanHalfX = 0.0f, tanHalfY = 0.0f;
    bool valid = false;
};

ViewVolume viewVolumeOf(const CameraObj* camera, float aspect) {
    ViewVolume v;
    const float fovy = camera->fovType == kFovHorizontal ? camera->fov / aspect : camera->fov;
    v.tanHalfY = std::tan(degToRad(fovy) / 2.0f);
    v.tanHalfX = v.tanHalfY * aspect;
    v.eye = camera->worldPosition;
    v.forward = vecNormalise(vecSub(targetPointOf(camera), v.eye));
    v.side = vecNormalise(vecCross(v.forward, camera->up));
    v.up = vecCross(v.side, v.forward);
    // Looking along the up vector, or at the eye itself, gives no frame.
    v.valid = vecLength(v.forward) > 0.5f && vecLength(v.side) > 0.5f && v.tanHalfY > 0.0f &&
              std::isfinite(v.tanHalfX);
    return v;
}

// A point on the view's edge, give or take rounding, counts as seen.
bool inView(const ViewVolume& v, const Vec3& p) {
    constexpr float kSlack = 1.0e-4f;
    const Vec3 d = vecSub(p, v.eye);
    const float depth = vecDot(d, v.forward);
    if (!(depth >= kNearPlane * (1.0f - kSlack)) || depth > kFarPlane) return false;
    return std::fabs(vecDot(d, v.side)) <= depth * v.tanHalfX * (1.0f + kSlack) &&
           std::fabs(vecDot(d, v.up)) <= depth * v.tanHalfY * (1.0f + kSlack);
}

// The box around what is drawn and whether all of it lies in the view.
struct DrawnExtent {
    Vec3 min{1.0e9f, 1.0e9f, 1.0e9f}, max{-1.0e9f, -1.0e9f, -1.0e9f};
    bool any = false;
    bool allInView = true;
};

DrawnExtent drawnExtent(SceneObject* root, const CameraObj* camera, const ViewVolume& view) {
    DrawnExtent e;
    forEachDrawnPoint(root, camera, [&](const Vec3& p) {
        e.any = true;
        e.min = Vec3(std::min(e.min.x, p.x), std::min(e.min.y, p.y), std::min(e.min.z, p.z));
        e.max = Vec3(std::max(e.max.x, p.x), std::max(e.max.y, p.y), std::max(e.max.z, p.z));
        if (e.allInView && !inView(view, p)) e.allInView = false;
    });
    return e;
}
} // namespace

CameraObj* Engine::navigableCamera() {
    CameraObj* c = sceneSet->currentCamera;
    if (!c || compareNoCase(c->name, "_defaultCamera_") != 0) return nullptr;
    return c;
}

void Engine::updateSceneTransforms() {
    ::updateWorldTransforms(&sceneSet->root);
    ::updateInverseOrientation(&sceneSet->root);
}

int Engine::fitAll() {
    CameraObj* camera = navigableCamera();
    if (!camera) return -1;
    Vec3 mn, mx;
    sceneSet->sceneBounds(camera, &mn, &mx, 1);
    Vec3 centre = vecScale(vecAdd(mn, mx), 0.5f);
    float radius = vecLength(vecSub(mx, centre));
    Vec3 dir = vecNormalise(vecSub(camera->worldPosition, targetPointOf(camera)));
    float half = std::tan(degToRad(camera->fov) / 2.0f);
    if (camera->fov == 0.0f || half == 0.0f) return 0;
    float distance = radius / half;
    setCameraWorldPosition(camera, vecAdd(centre, vecScale(dir, distance)));
    setTargetPoint(camera, centre);
    updateSceneTransforms();

    // The box holds every visible object, drawn or not: lights, cameras,
    // bones, empty nodes and the scene's origin. Far from the geometry (an
    // imported directional light stands in as a point light far out) they
    // push what is drawn to an edge of the box, and the distance above fits
    // the box's sphere to the camera's angle, which for the default camera is
    // the horizontal one, wider than the view is high: the geometry at that
    // edge falls partly out of the view. Where it does, what is drawn is
    // framed on its own, from the same direction, far enough back that its
    // sphere fits the narrower of the view's two angles and stays beyond the
    // near plane. A scene that was shown whole keeps the framing above.
    const ViewVolume view = viewVolumeOf(camera, viewAspect(renderer));
    const DrawnExtent drawn = view.valid ? drawnExtent(&sceneSet->root, camera, view) : DrawnExtent();
    if (drawn.any && !drawn.allInView) {
        const float narrower = std::atan(std::min(view.tanHalfX, view.tanHalfY));
        const Vec3 drawnCentre = vecScale(vecAdd(drawn.min, drawn.max), 0.5f);
        const float drawnRadius = vecLength(vecSub(drawn.max, drawnCentre));
        const float back = std::max(drawnRadius / std::sin(narrower), drawnRadius + kNearPlane * 1.01f);
        setCameraWorldPosition(camera, vecAdd(drawnCentre, vecScale(dir, back)));
        setTargetPoint(camera, drawnCentre);
        updateSceneTransforms();
        mn = drawn.min;
        mx = drawn.max;
    }
    if (renderer) renderer->normalLength = vecLength(vecSub(mx, mn)) / 20.0f;
    return 0;
}

int Engine::resetView() {
    CameraObj* camera = navigableCamera();
    if (!camera) return -1;
    camera->position = Vec3(0, -1000, 0);
    if (camera->target)
        camera->target->position = Vec3(0, 0, 0);
    else
        camera->localLookAt = Vec3(0, 0, 0);
    camera->up = Vec3(0, 0, 1);
    updateSceneTransforms();
    return fitAll();
}

int Engine::wheelView(int delta) {
    if (performing || navigation.mode != 0) return 0;
    CameraObj* camera = navigableCamera();
    if (!camera || delta == 0) return -1;
    Vec3 target = targetPointOf(camera);
    float distance = vecLength(vecSub(camera->worldPosition, target));
    if (distance < kMinDollyDistance) distance = kMinDollyDistance;
    float factor = std::pow(0.9f, static_cast<float>(delta) / 120.0f);
    dollyTo(camera, std::max(distance * factor, kMinDollyDistance), camera->worldPosition, target);
    updateSceneTransforms();
    return 0;
}

int Engine::handleViewMouse(int kind, unsigned flags, int x, int y, int extra) {
    platform::Rect client;
    platform::getClientRect(panels->viewWindow(), &client);
    const float width = static_cast<float>(client.width()), height = static_cast<float>(client.height());
    if (performing) {
        // During a performance the mouse is the performer's: no pointer over the view.
        platform::setCursorHidden(panels->viewWindow(), true);
        // The script sees the pointer as fractions of the view, from its left
        // and top edges, kept inside it while a button holds the capture.
        float u = width > 0.0f ? (x - client.left) / width : 0.0f;
        float v = height > 0.0f ? (y - client.top) / height : 0.0f;
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        if (recorder.running && recorder.recordMouseOn)
            recorder.recordMouse(kind, static_cast<int>(flags), u, v, extra & 0xFF);
        mouseSource.raiseMouse(kind, flags, u, v, extra & 0xFF);
        return 0;
    }

    CameraObj* camera = navigableCamera();
    const bool ctrl = (flags & platform::MK_CONTROL) != 0, shift = (flags & platform::MK_SHIFT) != 0;
    if (kind == 1) {
        navigation.mode = ctrl && shift ? 1 : (shift ? 2 : (ctrl ? 3 : 0));
        if (!camera || navigation.mode == 0) {
            navigation.mode = 0;
            return 0;
        }
        navigation.startPosition = camera->position;
        navigation.startWorldPosition = camera->worldPosition;
        navigation.startTarget = targetPointOf(camera);
        float d = vecLength(vecSub(camera->worldPosition, navigation.startTarget));
        navigation.dollyStart = d > 0.01f ? d : 0.01f;
        navigation.x0 = x;
        navigation.y0 = y;
        navigation.captured = 1;
        return 0;
    }
    if (kind == 2) {
        navigation.mode = 0;
        navigation.captured = 0;
        return 0;
    }
    if (!camera || navigation.mode == 0 || width <= 0.0f || height <= 0.0f) return 0;
    const bool matching = (navigation.mode == 1 && ctrl && shift) ||
                          (navigation.mode == 2 && shift && !ctrl) ||
                          (navigation.mode == 3 && ctrl && !shift);
    if (!matching) return 0;

    if (navigation.mode == 1) {
        float yaw = degToRad(-(x - navigation.x0) / width * 360.0f);
        float pitch = degToRad(-(y - navigation.y0) / height * 360.0f);
        Vec3 d = vecSub(navigation.startWorldPosition, navigation.startTarget);
        float dist = vecLength(d);
        float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
        float azimuth = std::atan2(d.y, d.x) + yaw;
        // Elevation: pi/2 straight up, pi level, 3pi/2 straight down.
        float elevation = std::atan2(d.z, -horizontal);
        if (elevation < 0.0f) elevation += 2.0f * kPiF;
        elevation += pitch;
        if (elevation < kLowestElevation) elevation = kLowestElevation;
        if (elevation > kHighestElevation) elevation = kHighestElevation;
        float h = -std::cos(elevation), v = std::sin(elevation);
        Vec3 dir(h * std::cos(azimuth), h * std::sin(azimuth), v);
        Vec3 world = vecAdd(navigation.startTarget, vecScale(dir, dist));
        Vec3 view = vecNormalise(vecScale(dir, -1.0f));
        Vec3 up = vecSub(Vec3(0, 0, 1), vecScale(view, view.z));
        camera->up = vecNormalise(up);
        setCameraWorldPosition(camera, world);
    } else if (navigation.mode == 2) {
        float fx = (x - navigation.x0) / width, fy = (y - navigation.y0) / height;
        float d = vecLength(vecSub(navigation.startWorldPosition, navigation.startTarget));
        float span = 2.0f * d * std::tan(degToRad(camera->fov) / 2.0f);
        Vec3 right =
            vecNormalise(vecCross(vecSub(navigation.startWorldPosition, navigation.startTarget), camera->up));
        Vec3 offset = vecAdd(vecScale(camera->up, fy * span), vecScale(right, fx * span));
        setCameraWorldPosition(camera, vecAdd(navigation.startWorldPosition, offset));
        updateSceneTransforms();
        setTargetPoint(camera, vecAdd(navigation.startTarget, offset));
    } else {
        float distance = navigation.dollyStart * (1.0f - (y - navigation.y0) / height);
        dollyTo(camera, std::max(distance, kMinDollyDistance), navigation.startWorldPosition,
                navigation.startTarget);
    }
    updateSceneTransforms();
    return 0;
}
