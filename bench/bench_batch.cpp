// Batch rendering of the demo performance into a video: frames per second of
// the whole frame (process, draw at the video's size, read back, encode,
// write), headless on the machine's GL (llvmpipe here). The goal is at least
// 60 frames per second at 640 x 480 with Motion JPEG, twice real time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "platform/VideoWriter.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "tvf/DemoScene.h"

namespace {
platform::LRESULT plainProc(platform::WindowHandle w, unsigned m, platform::WPARAM a, platform::LPARAM b) {
    return platform::defWindowProc(w, m, a, b);
}

void batchRender(benchmark::State& state, platform::VideoCodec codec, int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::setModalResponder([](const platform::ModalRequest& r) {
        if (r.kind == platform::ModalKind::MessageBox) std::fprintf(stderr, "%s\n", r.text.c_str());
        return platform::IDOK;
    });
    registerDialogTemplates();
    if (platform::initVideo() != 0) {
        state.SkipWithError("no GL");
        return;
    }
    platform::setVsync(false);
    platform::WindowHandle window = platform::mainWindow();
    if (!window) window = platform::createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
    const std::string dir = (std::filesystem::temp_directory_path() / "tovrel-bench-batch").string();
    std::filesystem::create_directories(dir);
    writeDemoScene(dir);
    std::ofstream(dir + "/show.pde") << "sub OnLoad\nloadtvf('" << dir << "/puppet.tvf');\nendsub\n"
                                     << "sub OnPerform\nposeToFrame('puppet', 0, 110, '', 0);\nendsub\n";
    ManualClock clock;
    clockSetManual(&clock);
    {
        Engine engine;
        engine.startUp(nullptr, window);
        engine.renderHeadless = 1;
        engine.loadScript((dir + "/show.pde").c_str());
        engine.startPerformance();
        engine.renderWidth = width;
        engine.renderHeight = height;
        engine.renderFrames = 1 << 30;
        const std::string out = dir + "/bench.avi";
        std::snprintf(engine.renderFileName, sizeof engine.renderFileName, "%s", out.c_str());
        engine.aviWriter.askForCodec = false;
        engine.aviWriter.codec = codec;
        engine.startRender();
        if (!engine.aviWriter.open) state.SkipWithError("the video cannot be written");
        for (auto _ : state) {
            engine.process();
            engine.render();
            clock.advance(1.0 / 30.0);
        }
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        engine.aviWriter.close();
        engine.rendering = 0;
        engine.shutDown();
    }
    clockSetManual(nullptr);
    platform::setModalResponder(nullptr);
    std::filesystem::remove_all(dir);
}

void BM_BatchDemo640x480Mjpeg(benchmark::State& state) {
    batchRender(state, platform::VideoCodec::Mjpeg, 640, 480);
}
void BM_BatchDemo640x480Raw(benchmark::State& state) {
    batchRender(state, platform::VideoCodec::Raw, 640, 480);
}
BENCHMARK(BM_BatchDemo640x480Mjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BatchDemo640x480Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
