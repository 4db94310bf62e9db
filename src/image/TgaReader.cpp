/*
 * Decodes uncompressed true-colour TGA images, from a file or from memory, into an Image. Both
 * paths parse the 18-byte header with parseHeader and count the bytes after the header and ID
 * field. startImage refuses unsupported types and data too short for the claimed picture before
 * anything is allocated. The pixel bytes are then copied in file order, and the first and third
 * channel of every pixel are swapped.
 */
#include "image/TgaReader.h"

#include <cstdio>
#include <vector>

#include "base/FileNames.h"

namespace {
// The fixed TGA header length; the ID field and then the pixels follow it.
constexpr size_t kHeaderSize = 18;

struct TgaHeader {
    int idLength = 0;
    int imageType = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
};

// Width and height are little-endian 16-bit values, so bytes 0x80, 0x02 give 640. No other header
// fields are read.
TgaHeader parseHeader(const uint8_t* h) {
    TgaHeader t;
    t.idLength = h[0];
    t.imageType = h[2];
    t.width = h[12] | (h[13] << 8);
    t.height = h[14] | (h[15] << 8);
    t.depth = h[16];
    return t;
}

// Checks the header and allocates the image; null when the format is not one
// we read or when fewer than the pixels it claims are available (checked
// before allocating, so a hostile header cannot make us reserve memory).
Image* startImage(const TgaHeader& t, size_t available) {
    if (t.imageType != 2) return nullptr;
    if (t.depth != 24 && t.depth != 32) return nullptr;
    if (!pictureSizeUsable(t.width, t.height)) return nullptr;
    // The pixel bytes the header claims: 640 × 480 at 24 bits is 921600.
    size_t need = static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * (t.depth / 8);
    if (need > available) return nullptr;
    Image* img = new Image();
    if (img->allocate(t.width, t.height, t.depth == 32 ? 4 : 3) != 0) {
        delete img;
        return nullptr;
    }
    img->kind = 0;
    return img;
}

// Turns the stored B, G, R[, A] order into R, G, B[, A] in place, stepping by the channel count so
// alpha stays where it is.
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
    // The pixels start after the header and the ID field, which can be up to 255 bytes long; a
    // buffer that ends inside the ID field is refused.
    size_t offset = kHeaderSize + static_cast<size_t>(t.idLength);
    if (offset > size) return nullptr;
    Image* img = startImage(t, size - offset);
    if (!img) return nullptr;
    size_t need = static_cast<size_t>(img->byteSize());
    for (size_t i = 0; i < need; ++i)
        img->pixels[i] = bytes[offset + i];
    swapRedBlue(img);
    return img;
}

Image* TgaReader::read(const char* fileName) {
    if (!fileName) return nullptr;
    std::FILE* f = openFileNamed(fileName, "rb");
    if (!f) return nullptr;
    uint8_t header[kHeaderSize];
    Image* img = nullptr;
    long fileSize = -1;
    // The file size bounds what startImage may expect; if it cannot be found, fileSize stays -1
    // and nothing is read.
    if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
    std::rewind(f);
    if (fileSize >= 0 && std::fread(header, 1, kHeaderSize, f) == kHeaderSize) {
        TgaHeader t = parseHeader(header);
        long start = static_cast<long>(kHeaderSize) + t.idLength;
        // A file that ends at or before the pixel data gives startImage 0 available bytes.
        img = startImage(t, fileSize > start ? static_cast<size_t>(fileSize - start) : 0);
        if (img) {
            size_t need = static_cast<size_t>(img->byteSize());
            // The header read leaves the position at the ID field, so the pixels are reached by an
            // explicit seek.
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
