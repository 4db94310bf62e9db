// Batch rendering of the demo performance into a video: frames per second of
// the whole frame (process, draw at the video's size, read back, encode,
// write), headless on the machine's GL (llvmpipe here). The goal is at least
// 60 frames per second at 640 x 480 with Motion JPEG, twice real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "input/MicRecording.h"
#include "platform/Modal.h"
#include "platform/VideoWriter.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "tvf/DemoScene.h"

namespace {
platform::LRESULT plainProc(platform::WindowHandle w, unsigned m, platform::WPARAM a, platform::LPARAM b) {
    return platform::defWindowProc(w, m, a, b);
}

// withMic: a voice recording fed as the microphone, as `--mic` does: each
// buffer measured once it has passed, the mouth following it, and the
// recording mixed into the video's sound track.
void batchRender(benchmark::State& state, platform::VideoCodec codec, int width, int height,
                 bool withMic = false) {
    // The last argument 1 replaces any SDL_VIDEODRIVER already set, so the run stays on the
    // offscreen driver whatever the shell asked for.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Every modal request is answered with IDOK at once, and message boxes are first printed to
    // stderr, so no dialog waits for a click during the run.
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
    // An existing main window is reused; only when there is none is one created with the main
    // menu.
    if (!window) window = platform::createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
    const std::string dir = (std::filesystem::temp_directory_path() / "tovrel-bench-batch").string();
    std::filesystem::create_directories(dir);
    writeDemoScene(dir);
    // The show script loads the puppet written just above and poses it in OnPerform. On each MIC
    // volume change it sets the MouthOpen shape to 100 times the microphone's mouthopen value.
    std::ofstream(dir + "/show.pde")
        << "sub OnLoad\nloadtvf('" << dir << "/puppet.tvf');\nendsub\n"
        << "sub OnPerform\nposeToFrame('puppet', 0, 110, '', 0);\nendsub\n"
        << "onevent MIC 0 volchange\n"
        << "MorphToShape('head', 'MouthOpen', 100 * mic(0, 'mouthopen'), '', 0);\n"
        << "endonevent\n";
    // A minute of a tone whose loudness swells and falls twice a second.
    MicRecording recording;
    if (withMic) {
        std::ofstream raw(dir + "/voice.raw", std::ios::binary);
        // 60 * kSampleRate samples make one minute of sound.
        for (int i = 0; i < 60 * MicRecording::kSampleRate; ++i) {
            // The swell runs between 0 and 1 twice a second. For example, at i = kSampleRate / 8
            // the sine's argument is pi / 2, so swell is 1.
            const double swell = 0.5 + 0.5 * std::sin(i * 2.0 * 3.14159265 * 2.0 / MicRecording::kSampleRate);
            // At most 20000 * 1 * 1, which stays inside int16's range of 32767.
            const auto v =
                static_cast<int16_t>(20000.0 * swell * std::sin(i * 2.0 * 3.14159265 * 220.0 / 11025.0));
            // Each sample is written little-endian, low byte first. For example, 20000 (0x4E20) is
            // written as 20 4E.
            const char bytes[2] = {static_cast<char>(static_cast<uint16_t>(v) & 0xff),
                                   static_cast<char>(static_cast<uint16_t>(v) >> 8)};
            raw.write(bytes, 2);
        }
        // Closing flushes the file before the recording opens and reads it.
        raw.close();
        if (recording.open((dir + "/voice.raw").c_str()) != 0) state.SkipWithError("no recording");
    }
    // Engine time comes from this clock, which the loop advances by exactly 1/30 s per frame,
    // however long a frame takes to compute.
    ManualClock clock;
    clockSetManual(&clock);
    {
        // The engine lives in its own block, so it is destroyed before the manual clock is
        // detached below.
        Engine engine;
        engine.startUp(nullptr, window);
        engine.renderHeadless = 1;
        engine.loadScript((dir + "/show.pde").c_str());
        engine.startPerformance();
        engine.renderWidth = width;
        engine.renderHeight = height;
        // 1 << 30 frames is about 414 days at 30 fps, far beyond any timing run.
        engine.renderFrames = 1 << 30;
        const std::string out = dir + "/bench.avi";
        // snprintf cuts the path to fit the fixed buffer and always ends it with a terminator.
        std::snprintf(engine.renderFileName, sizeof engine.renderFileName, "%s", out.c_str());
        engine.aviWriter.askForCodec = false;
        engine.aviWriter.codec = codec;
        if (withMic) {
            engine.micInput.setFedInput(true);
            engine.micSource.enable(1);
            engine.renderVoiceFile = dir + "/voice.raw";
        }
        engine.startRender();
        if (!engine.aviWriter.open) state.SkipWithError("the video cannot be written");
        int64_t frame = 0;
        for (auto _ : state) {
            // Before each frame, the recording is fed up to the sample that belongs to this frame
            // at 30 fps, the same rate the clock steps at.
            if (withMic) recording.feedUpTo(engine.micInput, MicRecording::sampleAtFrame(frame, 30));
            engine.process();
            engine.render();
            clock.advance(1.0 / 30.0);
            ++frame;
        }
        // kIsRate divides the iteration count by the elapsed time; for example, 180 iterations in
        // 3 s report 60 fps.
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        engine.aviWriter.close();
        engine.rendering = 0;
        engine.shutDown();
    }
    clockSetManual(nullptr);
    platform::setModalResponder(nullptr);
    // The temporary folder goes away with the script, the puppet, the sound and the video.
    std::filesystem::remove_all(dir);
}

void BM_BatchDemo640x480Mjpeg(benchmark::State& state) {
    batchRender(state, platform::VideoCodec::Mjpeg, 640, 480);
}
void BM_BatchDemo640x480Raw(benchmark::State& state) {
    batchRender(state, platform::VideoCodec::Raw, 640, 480);
}
void BM_BatchDemo640x480MjpegWithMic(benchmark::State& state) {
    batchRender(state, platform::VideoCodec::Mjpeg, 640, 480, true);
}
// UseRealTime times by the wall clock, and MinTime keeps each case running at least three seconds.
BENCHMARK(BM_BatchDemo640x480Mjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BatchDemo640x480Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BatchDemo640x480MjpegWithMic)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
