#include "engine/FrameTiming.h"

void FrameTiming::step(double t) {
    frameCount += 1;
    now = t;
    // The first frame has no previous one to measure from.
    frameDelta = previous == 0.0 ? 0.01 : now - previous;
    previous = now;
    fpsFrames += 1;
    double elapsed = now - fpsWindowStart;
    if (elapsed == 0.0) elapsed = 1.0;
    fps = static_cast<float>(fpsFrames / elapsed);
    if (elapsed > fpsWindowLength) {
        fpsFrames = 0;
        fpsWindowStart = now;
    }
}
