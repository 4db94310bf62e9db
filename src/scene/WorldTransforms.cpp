#include "scene/WorldTransforms.h"

#include <vector>

#include "base/Matrix4.h"

namespace {

struct Frame {
    SceneObject* node;
    float parent[16];
};

// Walks every object below root with its parent's node matrix and hands the
// object its geometry matrix.
template <typename Store> void walkGeometryMatrices(SceneObject* root, Store&& store) {
    if (!root) return;
    std::vector<Frame> stack;
    for (int i = root->childCount() - 1; i >= 0; --i) {
        if (!root->child(i)) continue;
        stack.push_back(Frame{root->child(i), {}});
        matIdentity(stack.back().parent);
    }
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        float node[16], geometry[16];
        matCopy(node, f.parent);
        applyNodeTransform(node, f.node);
        matCopy(geometry, node);
        applyOffsetTransform(geometry, f.node);
        store(f.node, geometry);
        for (int i = f.node->childCount() - 1; i >= 0; --i) {
            SceneObject* c = f.node->child(i);
            if (!c) continue;
            stack.push_back(Frame{c, {}});
            matCopy(stack.back().parent, node);
        }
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
