// The voice's latency: from the first sample of a sound to the first frame
// whose mouth weight changes, through the real Engine (the microphone's
// buffer, the "volchange" handler setting the mouth, the controller pass).
// Two ways of hearing: batch (a recording fed as each 512-sample buffer
// passes, as `tovrel --batch --mic` does) and live (a device that fills the
// one queued buffer and is handed it again at the next frame, dropping what
// it hears meanwhile). Each run places the sound's start at many phases
// against the buffers and the frames; the counters give the mean and the
// worst latency in milliseconds. Goal: at most one buffer plus one frame
// (46.4 + 16.7 = about 63 ms at 60 frames per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "input/MicInput.h"
#include "platform/Modal.h"
#include "scene/GeomObj.h"
#include "tvf/DemoScene.h"

namespace {

constexpr int kRate = MicInput::kSampleRate;
constexpr int kBuffer = MicInput::kSamples;

struct LatencyRig {
    ManualClock clock;
    Engine engine;
    std::string dir;
    MorphChannel* mouth = nullptr;
    bool ready = false;

    LatencyRig() {
        platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
        clockSetManual(&clock);
        dir = (std::filesystem::temp_directory_path() / "tovrel-bench-voice").string();
        std::filesystem::create_directories(dir);
        writeDemoScene(dir);
        std::ofstream(dir + "/voice.pde")
            << "sub OnLoad\nloadtvf('" << dir << "/puppet.tvf');\nendsub\n"
            << "onevent MIC 0 volchange\n"
            << "MorphToShape('head', 'MouthOpen', 100 * mic(0, 'mouthopen'), '', 0);\n"
            << "endonevent\n";
        engine.startUp(nullptr, nullptr);
        engine.micInput.setFedInput(true);
        engine.micSource.enable(1);
        if (engine.loadScript((dir + "/voice.pde").c_str()) != 0) return;
        SceneObject* head = engine.sceneSet->findObject(&engine.sceneSet->root, "head");
        if (!head || head->typeCode() != kTypeGeom) return;
        mouth = static_cast<GeomObj*>(head)->findMorphChannel("MouthOpen");
        ready = mouth != nullptr;
    }
    ~LatencyRig() {
        engine.shutDown();
        clockSetManual(nullptr);
        platform::setModalResponder(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Silence, then a loud tone from sample `onset` on; frames at `fps`
    // starting `phase` seconds in. Returns the seconds from the onset to the
    // first frame whose mouth weight is above 0, or -1.
    double run(int64_t onset, double phase, int fps, bool live) {
        engine.stopPerformance();
        engine.micSource.current = 0.0f;
        engine.startPerformance();
        mouth->weight = 0.0f;
        auto sample = [&](int64_t i) -> int16_t { return i >= onset ? (i % 2 ? 20000 : -20000) : 0; };
        int16_t buffer[kBuffer];
        int64_t nextEnd = kBuffer; // batch: the next buffer's end
        int64_t queuedAt = 0;      // live: where the queued buffer starts filling
        for (int frame = 0; frame < 4 * fps; ++frame) {
            const double t = phase + static_cast<double>(frame) / fps;
            const int64_t now = static_cast<int64_t>(t * kRate);
            clock.now = t;
            if (!live) {
                while (nextEnd <= now) {
                    for (int i = 0; i < kBuffer; ++i)
                        buffer[i] = sample(nextEnd - kBuffer + i);
                    engine.micInput.feed(buffer, kBuffer);
                    nextEnd += kBuffer;
                }
            } else if (queuedAt + kBuffer <= now) {
                // The device filled the queued buffer and waited; it is
                // measured now and queued again from this moment on.
                for (int i = 0; i < kBuffer; ++i)
                    buffer[i] = sample(queuedAt + i);
                engine.micInput.feed(buffer, kBuffer);
                queuedAt = now;
            }
            engine.process();
            if (mouth->weight > 0.0f) return t - static_cast<double>(onset) / kRate;
        }
        return -1.0;
    }
};

void voiceLatency(benchmark::State& state, bool live) {
    const int fps = static_cast<int>(state.range(0));
    static LatencyRig* rig = nullptr;
    if (!rig) rig = new LatencyRig;
    if (!rig->ready) {
        state.SkipWithError("the demo scene or its performance did not load");
        return;
    }
    double sum = 0.0, worst = 0.0;
    int64_t runs = 0;
    int step = 0;
    for (auto _ : state) {
        // Onsets spread over a buffer and frames spread over a frame, in a
        // fixed order so every run measures the same cases.
        const int64_t onset = kRate / 2 + (step * 37) % kBuffer;
        const double phase = ((step * 13) % 17) / 17.0 / fps;
        ++step;
        const double latency = rig->run(onset, phase, fps, live);
        if (latency < 0.0) {
            state.SkipWithError("the mouth never moved");
            return;
        }
        sum += latency;
        if (latency > worst) worst = latency;
        ++runs;
    }
    state.counters["mean_ms"] = runs ? 1000.0 * sum / static_cast<double>(runs) : 0.0;
    state.counters["worst_ms"] = 1000.0 * worst;
    state.counters["goal_ms"] = 1000.0 * (static_cast<double>(kBuffer) / kRate + 1.0 / fps);
}

void BM_VoiceLatencyBatch(benchmark::State& state) {
    voiceLatency(state, false);
}
void BM_VoiceLatencyLive(benchmark::State& state) {
    voiceLatency(state, true);
}
BENCHMARK(BM_VoiceLatencyBatch)->Arg(30)->Arg(60)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceLatencyLive)->Arg(30)->Arg(60)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
