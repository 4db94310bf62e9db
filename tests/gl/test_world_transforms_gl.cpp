// The world-transform passes against the real GL matrix stack.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cmath>

#include "base/Matrix4.h"
#include "scene/SceneObject.h"
#include "scene/WorldTransforms.h"

namespace {

// Gives each test a current GL context on a hidden 64 x 64 SDL window. A failed ASSERT in SetUp
// ends the test, and TearDown's null checks then release only what was made, in reverse order.
class GlContext : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Reference for a node's own local transform, multiplied onto the current matrix in GL order. A
// vertex is therefore scaled first, then rotated about X, then Y, then Z, and translated last.
void glNode(const SceneObject& n) {
    glTranslatef(n.position.x, n.position.y, n.position.z);
    glRotatef(n.rotation.z, 0, 0, 1);
    glRotatef(n.rotation.y, 0, 1, 0);
    glRotatef(n.rotation.x, 1, 0, 0);
    glScalef(n.scale.x, n.scale.y, n.scale.z);
}

// Same order as glNode but with the offset fields, applied after the node's own transform.
void glOffset(const SceneObject& n) {
    glTranslatef(n.offsetPosition.x, n.offsetPosition.y, n.offsetPosition.z);
    glRotatef(n.offsetRotation.z, 0, 0, 1);
    glRotatef(n.offsetRotation.y, 0, 1, 0);
    glRotatef(n.offsetRotation.x, 1, 0, 0);
    glScalef(n.offsetScale.x, n.offsetScale.y, n.offsetScale.z);
}

// Tolerance grows with the reference value: b[i] = 100 allows 1.01e-3, b[i] = 0 allows 1e-5. Both
// arrays are GL's column-major 16 floats.
void expectMatrixNear(const float a[16], const float b[16]) {
    for (int i = 0; i < 16; ++i) {
        const float tol = 1e-5f * (1.0f + std::fabs(b[i]));
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
    }
}

} // namespace

// root is left at identity, so a's world is node(a) then offset(a). The push and pop around
// glOffset(a) keep a's offset out of b's reference. So b's expected world is node(a), node(b),
// offset(b): an offset applies to its own node only, not to children.
TEST_F(GlContext, WorldMatricesEqualTheGlStack) {
    SceneObject root, a, b;
    root.addChild(&a);
    a.addChild(&b);
    a.position = Vec3(3, -2, 7);
    a.rotation = Vec3(15, -40, 120);
    a.scale = Vec3(1.5f, 2, 0.5f);
    a.offsetPosition = Vec3(0.5f, 0, -1);
    a.offsetRotation = Vec3(90, 10, -30);
    a.offsetScale = Vec3(2, 2, 2);
    b.position = Vec3(-4, 1, 0.25f);
    b.rotation = Vec3(-170, 33, 5);
    b.scale = Vec3(1, 3, 1);
    b.offsetRotation = Vec3(0, 0, 200);
    // Order matters: the bind pose is expected to equal the world matrices just computed, and the
    // inverse orientation is checked after both.
    updateWorldTransforms(&root);
    storeBindPose(&root);
    updateInverseOrientation(&root);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float glA[16], glB[16], glInv[16];
    glPushMatrix();
    glNode(a);
    glPushMatrix();
    glOffset(a);
    glGetFloatv(GL_MODELVIEW_MATRIX, glA);
    glPopMatrix();
    glPushMatrix();
    glNode(b);
    glOffset(b);
    glGetFloatv(GL_MODELVIEW_MATRIX, glB);
    glPopMatrix();
    glPopMatrix();

    // Reference inverse of b's local scale and rotation with its offset: the same steps as
    // glOffset after glNode, negated and in reverse order. It leaves out b.position and every
    // parent.
    glLoadIdentity();
    glScalef(1 / b.offsetScale.x, 1 / b.offsetScale.y, 1 / b.offsetScale.z);
    glRotatef(-b.offsetRotation.x, 1, 0, 0);
    glRotatef(-b.offsetRotation.y, 0, 1, 0);
    glRotatef(-b.offsetRotation.z, 0, 0, 1);
    glTranslatef(-b.offsetPosition.x, -b.offsetPosition.y, -b.offsetPosition.z);
    glScalef(1 / b.scale.x, 1 / b.scale.y, 1 / b.scale.z);
    glRotatef(-b.rotation.x, 1, 0, 0);
    glRotatef(-b.rotation.y, 0, 1, 0);
    glRotatef(-b.rotation.z, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, glInv);
    // Any GL error here would make the read-back matrices meaningless, so the test stops before
    // comparing.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    expectMatrixNear(a.worldMatrix, glA);
    expectMatrixNear(b.worldMatrix, glB);
    expectMatrixNear(b.bindMatrix, glB);
    expectMatrixNear(b.inverseOrientation, glInv);
    // Elements 12 and 14 are the x and z of the translation column in column-major order. Only
    // these two are compared with worldPosition.
    EXPECT_NEAR(b.worldPosition.x, glB[12], 1e-4);
    EXPECT_NEAR(b.worldPosition.z, glB[14], 1e-4);
}

// The axes include non-unit and negative ones, such as {0.3, -0.5, 2} and {0, -2, 0}. matRotate
// must therefore normalise the axis the way glRotatef does to match.
TEST_F(GlContext, GeneralAxisRotationEqualsGlRotate) {
    const float axes[][3] = {{1, 1, 0}, {0.3f, -0.5f, 2}, {-1, 0, 0}, {0, -2, 0}, {0, 0, -1}};
    for (const auto& ax : axes) {
        float ours[16], theirs[16];
        matIdentity(ours);
        matRotate(ours, 37.5f, ax[0], ax[1], ax[2]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(37.5f, ax[0], ax[1], ax[2]);
        glGetFloatv(GL_MODELVIEW_MATRIX, theirs);
        expectMatrixNear(ours, theirs);
    }
}
