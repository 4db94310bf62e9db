/*
 * Each camera keeps its field of view, up vector, local look-at direction and an optional target
 * object; a camera target is a plain scene object that starts one unit along y.
 */
#pragma once
// Cameras and the points they look at.
#include "scene/SceneObject.h"

constexpr int kFovHorizontal = 0x40000000;
constexpr int kFovVertical = 0x40000001;

class CameraObj : public SceneObject {
  public:
    CameraObj() { kind = kTypeCamera; }
    int typeCode() const override { return kTypeCamera; }

    float fov = 45.0f;
    float secondFloat = 0.0f;
    Vec3 up{0.0f, 0.0f, 1.0f};
    Vec3 localLookAt{0.0f, 1.0f, 0.0f};
    SceneObject* target = nullptr;
    // Starts as kFovHorizontal; kFovVertical is the other named value.
    int fovType = kFovHorizontal;
    int cameraFlag = 0;
};

class CameraTargetObj : public SceneObject {
  public:
    CameraTargetObj() {
        kind = kTypeCameraTarget;
        position = Vec3(0.0f, 1.0f, 0.0f);
    }
};
