// The texture library's per-frame step with 50 moving textures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "media/TextureLibrary.h"
#include "platform/Window.h"

#include "BenchGlView.h"

namespace {
constexpr int kTextures = 50;

// Test clips: 64 x 64 (a power of two: uploaded in place) at 25 fps.
std::string clip(const char* codec) {
    // Each call re-encodes into the same /tmp path for its codec, overwriting the previous clip,
    // and the file is left in place after the run.
    std::string path = std::string("/tmp/tovrel_bench_") + codec + ".avi";
    // Only the name "raw" selects uncompressed BGR frames; any other codec name gets JPEG
    // encoding.
    std::string enc = std::string(codec) == "raw" ? "video/x-raw,format=BGR" : "jpegenc";
    std::string cmd = "gst-launch-1.0 -q videotestsrc num-buffers=50 pattern=smpte horizontal-speed=2 ! "
                      "video/x-raw,width=64,height=64,framerate=25/1 ! videoconvert ! " +
                      enc + " ! avimux ! filesink location=" + path + " > /dev/null 2>&1";
    // A nonzero exit status, including a missing gst-launch-1.0, returns an empty path, which the
    // caller treats as a skip.
    if (std::system(cmd.c_str()) != 0) return std::string();
    return path;
}

// state.range(0): 0 paused (no new frames), 1 playing (every texture shows a
// new frame each step). state.range(1): 0 raw AVI, 1 MJPEG AVI. state.range(2): upload with GL.
void BM_TextureStep50Moving(benchmark::State& state) {
    const bool playing = state.range(0) != 0;
    const std::string path = clip(state.range(1) ? "mjpeg" : "raw");
    if (path.empty()) {
        state.SkipWithError("could not make the clip");
        return;
    }
    auto engine = std::make_unique<Engine>();
    // With GL on, the engine's renderer pointer is set to its own renderer object before attaching
    // the view; without GL the renderer is left untouched.
    if (state.range(2)) {
        platform::WindowHandle view = benchGlView();
        if (!view) {
            state.SkipWithError("no GL view");
            return;
        }
        engine->renderer = &engine->rendererObject;
        engine->renderer->attach(view);
    }
    ManualClock clock;
    // The manual clock is installed before the first timing step so clockSeconds() reads it; every
    // later exit path must reset it to nullptr.
    clockSetManual(&clock);
    engine->timing.step(clockSeconds());
    auto lib = std::make_unique<TextureLibrary>();
    lib->init(engine.get());
    for (int i = 0; i < kTextures; ++i) {
        int index = lib->load(path.c_str(), state.range(2) ? "ut" : "u");
        if (index <= 0) {
            state.SkipWithError("load failed");
            clockSetManual(nullptr);
            return;
        }
        // Frames 0 to 49 match the 50 buffers the clip is made with, and starting at i % 50 gives
        // each of the 50 textures a different first frame.
        lib->setRange(index, 0, 49, i % 50, "loop", 1.0f);
        if (playing) lib->play(index, 1);
    }
    for (auto _ : state) {
        // 0.04 s is one frame at 25 fps, so while playing every texture moves on exactly one frame
        // per step.
        clock.advance(0.04);
        engine->timing.step(clockSeconds());
        lib->process();
    }
    state.counters["textures"] = kTextures;
    lib->freeAll();
    lib.reset();
    clockSetManual(nullptr);
}
BENCHMARK(BM_TextureStep50Moving)
    ->ArgNames({"playing", "mjpeg", "gl"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
