#pragma once

// Frame clock of the Engine, all times in seconds from the Clock.
struct FrameTiming {
    double now = 0.0;
    double frameDelta = 0.0;
    double previous = 0.0; // 0 before the first frame
    int frameCount = 0;
    int fpsFrames = 0;
    float fps = 0.0f;
    double fpsWindowStart = 0.0;
    double fpsWindowLength = 0.0; // with 0 the fps is that of the last frame

    // One frame's step at time t: counters, delta and fps.
    void step(double t);
    // The clock starts again at 0 (a render): the next frame is a first one
    // and the frame rate is measured afresh.
    void restart();
};
