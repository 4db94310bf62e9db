/*
 * Checks how the engine handles keys, timing and renderer helpers. The key table marks a pressed
 * code and clears it on release, and ignores codes outside the table. Control characters step the
 * texture filter, toggle diagnostics and open the recorder panel. Each process pass takes its
 * frame delta from the manual clock.
 */
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/RecorderPanel.h"
#include "panels/PanelSet.h"

TEST(EngineKeys, HeldKeyIsOnePressAndReleaseNeedsAPress) {
    Engine e;
    e.handleKey(1, 65, 0);
    EXPECT_EQ(e.keyDown[65], 1);
    e.handleKey(1, 65, 0x40000001); // auto-repeat
    e.handleKey(2, 65, 0);
    EXPECT_EQ(e.keyDown[65], 0);
    e.handleKey(2, 65, 0); // release without press: ignored
    EXPECT_EQ(e.keyDown[65], 0);
    e.handleKey(1, 400, 0); // outside the table: ignored, no write
    e.handleKey(1, -1, 0);
}

TEST(EngineKeys, CtrlTStepsTheTextureFilterAndCtrlDTogglesDiagnostics) {
    Engine e;
    e.renderer = &e.rendererObject;
    ASSERT_EQ(e.renderer->textureFilter, 1);
    // The filter starts at 1, and each Ctrl+T (character 20) steps it 1→2→0→1→2, going back to 0
    // after 2.
    const int expected[] = {2, 0, 1, 2};
    for (int want : expected) {
        e.handleKey(0, 20, 0);
        EXPECT_EQ(e.renderer->textureFilter, want);
    }
    e.handleKey(0, 4, 0);
    EXPECT_EQ(e.diagnosticMode, 1);
    // In diagnostic mode Ctrl+T also switches the statistics lines.
    e.handleKey(0, 20, 0);
    EXPECT_EQ(e.statisticsLines, 0);
    EXPECT_EQ(e.renderer->textureFilter, 0);
    e.handleKey(0, 4, 0);
    EXPECT_EQ(e.diagnosticMode, 0);
}

TEST(EngineFrames, ProcessReadsTheClockAndRenderNeedsARenderer) {
    ManualClock clock;
    clockSetManual(&clock);
    clockStart();
    Engine e;
    EXPECT_EQ(e.render(), -1); // no renderer yet
    clock.advance(1.0);
    e.process();
    // The first pass reports 0.01 s instead of the whole second since the clock started. Later
    // passes report the real difference, here 0.25 s, and now adds up to 1.25.
    EXPECT_DOUBLE_EQ(e.timing.frameDelta, 0.01);
    clock.advance(0.25);
    e.process();
    EXPECT_DOUBLE_EQ(e.timing.frameDelta, 0.25);
    EXPECT_DOUBLE_EQ(e.timing.now, 1.25);
    EXPECT_EQ(e.timing.frameCount, 2);
    clockSetManual(nullptr);
}

TEST(EngineRenderer, ClearColourTakesBothRanges) {
    Renderer r;
    // Values above 1 count as 0–255 and are divided by 255, with 300 kept as 300/255. Values from
    // 0 to 1 stay as fractions, a negative value becomes 0, and alpha stays 1.
    r.setClearColour(128, 0, 300);
    EXPECT_FLOAT_EQ(r.clearColour[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.clearColour[1], 0.0f);
    EXPECT_FLOAT_EQ(r.clearColour[2], 300.0f / 255.0f);
    r.setClearColour(-1, 0.5f, 1);
    EXPECT_FLOAT_EQ(r.clearColour[0], 0.0f);
    EXPECT_FLOAT_EQ(r.clearColour[1], 0.5f);
    EXPECT_FLOAT_EQ(r.clearColour[2], 1.0f);
    EXPECT_FLOAT_EQ(r.clearColour[3], 1.0f);
    EXPECT_EQ(r.createTexture(nullptr, nullptr), -1);
    EXPECT_STREQ(glErrorName(0), "GL_NO_ERROR");
    EXPECT_STREQ(glErrorName(1285), "GL_OUT_OF_MEMORY");
    EXPECT_STREQ(glErrorName(99), "UNKNOWN ERRCODE");
}

TEST(EngineKeys, CtrlROpensTheRecordPanel) {
    Engine e;
    EXPECT_FALSE(panelsOf(e).recorderPanel);
    e.handleKey(0, 18, 0);
    ASSERT_TRUE(panelsOf(e).recorderPanel);
    EXPECT_NE(panelsOf(e).recorderPanel->window, nullptr);
    e.shutDown();
}
