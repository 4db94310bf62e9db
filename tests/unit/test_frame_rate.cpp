#include <gtest/gtest.h>

#include "base/FrameRate.h"

TEST(FrameRate, ReadsWholeDecimalAndFractionalRates) {
    struct {
        const char* text;
        bool ok;
        int rate, scale;
    } cases[] = {
        {"30", true, 30, 1},
        {"1", true, 1, 1},
        {"1000", true, 1000, 1},
        {"29.97", true, 30000, 1001},
        {"29.970", true, 30000, 1001},
        {"23.976", true, 24000, 1001},
        {"59.94", true, 60000, 1001},
        {"119.88", true, 120000, 1001},
        {"30000/1001", true, 30000, 1001},
        {"60/2", true, 30, 1}, // reduced
        {"12.5", true, 25, 2}, // other decimals exactly
        {"25.0", true, 25, 1},
        {"29.9", true, 299, 10}, // too far from the television rate to be it
        {"0", false, 0, 0},
        {"1001", false, 0, 0},
        {"0.5", false, 0, 0},
        {"1000.001", false, 0, 0},
        {"30/0", false, 0, 0},
        {"/1001", false, 0, 0},
        {"30/", false, 0, 0},
        {"29.", false, 0, 0},
        {".5", false, 0, 0},
        {"29.9701", false, 0, 0}, // more places than a rate needs
        {"29.9.7", false, 0, 0},
        {"-30", false, 0, 0},
        {"+30", false, 0, 0},
        {"30 ", false, 0, 0},
        {"3e1", false, 0, 0},
        {"", false, 0, 0},
        {"99999999999", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FrameRate r(7, 3);
        EXPECT_EQ(FrameRate::parse(c.text, 1, 1000, &r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.rate, c.rate);
            EXPECT_EQ(r.scale, c.scale);
        } else {
            EXPECT_EQ(r, FrameRate(7, 3)); // untouched
        }
    }
    FrameRate r;
    EXPECT_FALSE(FrameRate::parse(nullptr, 1, 1000, &r));
}

TEST(FrameRate, FramesStartAtWholeFrameDurations) {
    const FrameRate whole(30);
    // The batch clock was (n) x (1/30) before rates could be fractions: the
    // same times to the last bit, so whole-rate runs are unchanged.
    for (int n : {0, 1, 7, 29, 30, 899})
        EXPECT_EQ(whole.timeOfFrame(n), n * (1.0 / 30)) << n;
    const FrameRate ntsc(30000, 1001);
    EXPECT_NEAR(ntsc.perSecond(), 29.97003, 1e-5);
    EXPECT_NEAR(ntsc.timeOfFrame(30000), 1001.0, 1e-9);
}
