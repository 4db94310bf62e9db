// One microphone buffer's work as each frame does it: the peak level, the
// "MIC" source's level tracking (a 30-buffer filter), the voice analysis of
// 512 samples and the vowel recognizer. Goal: 0.1 ms or less on one core for
// the level and analysis, and under 0.2 ms for the vowel recognition alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "input/MicInput.h"
#include "input/MicSource.h"

namespace {

void BM_MicrophoneBuffer(benchmark::State& state) {
    static MicInput mic;
    static MicSource source;
    mic.analyzer.setUp();
    mic.source = &source;
    source.setFilterLength(30);
    // A voiced sound: a 140 Hz fundamental with formant-like overtones.
    static int16_t buffers[8][MicInput::kSamples];
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < MicInput::kSamples; ++i) {
            const double t = (b * MicInput::kSamples + i) / 11025.0;
            const double v = 0.4 * std::sin(2 * M_PI * 140 * t) + 0.2 * std::sin(2 * M_PI * 700 * t) +
                             0.1 * std::sin(2 * M_PI * 1200 * t) + 0.05 * std::sin(2 * M_PI * 2500 * t);
            buffers[b][i] = static_cast<int16_t>(std::lround(v * 32767.0 * (0.3 + 0.1 * b)));
        }
    int b = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mic.processBuffer(buffers[b], MicInput::kSamples));
        benchmark::DoNotOptimize(mic.analyzer.value("Oo"));
        b = (b + 1) & 7;
    }
}
BENCHMARK(BM_MicrophoneBuffer)->Unit(benchmark::kMicrosecond);

// The vowel recognizer on its own, with the shipped model: transform, mel
// cepstrum, network and smoothing of one buffer.
void BM_VowelRecognition(benchmark::State& state) {
    static MicInput mic;
    if (mic.loadVowelModel() != 0) {
        state.SkipWithError("the vowel model is not in the data directory");
        return;
    }
    // A voiced "a"-like sound: a 120 Hz pulse train shaped by formants near
    // 700, 1200 and 2600 Hz, at several levels.
    static int16_t buffers[8][MicInput::kSamples];
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < MicInput::kSamples; ++i) {
            const double t = (b * MicInput::kSamples + i) / 11025.0;
            double v = 0.0;
            for (int h = 1; h * 120 < 4000; ++h) {
                const double f = h * 120.0;
                const double gain = 1.0 / (1.0 + std::pow((f - 700) / 150, 2)) +
                                    0.6 / (1.0 + std::pow((f - 1200) / 150, 2)) +
                                    0.2 / (1.0 + std::pow((f - 2600) / 200, 2));
                v += gain * std::sin(2 * M_PI * f * t);
            }
            buffers[b][i] = static_cast<int16_t>(std::lround(v * 8000.0 * (0.3 + 0.1 * b)));
        }
    int b = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mic.vowels.analyze(buffers[b], MicInput::kSamples, 1.0f));
        benchmark::DoNotOptimize(mic.vowels.vowel());
        b = (b + 1) & 7;
    }
}
BENCHMARK(BM_VowelRecognition)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
