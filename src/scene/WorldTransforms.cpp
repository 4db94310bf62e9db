#include "scene/WorldTransforms.h"

#include <vector>

#include "base/Matrix4.h"

namespace {

// One level of the walk: an object, the next of its children to visit and
// its node matrix, which its children start from. The stack is as deep as
// the tree, not as wide: a root with half a million children holds one level.
struct Level {
    SceneObject* node;
    int next;
    float matrix[16];
};

// Walks every object below root, parents before children in child order,
// with its parent's node matrix and hands the object its geometry matrix.
template <typename Store> void walkGeometryMatrices(SceneObject* root, Store&& store) {
    if (!root) return;
    std::vector<Level> stack;
    stack.push_back(Level{root, 0, {}});
    matIdentity(stack.back().matrix);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.node->childCount()) {
            stack.pop_back();
            continue;
        }
        SceneObject* c = level.node->child(level.next++);
        if (!c) continue;
        float node[16], geometry[16];
        matCopy(node, level.matrix);
        applyNodeTransform(node, c);
        matCopy(geometry, node);
        applyOffsetTransform(geometry, c);
        store(c, geometry);
        stack.push_back(Level{c, 0, {}});
        matCopy(stack.back().matrix, node);
    }
}

float reciprocal(float v) {
    return 1.0f / v;
}

} // namespace

void applyNodeTransform(float m[16], const SceneObject* n) {
    matTranslate(m, n->position.x, n->position.y, n->position.z);
    matRotate(m, n->rotation.z, 0.0f, 0.0f, 1.0f);
    matRotate(m, n->rotation.y, 0.0f, 1.0f, 0.0f);
    matRotate(m, n->rotation.x, 1.0f, 0.0f, 0.0f);
    matScale(m, n->scale.x, n->scale.y, n->scale.z);
}

void applyOffsetTransform(float m[16], const SceneObject* n) {
    matTranslate(m, n->offsetPosition.x, n->offsetPosition.y, n->offsetPosition.z);
    matRotate(m, n->offsetRotation.z, 0.0f, 0.0f, 1.0f);
    matRotate(m, n->offsetRotation.y, 0.0f, 1.0f, 0.0f);
    matRotate(m, n->offsetRotation.x, 1.0f, 0.0f, 0.0f);
    matScale(m, n->offsetScale.x, n->offsetScale.y, n->offsetScale.z);
}

int invertMatrix(const float src[16], float dst[16]) {
    return matInvert(src, dst);
}

void updateWorldTransforms(SceneObject* root) {
    walkGeometryMatrices(root, [](SceneObject* o, const float g[16]) {
        matCopy(o->worldMatrix, g);
        // A singular matrix keeps the previous inverse.
        invertMatrix(g, o->inverseWorldMatrix);
        o->worldPosition = transformPoint(g, Vec3(0.0f, 0.0f, 0.0f));
    });
}

void storeBindPose(SceneObject* root) {
    walkGeometryMatrices(root, [](SceneObject* o, const float g[16]) {
        matCopy(o->bindMatrix, g);
        invertMatrix(g, o->inverseBindMatrix);
    });
}

void updateInverseOrientation(SceneObject* node) {
    forEachObject(node, [](SceneObject* n) {
        float m[16];
        matIdentity(m);
        // A zero scale gives infinities here, as the GL stack would.
        matScale(m, reciprocal(n->offsetScale.x), reciprocal(n->offsetScale.y), reciprocal(n->offsetScale.z));
        matRotate(m, -n->offsetRotation.x, 1.0f, 0.0f, 0.0f);
        matRotate(m, -n->offsetRotation.y, 0.0f, 1.0f, 0.0f);
        matRotate(m, -n->offsetRotation.z, 0.0f, 0.0f, 1.0f);
        matTranslate(m, -n->offsetPosition.x, -n->offsetPosition.y, -n->offsetPosition.z);
        matScale(m, reciprocal(n->scale.x), reciprocal(n->scale.y), reciprocal(n->scale.z));
        matRotate(m, -n->rotation.x, 1.0f, 0.0f, 0.0f);
        matRotate(m, -n->rotation.y, 0.0f, 1.0f, 0.0f);
        matRotate(m, -n->rotation.z, 0.0f, 0.0f, 1.0f);
        matCopy(n->inverseOrientation, m);
    });
}
