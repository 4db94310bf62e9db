#include "engine/FrameTiming.h"

void FrameTiming::restart() {
    now = previous = 0.0;
    fpsFrames = 0;
    fpsWindowStart = 0.0;
    fps = 0.0f;
}

void FrameTiming::step(double t) {
    frameCount += 1;
    now = t;
    // The first frame has no previous one to measure from.
    frameDelta = previous == 0.0 ? 0.01 : now - previous;
    previous = now;
    // A clock set back (a render starts it again at 0) would measure the rate
    // over a negative time: the window starts again here.
    if (now < fpsWindowStart) {
        fpsWindowStart = now;
        fpsFrames = 0;
        fps = frameDelta > 0.0 ? static_cast<float>(1.0 / frameDelta) : 0.0f;
        return;
    }
    fpsFrames += 1;
    double elapsed = now - fpsWindowStart;
    if (elapsed == 0.0) elapsed = 1.0;
    fps = static_cast<float>(fpsFrames / elapsed);
    if (elapsed > fpsWindowLength) {
        fpsFrames = 0;
        fpsWindowStart = now;
    }
}
