#pragma once
// Encodes pixels as a JPEG file image in memory. The program itself reads
// JPEGs only; tests, fuzz seeds and benchmarks make their pictures with this.
#include <cstdint>
#include <vector>

struct JpegOptions {
    int quality = 75;
    bool progressive = false;
    int restartInterval = 0; // in MCU rows; 0 for none
};

// components is 1 (grey) or 3 (RGB); rows top first, as the file stores them.
// Empty when the pixel buffer is too small.
std::vector<uint8_t> writeJpegToMemory(int width, int height, int components,
                                       const std::vector<uint8_t>& pixels,
                                       const JpegOptions& options = JpegOptions());
