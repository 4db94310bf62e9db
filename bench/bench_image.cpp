// Still-image decoding speed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "image/TgaReader.h"

namespace {
std::vector<uint8_t> makeTga(int w, int h) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = static_cast<uint8_t>(w & 0xFF);
    b[13] = static_cast<uint8_t>(w >> 8);
    b[14] = static_cast<uint8_t>(h & 0xFF);
    b[15] = static_cast<uint8_t>(h >> 8);
    b[16] = 24;
    b.resize(18 + static_cast<size_t>(w) * h * 3);
    for (size_t i = 18; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 31);
    return b;
}

void BM_TgaFromMemory1024(benchmark::State& state) {
    std::vector<uint8_t> file = makeTga(1024, 1024);
    for (auto _ : state) {
        Image* img = readTgaFromMemory(file.data(), file.size());
        benchmark::DoNotOptimize(img);
        delete img;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_TgaFromMemory1024)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
