/*
 * Checks 4x4 matrix inversion and multiplication, then the scene pass that builds each object's
 * world matrix, inverse and bind pose from its position, rotation, scale and offset fields.
 * Matrices are float[16] in column-major order. Most checks multiply a matrix by its computed
 * inverse and compare the product with identity within a tolerance. The scene tests link stack
 * objects with addChild and remove each child again before returning.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Matrix4.h"
#include "scene/GeomObj.h"
#include "scene/SceneObject.h"
#include "scene/WorldTransforms.h"

namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// In a column-major 4x4 array the diagonal sits at indices 0, 5, 10 and 15, which are exactly the
// i with i % 5 == 0.
void expectIdentity(const float m[16], float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, eps) << i;
}

} // namespace

TEST(Matrix4, InverseTimesMatrixIsIdentity) {
    float m[16];
    matIdentity(m);
    matTranslate(m, 3, -4, 5);
    matRotate(m, 30, 0, 0, 1);
    matRotate(m, -70, 0, 1, 0);
    matRotate(m, 10, 1, 0, 0);
    matScale(m, 2, 0.5f, 3);
    float inv[16], product[16];
    // invertMatrix returns 0 on success and fills inv.
    ASSERT_EQ(invertMatrix(m, inv), 0);
    matMultiply(m, inv, product);
    expectIdentity(product);
}

TEST(Matrix4, PivotingHandlesAZeroOnTheDiagonal) {
    // A permutation matrix: every diagonal element is 0 until rows are swapped.
    float m[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    float inv[16], product[16];
    // The first pivot of this matrix is zero, so the inversion succeeds only if it swaps rows
    // before dividing.
    ASSERT_EQ(invertMatrix(m, inv), 0);
    matMultiply(m, inv, product);
    expectIdentity(product);
}

TEST(Matrix4, SingularMatrixLeavesDestinationUnchanged) {
    float m[16];
    matIdentity(m);
    // A y scale of 0 makes the matrix singular. invertMatrix must return -1 and leave dst,
    // prefilled with 0..15, exactly as it was.
    matScale(m, 1, 0, 1);
    float dst[16];
    for (int i = 0; i < 16; ++i)
        dst[i] = static_cast<float>(i);
    EXPECT_EQ(invertMatrix(m, dst), -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst[i], static_cast<float>(i));
}

TEST(Matrix4, RotationsApplyXFirstThenYThenZ) {
    SceneObject root, node;
    root.addChild(&node);
    node.rotation = Vec3(90, 90, 0);
    // updateWorldTransforms walks down from root and fills worldMatrix for every descendant.
    updateWorldTransforms(&root);
    // (0,1,0) about x by 90 -> (0,0,1); about y by 90 -> (1,0,0).
    expectNear(transformPoint(node.worldMatrix, Vec3(0, 1, 0)), Vec3(1, 0, 0));
    // With y and z swapped in, the order of application shows again: y turns first, then z acts
    // about the axis the point already lies on.
    node.rotation = Vec3(0, 90, 90);
    updateWorldTransforms(&root);
    // (1,0,0) about y by 90 -> (0,0,-1); z leaves it there.
    expectNear(transformPoint(node.worldMatrix, Vec3(1, 0, 0)), Vec3(0, 0, -1));
    root.removeChild(&node);
}

TEST(WorldTransforms, OffsetMovesGeometryButNotChildren) {
    SceneObject root, parent, child;
    root.addChild(&parent);
    parent.addChild(&child);
    // The root's position is not applied, so the world positions below include no 1000.
    root.position = Vec3(1000, 0, 0); // the root's own transform is not applied
    parent.position = Vec3(10, 0, 0);
    parent.scale = Vec3(2, 2, 2);
    parent.offsetPosition = Vec3(0, 5, 0);
    parent.offsetScale = Vec3(3, 3, 3);
    child.position = Vec3(1, 0, 0);
    updateWorldTransforms(&root);
    // Traced: y = 0 + 2·5 = 10, so the offset position goes through the parent's own scale. The
    // point (1,0,0) ends at x = 10 + 2·3·1 = 16, so the offset scale multiplies after it.
    expectNear(parent.worldPosition, Vec3(10, 10, 0));
    expectNear(transformPoint(parent.worldMatrix, Vec3(1, 0, 0)), Vec3(16, 10, 0));
    // The child sees only the parent's position and scale: 10 + 2·1 = 12, with no offset moved in.
    expectNear(child.worldPosition, Vec3(12, 0, 0));
    float product[16];
    matMultiply(parent.worldMatrix, parent.inverseWorldMatrix, product);
    expectIdentity(product);

    // storeBindPose copies each object's current world matrix and its inverse into the bind
    // fields; the copies are compared bit for bit.
    storeBindPose(&root);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(parent.bindMatrix[i], parent.worldMatrix[i]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(parent.inverseBindMatrix[i], parent.inverseWorldMatrix[i]);
    parent.removeChild(&child);
    root.removeChild(&parent);
}

TEST(WorldTransforms, ZeroScaleKeepsThePreviousInverse) {
    SceneObject root, node;
    root.addChild(&node);
    node.position = Vec3(1, 2, 3);
    updateWorldTransforms(&root);
    float before[16];
    matCopy(before, node.inverseWorldMatrix);
    node.scale = Vec3(0, 1, 1);
    // An x scale of 0 makes the world matrix singular. The failed inversion leaves
    // inverseWorldMatrix as it was after the first pass.
    updateWorldTransforms(&root);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(node.inverseWorldMatrix[i], before[i]);
    root.removeChild(&node);
}

TEST(WorldTransforms, InverseOrientationUndoesTheLocalTransformWithoutTranslation) {
    SceneObject node;
    node.position = Vec3(5, 6, 7);
    node.rotation = Vec3(20, -35, 50);
    node.scale = Vec3(2, 3, 0.5f);
    node.offsetPosition = Vec3(1, -2, 0.5f);
    node.offsetRotation = Vec3(-10, 15, 5);
    node.offsetScale = Vec3(1.5f, 1, 2);
    // updateInverseOrientation needs no parent; it inverts the node's own rotation, scale and
    // offsets and leaves out its position.
    updateInverseOrientation(&node);
    float local[16], product[16];
    matIdentity(local);
    // The local transform without the node translation.
    matRotate(local, node.rotation.z, 0, 0, 1);
    matRotate(local, node.rotation.y, 0, 1, 0);
    matRotate(local, node.rotation.x, 1, 0, 0);
    matScale(local, node.scale.x, node.scale.y, node.scale.z);
    // applyOffsetTransform adds the offset position, rotation and scale, as the world matrix does
    // for geometry.
    applyOffsetTransform(local, &node);
    // The product is identity only if the inverse covers every offset yet leaves out
    // node.position.
    matMultiply(node.inverseOrientation, local, product);
    expectIdentity(product);
}
