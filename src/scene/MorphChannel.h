#pragma once
// A named morph target of a mesh: the moved vertices, their target positions
// and the weight (percent) with its key list.
#include "base/Vec3.h"
#include "scene/KeyList.h"
#include "scene/OwnedArray.h"
#include "scene/SceneObject.h"

class MorphChannel {
  public:
    MorphChannel() {
        name[0] = '\0';
        controller.channel = this;
    }
    MorphChannel(const MorphChannel&) = delete;
    MorphChannel& operator=(const MorphChannel&) = delete;

    char name[kNameSize];
    // Drives the weight while a performance runs.
    ClipController controller;
    float weight = 0.0f;
    int pointCount = 0;
    int movedCount() const { return vertexIndex.count(); }
    FloatKeyList weightKeys;
    OwnedArray<int> vertexIndex;
    OwnedArray<Vec3> target;
    OwnedArray<Vec3> delta;
    OwnedArray<float> extra;

    // Sizes the four per-point arrays; -1 when memory runs out (all empty then).
    int setMovedCount(int n);
    // Drops the points whose vertex index lies outside a mesh of vertexCount
    // vertices (keeping the arrays aligned). Returns how many were dropped.
    int dropInvalidPoints(int vertexCount);
};
