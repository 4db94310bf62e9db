#pragma once
#include <cstddef>
#include <cstdint>

#include "image/Image.h"

// Working memory the decoder may take beside the picture itself: enough for
// the whole-image buffers of a progressive 8192 x 8192 colour photograph.
constexpr long kJpegWorkingMemory = 512L << 20;

// JPEG files through libjpeg's 6b interface. A file the library cannot decode
// gives null: its fatal errors return here instead of ending the program, and
// its warnings are not printed. Colour files give 3 channels, greyscale 1;
// CMYK and YCCK files are turned into RGB. The first decoded scanline becomes
// the last row so the bottom row comes first. A picture larger than a texture
// can be, a file far too short for the size its header claims (less than one
// bit for each 8 x 8 block), an arithmetic-coded file, and a picture that
// needs more working memory than kJpegWorkingMemory give null before their
// pixels are decoded.
class JpegReader : public ImageReader {
  public:
    Image* read(const char* fileName) override;
};

// The same decoding from a JPEG held in memory (used by the fuzzer and tests).
Image* readJpegFromMemory(const uint8_t* bytes, size_t size);
