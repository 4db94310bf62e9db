#pragma once
// Writes uncompressed TGA files (type 2, 24 or 32 bits, lower-left origin) in
// the layout the TGA reader takes back: rows bottom first, channels R, G, B[, A].
#include <cstdint>
#include <string>
#include <vector>

// The file image of a picture of 3 or 4 channels; empty for a bad size or
// channel count.
std::vector<uint8_t> encodeTga(int width, int height, int channels, const uint8_t* bottomFirstPixels);
// Writes it to path; 0, or -1 when the picture is bad or the file cannot be written.
int writeTga(const std::string& path, int width, int height, int channels, const uint8_t* bottomFirstPixels);
