#pragma once
#include <cstddef>
#include <cstdint>

#include "image/Image.h"

// JPEG files through libjpeg's 6b interface. A file the library cannot decode
// gives null: its fatal errors return here instead of ending the program, and
// its warnings are not printed. Colour files give 3 channels, greyscale 1; the
// first decoded scanline becomes the last row so the bottom row comes first.
class JpegReader : public ImageReader {
  public:
    Image* read(const char* fileName) override;
};

// The same decoding from a JPEG held in memory (used by the fuzzer and tests).
Image* readJpegFromMemory(const uint8_t* bytes, size_t size);
