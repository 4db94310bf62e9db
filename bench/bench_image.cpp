// Still-image decoding speed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/JpegWriter.h"

#include "image/JpegReader.h"
#include "image/TgaReader.h"

namespace {
// This is the 18-byte TGA header. Byte 2 set to 2 means uncompressed true-colour, bytes 12 to 15
// hold the width and height low byte first (1024 is written 00 04), and byte 16 is 24 bits per
// pixel.
std::vector<uint8_t> makeTga(int w, int h) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = static_cast<uint8_t>(w & 0xFF);
    b[13] = static_cast<uint8_t>(w >> 8);
    b[14] = static_cast<uint8_t>(h & 0xFF);
    b[15] = static_cast<uint8_t>(h >> 8);
    b[16] = 24;
    b.resize(18 + static_cast<size_t>(w) * h * 3);
    for (size_t i = 18; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 31);
    return b;
}

void BM_TgaFromMemory1024(benchmark::State& state) {
    std::vector<uint8_t> file = makeTga(1024, 1024);
    for (auto _ : state) {
        Image* img = readTgaFromMemory(file.data(), file.size());
        benchmark::DoNotOptimize(img);
        delete img;
    }
    // Counts the whole file, header included: 18 + 3 145 728 bytes per read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_TgaFromMemory1024)->Unit(benchmark::kMillisecond);

// A photo-like 1024 x 1024 colour JPEG (smooth gradients with some detail).
std::vector<uint8_t> makeJpeg(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // x / 4 reaches 255 at x = 1023, so at this width the gradients stay within a byte.
            p[0] = static_cast<uint8_t>(x / 4);
            p[1] = static_cast<uint8_t>(y / 4);
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
    JpegOptions options;
    options.quality = 90;
    return writeJpegToMemory(w, h, 3, rgb, options);
}

void BM_JpegFromMemory1024(benchmark::State& state) {
    std::vector<uint8_t> file = makeJpeg(1024, 1024);
    for (auto _ : state) {
        Image* img = readJpegFromMemory(file.data(), file.size());
        if (!img) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img);
        delete img;
    }
    // Counts the decoded RGB bytes, 3 145 728 per image, rather than the size of the compressed
    // file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 3);
}
BENCHMARK(BM_JpegFromMemory1024)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
