#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "panels/ViewPanel.h"
#include "base/Angles.h"
#include "platform/Window.h"
#include "scene/CameraObj.h"
#include "support/TgaFixture.h"
#include "tvf/TvfSamples.h"
#include "panels/PanelSet.h"

namespace {
Vec3 targetOf(const CameraObj* c) {
    return c->target ? c->target->worldPosition : Vec3();
}
float distance(const Vec3& a, const Vec3& b) {
    return vecLength(vecSub(a, b));
}

// An Engine with the sample scene loaded and a 400 x 300 view window.
struct Loaded {
    TempDir dir;
    Engine e;
    CameraObj* camera = nullptr;
    Loaded() {
        std::string path = dir.file("scene.tvf");
        sampleEveryBlockKind().save(path);
        e.loadTvf(path.c_str());
        panelsOf(e).viewPanel.engine = &e;
        panelsOf(e).viewPanel.show();
        platform::moveWindow(panelsOf(e).viewPanel.window, 0, 0, 400, 300);
        camera = e.sceneSet->currentCamera;
    }
    ~Loaded() { e.shutDown(); }
};
} // namespace

TEST(ViewNavigation, FitAllFramesTheVisibleSceneAroundItsCentre) {
    Loaded s;
    ASSERT_NE(s.camera, nullptr);
    Vec3 mn, mx;
    s.e.sceneSet->sceneBounds(s.camera, &mn, &mx, 1);
    Vec3 centre = vecScale(vecAdd(mn, mx), 0.5f);
    float radius = distance(mx, centre);
    EXPECT_EQ(s.e.fitAll(), 0);
    Vec3 t = targetOf(s.camera);
    EXPECT_NEAR(t.x, centre.x, 1e-3);
    EXPECT_NEAR(t.z, centre.z, 1e-3);
    EXPECT_NEAR(distance(s.camera->worldPosition, t), radius / std::tan(degToRad(s.camera->fov) / 2.0f),
                1e-2);
    EXPECT_NEAR(s.e.renderer ? s.e.renderer->normalLength : distance(mx, mn) / 20.0f,
                distance(mx, mn) / 20.0f, 1e-4);
    // Another camera is not navigable.
    s.e.sceneSet->setCurrentCamera("camera01");
    EXPECT_EQ(s.e.fitAll(), -1);
    EXPECT_EQ(s.e.resetView(), -1);
}

TEST(ViewNavigation, OrbitKeepsTheDistanceAndTargetPanMovesBothDollyScales) {
    Loaded s;
    Engine& e = s.e;
    const unsigned ctrl = platform::MK_CONTROL, shift = platform::MK_SHIFT;
    Vec3 t0 = targetOf(s.camera), p0 = s.camera->worldPosition;
    float d0 = distance(p0, t0);

    // Orbit a quarter of the view width: a quarter turn about the target.
    e.handleViewMouse(1, ctrl | shift, 200, 150, 'L');
    e.handleViewMouse(0, ctrl | shift, 300, 150, 0);
    e.handleViewMouse(2, 0, 300, 150, 'L');
    EXPECT_NEAR(distance(s.camera->worldPosition, t0), d0, 1e-2 * d0);
    EXPECT_NEAR(targetOf(s.camera).x, t0.x, 1e-4);
    Vec3 before = vecSub(p0, t0), after = vecSub(s.camera->worldPosition, t0);
    float turned = std::fabs(std::atan2(after.y, after.x) - std::atan2(before.y, before.x));
    EXPECT_NEAR(std::fmin(turned, 6.2831853f - turned), 3.14159265f / 2.0f, 1e-3);
    // The up vector stays perpendicular to the view direction.
    EXPECT_NEAR(vecDot(s.camera->up, vecNormalise(after)), 0.0f, 1e-4);

    // Pan: camera and target move together.
    Vec3 p1 = s.camera->worldPosition, t1 = targetOf(s.camera);
    e.handleViewMouse(1, shift, 100, 100, 'L');
    e.handleViewMouse(0, shift, 140, 100, 0);
    e.handleViewMouse(2, 0, 140, 100, 'L');
    Vec3 moved = vecSub(s.camera->worldPosition, p1), targetMoved = vecSub(targetOf(s.camera), t1);
    EXPECT_GT(vecLength(moved), 0.0f);
    EXPECT_NEAR(moved.x, targetMoved.x, 1e-3);
    EXPECT_NEAR(moved.y, targetMoved.y, 1e-3);
    EXPECT_NEAR(moved.z, targetMoved.z, 1e-3);

    // Dolly half the height down: half the distance.
    float d2 = distance(s.camera->worldPosition, targetOf(s.camera));
    e.handleViewMouse(1, ctrl, 10, 100, 'L');
    e.handleViewMouse(0, ctrl, 10, 250, 0);
    EXPECT_NEAR(distance(s.camera->worldPosition, targetOf(s.camera)), d2 * 0.5f, 1e-2 * d2);
    // A move whose modifiers no longer match does nothing; nor does a plain drag.
    Vec3 p3 = s.camera->worldPosition;
    e.handleViewMouse(0, shift, 10, 290, 0);
    e.handleViewMouse(2, 0, 10, 290, 'L');
    e.handleViewMouse(1, 0, 10, 10, 'L');
    e.handleViewMouse(0, 0, 200, 200, 0);
    EXPECT_EQ(distance(s.camera->worldPosition, p3), 0.0f);
}

TEST(ViewNavigation, ResetViewLooksFromTheFrontWithZUp) {
    Loaded s;
    s.camera->up = Vec3(1, 0, 0);
    EXPECT_EQ(s.e.resetView(), 0);
    EXPECT_FLOAT_EQ(s.camera->up.z, 1.0f);
    Vec3 dir = vecNormalise(vecSub(s.camera->worldPosition, targetOf(s.camera)));
    EXPECT_NEAR(dir.y, -1.0f, 1e-4); // in front: looking along +y
}

TEST(ViewNavigation, DollyOntoTheTargetStopsShortAndCanComeBack) {
    Loaded s;
    Engine& e = s.e;
    const unsigned ctrl = platform::MK_CONTROL;
    Vec3 dir0 = vecNormalise(vecSub(s.camera->worldPosition, targetOf(s.camera)));
    // A drag of the whole view height would put the camera on its target;
    // one further would put it behind.
    for (int endY : {300, 400}) {
        SCOPED_TRACE(endY);
        e.handleViewMouse(1, ctrl, 10, 0, 'L');
        e.handleViewMouse(0, ctrl, 10, endY, 0);
        e.handleViewMouse(2, 0, 10, endY, 'L');
        float d = distance(s.camera->worldPosition, targetOf(s.camera));
        EXPECT_GT(d, 0.0f);
        EXPECT_LT(d, 0.1f);
        // Still on the same side of the target.
        EXPECT_GT(vecDot(vecSub(s.camera->worldPosition, targetOf(s.camera)), dir0), 0.0f);
    }
    // Dollying back out works from there, along the old line.
    e.handleViewMouse(1, ctrl, 10, 290, 'L');
    e.handleViewMouse(0, ctrl, 10, 0, 0);
    e.handleViewMouse(2, 0, 10, 0, 'L');
    Vec3 out = vecSub(s.camera->worldPosition, targetOf(s.camera));
    EXPECT_GT(vecLength(out), 0.015f);
    EXPECT_NEAR(vecDot(vecNormalise(out), dir0), 1.0f, 1e-3);
}

TEST(ViewNavigation, WheelDolliesTowardsAndAwayFromTheTarget) {
    Loaded s;
    Engine& e = s.e;
    float d0 = distance(s.camera->worldPosition, targetOf(s.camera));
    // Through the view's own window, as the wheel message arrives.
    platform::sendMessage(panelsOf(e).viewPanel.window, platform::WM_MOUSEWHEEL, platform::makeWParam(0, 120),
                          platform::makeLParam(10, 10));
    float d1 = distance(s.camera->worldPosition, targetOf(s.camera));
    EXPECT_NEAR(d1, d0 * 0.9f, 1e-3 * d0);
    platform::sendMessage(panelsOf(e).viewPanel.window, platform::WM_MOUSEWHEEL,
                          platform::makeWParam(0, static_cast<uint16_t>(-240)), platform::makeLParam(10, 10));
    EXPECT_NEAR(distance(s.camera->worldPosition, targetOf(s.camera)), d1 / 0.81f, 1e-3 * d0);
    // Many notches in never reach the target, and the way back stays open.
    for (int i = 0; i < 400; ++i)
        e.wheelView(120);
    EXPECT_GT(distance(s.camera->worldPosition, targetOf(s.camera)), 0.0f);
    e.wheelView(-1200);
    EXPECT_GT(distance(s.camera->worldPosition, targetOf(s.camera)), 0.02f);
    // Another camera is not navigable.
    s.e.sceneSet->setCurrentCamera("camera01");
    EXPECT_EQ(e.wheelView(120), -1);
}
