#pragma once
// A video's frame rate as a video file stores it: `rate` frames every `scale`
// seconds. Whole rates have scale 1; the television rates near 24, 30 and 60
// are 24000/1001, 30000/1001 and 60000/1001, and a file that says 29.97
// exactly would drift from every other such video by 3.6 frames an hour.
#include <cstdint>

struct FrameRate {
    int rate = 30;
    int scale = 1;

    // A whole number of frames per second converts by itself.
    FrameRate(int framesPerSecond = 30, int perScale = 1) : rate(framesPerSecond), scale(perScale) {}

    double perSecond() const { return static_cast<double>(rate) / scale; }
    double frameDuration() const { return static_cast<double>(scale) / rate; }
    // Seconds from frame 0 to the start of `frame`: whole frame durations,
    // so that a clock stepped frame by frame lands on the same times.
    double timeOfFrame(int64_t frame) const { return static_cast<double>(frame) * frameDuration(); }
    bool operator==(const FrameRate& o) const { return rate == o.rate && scale == o.scale; }

    // "30", "29.97", "12.5" or "30000/1001", from `low` to `high` frames per
    // second. A decimal within 0.01 of a television rate (N x 1000/1001 for
    // N = 24, 30, 48, 60, 120) is that rate; any other decimal, of up to three
    // places, is kept exactly (12.5 is 25/2). False, with `out` unchanged, for
    // anything else.
    static bool parse(const char* text, int low, int high, FrameRate* out);
};
