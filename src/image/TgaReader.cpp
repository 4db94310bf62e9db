#include "image/TgaReader.h"

#include <cstdio>
#include <vector>

namespace {
constexpr size_t kHeaderSize = 18;

struct TgaHeader {
    int idLength = 0;
    int imageType = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
};

TgaHeader parseHeader(const uint8_t* h) {
    TgaHeader t;
    t.idLength = h[0];
    t.imageType = h[2];
    t.width = h[12] | (h[13] << 8);
    t.height = h[14] | (h[15] << 8);
    t.depth = h[16];
    return t;
}

// Checks the header and allocates the image; null when the format is not one we read.
Image* startImage(const TgaHeader& t) {
    if (t.imageType != 2) return nullptr;
    if (t.depth != 24 && t.depth != 32) return nullptr;
    Image* img = new Image();
    if (img->allocate(t.width, t.height, t.depth == 32 ? 4 : 3) != 0) {
        delete img;
        return nullptr;
    }
    img->kind = 0;
    return img;
}

void swapRedBlue(Image* img) {
    long count = static_cast<long>(img->width) * img->height;
    uint8_t* p = img->pixels;
    for (long i = 0; i < count; ++i, p += img->channels) {
        uint8_t b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
}
} // namespace

Image* readTgaFromMemory(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kHeaderSize) return nullptr;
    TgaHeader t = parseHeader(bytes);
    Image* img = startImage(t);
    if (!img) return nullptr;
    size_t offset = kHeaderSize + static_cast<size_t>(t.idLength);
    size_t need = static_cast<size_t>(img->byteSize());
    if (offset > size || size - offset < need) {
        delete img;
        return nullptr;
    }
    for (size_t i = 0; i < need; ++i) img->pixels[i] = bytes[offset + i];
    swapRedBlue(img);
    return img;
}

Image* TgaReader::read(const char* fileName) {
    if (!fileName) return nullptr;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return nullptr;
    uint8_t header[kHeaderSize];
    Image* img = nullptr;
    if (std::fread(header, 1, kHeaderSize, f) == kHeaderSize) {
        TgaHeader t = parseHeader(header);
        img = startImage(t);
        if (img) {
            size_t need = static_cast<size_t>(img->byteSize());
            bool ok = std::fseek(f, static_cast<long>(kHeaderSize + t.idLength), SEEK_SET) == 0 &&
                      std::fread(img->pixels, 1, need, f) == need;
            if (ok) {
                swapRedBlue(img);
            } else {
                delete img;
                img = nullptr;
            }
        }
    }
    std::fclose(f);
    return img;
}
