#pragma once
// The world-transform passes over the scene tree. They compute exactly what
// the GL matrix stack would (translate, rotate z, y, x, scale; the offset
// transform applied to the node's geometry only) but need no GL context.
#include "scene/SceneObject.h"

// World matrix, its inverse and the world position of every object below root
// (the root's own transform is not applied).
void updateWorldTransforms(SceneObject* root);
// Bind matrix and its inverse of every object below root.
void storeBindPose(SceneObject* root);
// The inverse local orientation of node and of every object below it.
void updateInverseOrientation(SceneObject* node);
// 0 and the inverse in dst, or -1 for a singular matrix with dst unchanged.
int invertMatrix(const float src[16], float dst[16]);

// m = m * T(position) * Rz * Ry * Rx * S(scale), the node part of an object.
void applyNodeTransform(float m[16], const SceneObject* node);
// m = m * the offset part of an object.
void applyOffsetTransform(float m[16], const SceneObject* node);
