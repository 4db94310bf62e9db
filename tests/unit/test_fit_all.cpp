// Fit All against what is drawn: scenes whose non-drawn objects (lights,
// cameras, bones, the scene's origin) or skins would leave geometry out of
// the view, and the demo, whose framing must stay exactly as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "panels/PanelSet.h"
#include "platform/Win.h"
#include "platform/Window.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "support/TgaFixture.h"
#include "support/ViewFraming.h"
#include "tvf/DemoScene.h"
#include "tvf/TvfWriter.h"

namespace {

// The unit tests' Engine has no renderer; its view is taken as 4:3.
constexpr double kAspect = 4.0 / 3.0;

struct FitCase {
    const char* what;
    void (*write)(TvfWriter& w);
};

void duckLike(TvfWriter& w) {
    writeImportedBody(w, "duck");
}

// A pole far taller than wide: its height decides the frame.
void tallPole(TvfWriter& w) {
    w.object(kTypeGeom, "pole");
    writeBox(w, Vec3(-0.5f, -0.5f, 0.0f), Vec3(0.5f, 0.5f, 100.0f));
}

// A mesh whose node stands 40 units out, skinned to a bone there: the file
// holds its vertices in its own frame, the skin draws them in the world's.
void skinnedAwayFromItsVertices(TvfWriter& w) {
    w.object(kTypeDummy, "bone");
    w.position(Vec3(40, 0, 0));
    w.object(kTypeGeom, "skinned");
    w.position(Vec3(40, 0, 0));
    writeBox(w, Vec3(-10, -10, -10), Vec3(10, 10, 10));
    w.skin({"bone"}, std::vector<std::vector<TvfWeight>>(8, {{0, 1.0f}}));
}

// A light far off to one side of a small mesh.
void farLight(TvfWriter& w) {
    w.object(kTypeGeom, "ball");
    writeBox(w, Vec3(-1, -1, 0), Vec3(1, 1, 2));
    w.object(kTypeLight, "sun");
    w.position(Vec3(0, 0, 50));
    w.light(Vec3(1, 1, 1), 1);
}

std::string describe(const ViewCheck& c) {
    char text[300];
    std::snprintf(text, sizeof text, "%d outside, first %s; spans x %.3f..%.3f, y %.3f..%.3f", c.outside,
                  c.first.c_str(), c.minX, c.maxX, c.minY, c.maxY);
    return text;
}

} // namespace

TEST(FitAll, EveryDrawnVertexEndsInsideTheViewAndFillsIt) {
    const FitCase cases[] = {
        {"duck-like import", duckLike},
        {"tall pole", tallPole},
        {"skinned away from its vertices", skinnedAwayFromItsVertices},
        {"far light", farLight},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TvfWriter w;
        c.write(w);
        ASSERT_EQ(w.save(dir.file("scene.tvf")), 0);
        Engine e;
        ASSERT_EQ(e.loadTvf(dir.file("scene.tvf").c_str()), 0);
        // What the first frame does before it draws: skinned meshes go where
        // their bones put them.
        e.characterManager.skinPass(&e.sceneSet->root);
        CameraObj* camera = e.sceneSet->currentCamera;
        ASSERT_NE(camera, nullptr);
        const std::vector<Vec3> points = drawnPoints(&e.sceneSet->root);
        ASSERT_FALSE(points.empty());
        // As loaded, and again with Ctrl+A from where the view is then.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "after loading" : "after Fit All");
            if (pass == 1) {
                ASSERT_EQ(e.fitAll(), 0);
            }
            const ViewCheck v = checkInView(points, camera, kAspect);
            EXPECT_EQ(v.outside, 0) << describe(v);
            // Framed, not merely somewhere in a corner: the drawn points
            // reach across at least a third of the view one way or the other.
            EXPECT_GE(std::max(v.maxX - v.minX, v.maxY - v.minY), 2.0 / 3.0) << describe(v);
        }
        e.shutDown();
    }
}

namespace {
struct Framing {
    Vec3 eye, target;
};
Framing framingOf(const CameraObj* c) {
    return {c->worldPosition, c->target ? c->target->worldPosition : Vec3()};
}
void expectSame(const Framing& got, const Framing& want) {
    // Exactly: every golden picture of the demo is drawn from this camera.
    EXPECT_EQ(got.eye.x, want.eye.x);
    EXPECT_EQ(got.eye.y, want.eye.y);
    EXPECT_EQ(got.eye.z, want.eye.z);
    EXPECT_EQ(got.target.x, want.target.x);
    EXPECT_EQ(got.target.y, want.target.y);
    EXPECT_EQ(got.target.z, want.target.z);
}
} // namespace

// The demo, framed whole by the box of all its objects (its lights and
// cameras reach beyond the floor), keeps its framing to the last bit: as
// loaded, after Fit All, after Reset View, and after Fit All from an orbited
// direction. The values are those the framing gave before it looked at what
// is drawn.
TEST(FitAll, TheDemoKeepsItsFramingExactly) {
    TempDir dir;
    ASSERT_EQ(writeDemoScene(dir.path), 0);
    Engine e;
    ASSERT_EQ(e.loadTvf(dir.file("puppet.tvf").c_str()), 0);
    panelsOf(e).viewPanel.engine = &e;
    panelsOf(e).viewPanel.show();
    platform::moveWindow(panelsOf(e).viewPanel.window, 0, 0, 400, 300);
    CameraObj* camera = e.sceneSet->currentCamera;
    ASSERT_NE(camera, nullptr);
    const Framing front = {Vec3(-0x1.9p+4f, -0x1.0968b4p+9f, 0x1.4p+6f),
                           Vec3(-0x1.9p+4f, -0x1.ep+3f, 0x1.4p+6f)};
    {
        SCOPED_TRACE("as loaded");
        expectSame(framingOf(camera), front);
    }
    {
        SCOPED_TRACE("Fit All");
        ASSERT_EQ(e.fitAll(), 0);
        expectSame(framingOf(camera), front);
    }
    {
        SCOPED_TRACE("Reset View");
        ASSERT_EQ(e.resetView(), 0);
        expectSame(framingOf(camera), front);
    }
    {
        SCOPED_TRACE("Fit All after an orbit");
        e.handleViewMouse(1, platform::MK_CONTROL | platform::MK_SHIFT, 200, 150, 'L');
        e.handleViewMouse(0, platform::MK_CONTROL | platform::MK_SHIFT, 230, 140, 0);
        e.handleViewMouse(2, 0, 230, 140, 'L');
        ASSERT_EQ(e.fitAll(), 0);
        expectSame(framingOf(camera), {Vec3(-0x1.fc1e34p+7f, -0x1.d08dd2p+8f, -0x1.b3e99p+4f),
                                       Vec3(-0x1.9p+4f, -0x1.ep+3f, 0x1.4p+6f)});
    }
    // And it was whole: every drawn vertex of the demo lies in that view.
    e.characterManager.skinPass(&e.sceneSet->root);
    ASSERT_EQ(e.resetView(), 0);
    const ViewCheck v = checkInView(drawnPoints(&e.sceneSet->root), camera, kAspect);
    EXPECT_EQ(v.outside, 0) << describe(v);
    e.shutDown();
}
