/*
 * Drives Playback::playbackStep over a small loaded scene and checks how the play panel's frame
 * follows wall time: the stop at the end frame, loop, ping-pong, backward runs, and posing the
 * scene at the current frame. PlayFixture writes the scene with TvfWriter, loads it, and points
 * the playback at the scene, a play panel with no window and a view flag. start() sets the segment
 * origin that each step measures its frame from. The last test checks that CharacterManager's skin
 * pass moves skinned vertices from a bone's placement when nothing is keyed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panels/PlayPanel.h"
#include "scene/CharacterManager.h"
#include "scene/GeomObj.h"
#include "scene/Playback.h"
#include "scene/SceneSet.h"
#include "scene/Skin.h"
#include "scene/WorldTransforms.h"
#include "support/TvfTestSupport.h"

namespace {

// A playback over frames 0..30 at 30 fps of a scene whose "mover" has x =
// frame number and whose mesh "face" has a keyed channel "open", driven by a
// play panel without a window.
struct PlayFixture {
    LoadedTvf t;
    PlayPanel panel;
    Playback pb;
    // Read by the playback through viewShapes; the posing test shows that while it is nonzero,
    // morph weights already on the mesh are left alone.
    int viewing = 0;
    // Both mover channels are keyed at 0 and 1.0 s, which at 30 fps are frames 0 and 30, so frame
    // 15 falls halfway: x 15 and a y rotation of 45.
    PlayFixture(int startFrame = 0, int endFrame = 30) {
        TvfWriter w;
        w.object(kTypeGroup, "mover");
        w.object(kTypeGeom, "face");
        w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        w.morph("open", 3, {{2, {0, 3, 0}, 0}});
        w.vec3Keys("mover", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}});
        w.vec3Keys("mover", kChannelRotation, {{0.0f, {0, 0, 0}}, {1.0f, {0, 90, 0}}});
        w.vec3Keys("mover", kChannelScale, {{0.0f, {1, 1, 1}}, {1.0f, {5, 5, 5}}});
        w.morphKeys("face", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
        t.load(w);
        pb.sceneSet = t.scene.get();
        pb.controls = &panel;
        pb.viewShapes = &viewing;
        panel.state.startFrame = startFrame;
        panel.state.endFrame = endFrame;
        panel.state.currentFrame = startFrame;
        panel.state.fps = 30.0f;
    }
    // The tests show that each step derives the frame from this origin rather than adding to the
    // last frame: segmentStartFrame plus direction times fps times the seconds since
    // segmentStartTime, truncated.
    void start(double now, int frame, int direction = 1) {
        panel.state.playing = 1;
        panel.state.direction = direction;
        panel.state.segmentStartTime = now;
        panel.state.segmentStartFrame = frame;
    }
};

TEST(Playback, NormalRunTakesOneSecondAndStopsOnTheLastFrame) {
    PlayFixture f;
    f.start(0.0, 0);
    double stoppedAt = -1.0;
    for (int i = 0; i <= 200 && stoppedAt < 0; ++i) {
        const double now = i / 100.0;
        f.pb.playbackStep(now);
        EXPECT_LE(f.panel.state.currentFrame, 30) << now;
        EXPECT_GE(f.panel.state.currentFrame, 0) << now;
        if (!f.panel.state.playing) stoppedAt = now;
    }
    // At 1.03 s the frame is 30.9, which truncates to 30 and is still in range; at 1.04 s it is
    // 31.2, truncated to 31, past the end, so playback stops and holds frame 30.
    EXPECT_NEAR(stoppedAt, 1.04, 0.011); // the first step that computes frame 31
    EXPECT_EQ(f.panel.state.currentFrame, 30);
}

TEST(Playback, LoopMeasuresTheNewRunFromTheJump) {
    PlayFixture f;
    f.start(0.0, 0);
    f.panel.state.loop = 1;
    f.pb.playbackStep(1.2); // frame 36: a slow frame overshoots the end
    EXPECT_EQ(f.panel.state.currentFrame, 0);
    EXPECT_DOUBLE_EQ(f.panel.state.segmentStartTime, 1.2);
    EXPECT_EQ(f.panel.state.playing, 1);
    // 0.1 s at 30 fps is exactly 3 frames; the extra nanosecond keeps the floating-point product
    // from landing just under 3 and truncating to 2.
    f.pb.playbackStep(1.2 + 0.1 + 1e-9);
    EXPECT_EQ(f.panel.state.currentFrame, 3); // the overshoot was not carried over
}

TEST(Playback, PingPongReversesAtBothEndsAndStaysInRange) {
    PlayFixture f(5, 15);
    f.start(0.0, 5);
    f.panel.state.pingPong = 1;
    f.panel.state.loop = 1; // ping-pong wins when both are set
    int reversals = 0;
    int lastDirection = 1;
    // 600 steps of 12.3 ms cover about 7.4 s, and one sweep of the ten frames from 5 to 15 takes a
    // third of a second, so at least four reversals must occur.
    for (int i = 0; i < 600; ++i) {
        f.pb.playbackStep(i * 0.0123);
        EXPECT_GE(f.panel.state.currentFrame, 5);
        EXPECT_LE(f.panel.state.currentFrame, 15);
        if (f.panel.state.direction != lastDirection) ++reversals;
        lastDirection = f.panel.state.direction;
    }
    EXPECT_GE(reversals, 4);
    EXPECT_EQ(f.panel.state.playing, 1);
}

TEST(Playback, BackwardRunTruncatesTowardZero) {
    PlayFixture f;
    f.start(0.0, 0, -1);
    f.panel.state.currentFrame = 0;
    f.pb.playbackStep(0.02); // -0.6 frames truncates to frame 0
    EXPECT_EQ(f.panel.state.playing, 1);
    EXPECT_EQ(f.panel.state.currentFrame, 0);
    f.pb.playbackStep(0.034); // -1.02: past the start
    // Running past the start frame ends playback and holds the first frame, as running past the
    // end holds the last.
    EXPECT_EQ(f.panel.state.playing, 0);
    EXPECT_EQ(f.panel.state.currentFrame, 0);
}

TEST(Playback, PosesTheSceneAtTheCurrentFrame) {
    PlayFixture f;
    SceneObject* mover = f.t.find("mover");
    auto* face = static_cast<GeomObj*>(f.t.find("face"));
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(face, nullptr);
    f.panel.state.currentFrame = 15;
    // With no call to start(), the step poses the scene at the frame already set, 15, and returns
    // 0.
    EXPECT_EQ(f.pb.playbackStep(0.0), 0);
    EXPECT_NEAR(mover->position.x, 15.0f, 1e-4f);
    EXPECT_NEAR(mover->rotation.y, 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(mover->scale.x, 1.0f); // scale keys are not applied
    EXPECT_NEAR(face->morphChannel(0)->weight, 50.0f, 1e-3f);
    EXPECT_NEAR(face->display.vertices[2].y, 2.0f, 1e-4f);
    // With the panel's shapes in view the chosen weights stay.
    f.viewing = 1;
    // The weight is zeroed by hand; with viewing set, the step leaves it at 0 at frame 30, and
    // vertex 2 keeps its unmorphed y of 1.
    face->morphChannel(0)->weight = 0.0f;
    f.panel.state.currentFrame = 30;
    f.pb.playbackStep(0.0);
    EXPECT_NEAR(mover->position.x, 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(face->morphChannel(0)->weight, 0.0f);
    EXPECT_NEAR(face->display.vertices[2].y, 1.0f, 1e-4f);
    // No scene: nothing to pose.
    f.pb.sceneSet = nullptr;
    EXPECT_EQ(f.pb.playbackStep(0.0), -1);
}

TEST(Playback, ZeroFpsPosesAtOneFramePerSecond) {
    PlayFixture f;
    SceneObject* mover = f.t.find("mover");
    ASSERT_NE(mover, nullptr);
    // With fps 0 the step uses one frame per second, so frame 1 maps to key time 1.0 s and x
    // reaches its last key, 30.
    f.panel.state.fps = 0.0f;
    f.panel.state.currentFrame = 1;
    f.pb.playbackStep(0.0);
    EXPECT_NEAR(mover->position.x, 30.0f, 1e-4f);
}

TEST(CharacterManager, SkinPassReskinsEveryFrameWithoutKeys) {
    TvfWriter w;
    w.object(kTypeGroup, "bone");
    w.object(kTypeGroup, "holder");
    w.object(kTypeGeom, "skinned", "holder");
    w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    w.skin({"bone"}, {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    auto* mesh = static_cast<GeomObj*>(t.find("skinned"));
    ASSERT_TRUE(mesh->isSkinned());
    PlayPanel panel;
    panel.state.endFrame = 10;
    Playback pb;
    pb.sceneSet = t.scene.get();
    pb.controls = &panel;
    EXPECT_EQ(pb.playbackStep(0.0), 0); // nothing keyed: nothing posed
    t.find("bone")->position = Vec3(0, 0, 4);
    // The skin pass runs after the world transforms are refreshed; vertex 1 at (1, 0, 0), weighted
    // 1.0 to the bone, is then expected at (1, 0, 4).
    updateWorldTransforms(&t.scene->root);
    CharacterManager cm;
    cm.skinPass(&t.scene->root);
    EXPECT_NEAR(mesh->display.vertices[1].x, 1.0f, 1e-5f);
    EXPECT_NEAR(mesh->display.vertices[1].z, 4.0f, 1e-5f);
}

} // namespace
