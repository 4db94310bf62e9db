#pragma once
#include <cstddef>
#include <cstdint>

#include "image/Image.h"

// Uncompressed true-colour TGA (image type 2, 24 or 32 bits). Rows stay in file
// order (the origin bits are not looked at), so the usual lower-left origin gives
// the bottom row first; B and R are swapped into R, G, B[, A].
// A file shorter than its header says is refused: no image rather than a
// picture with undefined rows.
class TgaReader : public ImageReader {
  public:
    Image* read(const char* fileName) override;
};

// The same decoding from a TGA file image held in memory (the logo resource).
Image* readTgaFromMemory(const uint8_t* bytes, size_t size);
