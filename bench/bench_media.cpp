// The per-frame step of the media clips with four 640 x 480 video clips
// playing: the range checks and the refresh of each clip's texture from its
// newest frame. Goal: under 4 ms per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "media/MediaManager.h"
#include "platform/MediaPlayer.h"
#include "platform/Window.h"

#include "BenchGlView.h"

namespace {
// A 640 x 480 clip of 20 seconds at 25 fps (MJPEG: decoding costs what a
// real clip costs), made once.
std::string clip() {
    static std::string path;
    if (!path.empty()) return path;
    const std::string p = "/tmp/tovrel_bench_media_640x480.avi";
    const std::string cmd =
        "gst-launch-1.0 -q videotestsrc num-buffers=500 pattern=smpte horizontal-speed=4 ! "
        "video/x-raw,width=640,height=480,framerate=25/1 ! videoconvert ! jpegenc ! "
        "avimux ! filesink location=" +
        p + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) path = p;
    return path;
}

// state.range(0): 1 uploads into GL textures, 0 only the table work and copies.
// state.range(1): milliseconds between steps: 17 is a 60 Hz display (a new
// frame every second or third step), 40 gives every clip a new frame each step.
void BM_MediaRefreshFourPlayingClips(benchmark::State& state) {
    const std::string path = clip();
    if (path.empty()) {
        state.SkipWithError("could not make the clip");
        return;
    }
    platform::useSilentAudio(true);
    auto engine = std::make_unique<Engine>();
    if (state.range(0)) {
        platform::WindowHandle view = benchGlView();
        if (!view) {
            state.SkipWithError("no GL view");
            return;
        }
        engine->renderer = &engine->rendererObject;
        engine->renderer->attach(view);
    }
    auto media = std::make_unique<MediaManager>();
    media->init(engine.get());
    for (int i = 0; i < 4; ++i) {
        const std::string name = "clip" + std::to_string(i);
        if (media->addVideo(name.c_str(), path.c_str(), 0.25f * i, 0, 0.25f, 0.25f, "loop") != 0) {
            state.SkipWithError("open failed");
            return;
        }
        media->play(name.c_str(), 1);
    }
    // The wait between steps is not counted.
    const auto interval = std::chrono::milliseconds(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(interval);
        state.ResumeTiming();
        media->process();
    }
    state.counters["clips"] = 4;
    media->closeAll();
}
BENCHMARK(BM_MediaRefreshFourPlayingClips)
    ->ArgNames({"gl", "ms"})
    ->Args({0, 40})
    ->Args({1, 17})
    ->Args({1, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);
} // namespace

BENCHMARK_MAIN();
