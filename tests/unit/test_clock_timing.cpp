#include <gtest/gtest.h>

#include "base/Clock.h"
#include "engine/FrameTiming.h"

namespace {
uint32_t gTicks = 0;
uint32_t fakeTicks() {
    return gTicks;
}

struct FakeTicks {
    FakeTicks() { clockSetTickFunction(fakeTicks); }
    ~FakeTicks() { clockSetTickFunction(nullptr); }
};
} // namespace

TEST(Clock, ElapsedTimeSurvivesTheTickCounterWrap) {
    FakeTicks fake;
    gTicks = 0xFFFFFF00u; // 256 ms before the wrap
    clockStart();
    gTicks = 0x00000100u; // 256 ms after it
    EXPECT_DOUBLE_EQ(clockSeconds(), 0.512);
    gTicks = 0xFFFFFF00u + 1500u;
    EXPECT_DOUBLE_EQ(clockSeconds(), 1.5);
}

TEST(Clock, ManualClockDrivesTheSeconds) {
    ManualClock manual;
    clockSetManual(&manual);
    clockStart();
    EXPECT_DOUBLE_EQ(clockSeconds(), 0.0);
    manual.advance(1.0 / 30.0);
    EXPECT_DOUBLE_EQ(clockSeconds(), 1.0 / 30.0);
    // A clock started later measures from its start.
    manual.now = 100.0;
    clockStart();
    manual.advance(0.5);
    EXPECT_NEAR(clockSeconds(), 0.5, 1e-12);
    clockSetManual(nullptr);
}

TEST(FrameTiming, FirstFrameAfterAZeroClockUsesAFixedDelta) {
    FrameTiming t; // start-up read the clock as 0: previous is 0
    t.step(0.0);
    EXPECT_DOUBLE_EQ(t.frameDelta, 0.01);
    EXPECT_EQ(t.frameCount, 1);
    // previous is still 0 after a frame at clock 0, so the next frame also
    // takes the fixed delta; from then on deltas are measured.
    t.step(0.05);
    EXPECT_DOUBLE_EQ(t.frameDelta, 0.01);
    t.step(0.08);
    EXPECT_NEAR(t.frameDelta, 0.03, 1e-12);
    EXPECT_DOUBLE_EQ(t.previous, 0.08);
}

TEST(FrameTiming, TwoFramesInOneTickReadTheFrameCountAsFps) {
    FrameTiming t;
    t.previous = t.now = t.fpsWindowStart = 2.0;
    // Same clock reading as the window start: elapsed 0 counts as 1 second.
    t.step(2.0);
    EXPECT_FLOAT_EQ(t.fps, 1.0f);
    EXPECT_DOUBLE_EQ(t.frameDelta, 0.0);
    // The window length is 0, so each frame starts a new window: fps of the last frame.
    t.step(2.02);
    EXPECT_NEAR(t.fps, 50.0f, 1e-3);
    EXPECT_EQ(t.fpsFrames, 0);
}

TEST(FrameTiming, LongerWindowAveragesFrames) {
    FrameTiming t;
    t.fpsWindowLength = 1.0;
    t.previous = t.now = t.fpsWindowStart = 10.0;
    for (int i = 1; i <= 10; ++i)
        t.step(10.0 + 0.1 * i);
    // After ten frames over 1.0 s (not yet more than the window) the count keeps running.
    EXPECT_NEAR(t.fps, 10.0f, 1e-3);
    t.step(11.1);
    EXPECT_EQ(t.fpsFrames, 0);
    EXPECT_NEAR(t.fps, 11.0f / 1.1f, 1e-3);
}

TEST(FrameTiming, AClockSetBackMeasuresTheRateAfresh) {
    // A render starts the clock again at 0 in the middle of a session: the
    // frame rate of the frames after it is positive and near their own rate.
    struct Case {
        const char* what;
        double windowLength;
        bool restarted; // the Engine's render start restarts the timing
    };
    const Case cases[] = {{"one-frame window", 0.0, false},
                          {"one-second window", 1.0, false},
                          {"restarted, one-second window", 1.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameTiming t;
        t.fpsWindowLength = c.windowLength;
        for (int i = 1; i <= 30; ++i)
            t.step(120.0 + i / 30.0);
        if (c.restarted) t.restart();
        t.now = t.previous = 0.0;
        for (int i = 1; i <= 10; ++i) {
            t.step(i / 30.0);
            EXPECT_GT(t.fps, 0.0f) << "frame " << i;
        }
        EXPECT_NEAR(t.fps, 30.0f, 3.0f);
    }
}
