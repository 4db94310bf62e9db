/*
 * Light objects, each holding an embedded target object, and the target type, both set their kind
 * on construction.
 */
#pragma once
// Lights and the points they look at.
#include "scene/SceneObject.h"

class LightTargetObj : public SceneObject {
  public:
    LightTargetObj() { kind = kTypeLightTarget; }
};

class LightObj : public SceneObject {
  public:
    LightObj() { kind = kTypeLight; }
    int typeCode() const override { return kTypeLight; }

    int on = 0;
    Vec3 colour{0.0f, 0.0f, 0.0f};
    LightTargetObj embeddedTarget;
};
