#include <gtest/gtest.h>

#include <string>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/PlayPanel.h"
#include "platform/Modal.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"
#include "panels/PanelSet.h"

namespace {

struct ClockGuard {
    ManualClock clock;
    ClockGuard() { clockSetManual(&clock); }
    ~ClockGuard() { clockSetManual(nullptr); }
};

struct AnimatedEngine {
    TempDir dir;
    Engine e;
    ClockGuard clock;
    SceneObject* mover = nullptr;
    AnimatedEngine() {
        platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
        TvfWriter w;
        w.object(kTypeGroup, "mover");
        w.vec3Keys("mover", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}});
        const std::string path = dir.file("anim.tvf");
        if (w.save(path) != 0 || e.loadTvf(path.c_str()) != 0) return;
        mover = e.sceneSet->findObject(&e.sceneSet->root, "mover");
        panelsOf(e).playPanel.state.startFrame = 0;
        panelsOf(e).playPanel.state.endFrame = 30;
        panelsOf(e).playPanel.state.fps = 30.0f;
    }
    ~AnimatedEngine() {
        e.shutDown();
        platform::setModalResponder(nullptr);
    }
};

TEST(EngineAnimation, PlaybackPosesWhileNotPerformingAndControllersWhilePerforming) {
    AnimatedEngine a;
    ASSERT_NE(a.mover, nullptr);
    // The frame setter shows the new frame at once (a nested process pass).
    panelsOf(a.e).playPanel.setFrame(15);
    EXPECT_NEAR(a.mover->position.x, 15.0f, 1e-4f);
    // Playing: the process step advances the frame with the clock.
    a.clock.clock.now = 2.0;
    a.e.process();
    PlayState& ps = panelsOf(a.e).playPanel.state;
    ps.playing = 1;
    ps.segmentStartTime = 2.0;
    ps.segmentStartFrame = 15;
    a.clock.clock.now = 2.2;
    a.e.process();
    EXPECT_EQ(ps.currentFrame, 21);
    EXPECT_NEAR(a.mover->position.x, 21.0f, 1e-4f);
    ps.playing = 0;

    // Performing: the script's controllers own the pose, the frame counter stays.
    a.e.startPerformance();
    ASSERT_EQ(a.e.animationControllers.poseToFrame("mover", 0, 3, "px", 0.0f), 0);
    a.clock.clock.now = 3.0;
    a.e.process();
    EXPECT_NEAR(a.mover->position.x, 3.0f, 1e-4f);
    EXPECT_EQ(ps.currentFrame, 21);
    // A timeline programmed between frames starts at the frame before it
    // (the pass at 3 s), so an operation issued anew every frame moves on.
    ASSERT_EQ(a.e.animationControllers.poseToFrame("mover", 0, 30, "px", 1.0f), 0);
    a.clock.clock.now = 3.5;
    a.e.process();
    EXPECT_NEAR(a.mover->position.x, 16.5f, 1e-3f);
    a.clock.clock.now = 4.5;
    a.e.process();
    EXPECT_NEAR(a.mover->position.x, 30.0f, 1e-3f);
    // Stopping lets go of every controller; playback poses the current frame again.
    a.e.stopPerformance();
    EXPECT_FALSE(a.mover->controller.active());
    a.e.process();
    EXPECT_NEAR(a.mover->position.x, 21.0f, 1e-4f);
}

TEST(EngineAnimation, ScriptsReachTheAnimationBuiltins) {
    AnimatedEngine a;
    a.e.registerProviders();
    const int before = a.e.scriptManager.providerCount();
    a.e.registerProviders(); // only once
    EXPECT_EQ(a.e.scriptManager.providerCount(), before);
    char sig[FunctionProvider::kSignatureSize];
    ASSERT_EQ(a.e.scriptManager.querySignature("MorphToShape", sig), 0);
    EXPECT_STREQ(sig, "SSFSF");
    ASSERT_EQ(a.e.scriptManager.querySignature("setMatTexTranslateDelta", sig), 0);
    EXPECT_STREQ(sig, "SSFFF");
    ASSERT_EQ(a.e.scriptManager.querySignature("loadtvf", sig), 0);
    EXPECT_STREQ(sig, "S");
}

} // namespace
