/*
 * Keeps one owned, zero-filled pixel buffer with its size and channel count, and reads or writes
 * single pixels in it by (x, y) at byte offset (x + y * width) * channels. allocate always
 * releases first, so a failed call leaves an empty image with zero sizes, and every pixel access
 * checks bounds against those fields.
 */
#include "image/Image.h"

#include <cstring>
#include <new>

Image::~Image() {
    release();
}

void Image::release() {
    delete[] buffer;
    buffer = nullptr;
    pixels = nullptr;
    width = height = channels = 0;
}

int Image::allocate(int w, int h, int ch) {
    release();
    // The 1 GiB limit is inclusive: 16384 x 16384 x 4 channels is exactly 1 << 30 bytes and is
    // accepted, while a fifth channel at that size is refused.
    if (!pictureSizeUsable(w, h) || ch <= 0) return -1;
    long long size = static_cast<long long>(w) * h * ch;
    // Pictures larger than 1 GiB are not something any reader here can produce
    // honestly; refusing them keeps hostile headers from exhausting memory.
    if (size > (1LL << 30)) return -1;
    uint8_t* p = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!p) return -1;
    std::memset(p, 0, static_cast<size_t>(size));
    buffer = pixels = p;
    width = w;
    height = h;
    channels = ch;
    return 0;
}

uint32_t Image::readPixel(int x, int y) const {
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = pixels + (static_cast<long>(x) + static_cast<long>(y) * width) * channels;
    // Channels go into successive bytes from the lowest, so a 1-channel grey value of 200 reads as
    // 200 and an RGB pixel reads with zero alpha.
    uint32_t v = 0;
    for (int c = 0; c < channels && c < 4; ++c)
        v |= static_cast<uint32_t>(p[c]) << (8 * c);
    return v;
}

void Image::writePixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // On a 4-channel image this overload leaves alpha as it was.
    if (!pixels || channels < 3 || x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = pixels + (static_cast<long>(x) + static_cast<long>(y) * width) * channels;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void Image::writePixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!pixels || channels < 4 || x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = pixels + (static_cast<long>(x) + static_cast<long>(y) * width) * channels;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}
