#pragma once
// Encodes pixels as a JPEG file image in memory. The program itself reads
// JPEGs only; tests, fuzz seeds and benchmarks make their pictures with this.
#include <cstdint>
#include <vector>

struct JpegOptions {
    int quality = 75;
    bool progressive = false;
    int restartInterval = 0; // in MCU rows; 0 for none
    bool ycck = false;       // four components stored as YCCK instead of CMYK
    bool arithmetic = false; // arithmetic instead of Huffman coding
};

// components is 1 (grey), 3 (RGB) or 4 (CMYK inks as given, with the Adobe
// marker libjpeg writes for them); rows top first, as the file stores them.
// Empty when the pixel buffer is too small.
std::vector<uint8_t> writeJpegToMemory(int width, int height, int components,
                                       const std::vector<uint8_t>& pixels,
                                       const JpegOptions& options = JpegOptions());

// Rewrites the size a JPEG file image's frame header claims (its pixels stay
// as they are): how hostile files that claim huge pictures are made. False
// when the file has no frame header.
bool setJpegFrameSize(std::vector<uint8_t>& file, int width, int height);
