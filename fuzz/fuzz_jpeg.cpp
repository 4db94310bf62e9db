// JPEG decoding of arbitrary bytes, the way texture and background pictures
// are decoded: a corrupt file must give null, never end the program.
#include <cstddef>
#include <cstdint>

#include "image/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* img = readJpegFromMemory(data, size);
    if (img) {
        // Touch every pixel so a size that disagrees with the buffer shows up.
        volatile unsigned sum = 0;
        for (long i = 0; i < img->byteSize(); ++i)
            sum = sum + img->pixels[i];
        delete img;
    }
    return 0;
}
