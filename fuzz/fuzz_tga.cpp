// TGA decoding of arbitrary bytes, the way the logo resource and texture files
// are decoded.
#include <cstddef>
#include <cstdint>

#include "image/TgaReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* img = readTgaFromMemory(data, size);
    if (img) {
        // Touch every pixel so a size that disagrees with the buffer shows up.
        volatile unsigned sum = 0;
        for (long i = 0; i < img->byteSize(); ++i)
            sum = sum + img->pixels[i];
        delete img;
    }
    return 0;
}
