#pragma once
#include <cstdint>

// Largest side of a picture the renderer can use as a texture (the largest
// texture GL drivers take). Readers refuse larger pictures from the header,
// before anything is decoded or allocated.
constexpr int kMaxPictureSide = 16384;

// Whether a picture of that size can be used: both sides from 1 to kMaxPictureSide.
inline bool pictureSizeUsable(long width, long height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The one in-memory picture: rows of width * channels bytes without padding,
// bottom row first, channels R, G, B[, A].
class Image {
  public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    double loadTime = 0.0; // clock seconds at which an AVI source was opened
    int kind = 0;          // 0 still image, 1 AVI file, 2 image list
    int width = 0;
    int height = 0;
    uint8_t* buffer = nullptr; // owned
    uint8_t* pixels = nullptr; // the data in use (the same memory as buffer)
    int channels = 0;

    // Zero-filled pixels of the given size; -1 (and no pixels) when the size is
    // not usable (pictureSizeUsable) or memory is short.
    int allocate(int w, int h, int ch);
    long byteSize() const { return static_cast<long>(width) * height * channels; }

    // Pixel access by (x, y) with y = 0 the bottom row. Outside the image or
    // without pixels nothing is read or written (reads give 0).
    uint32_t readPixel(int x, int y) const; // R | G << 8 | B << 16 | A << 24
    void writePixel(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    void writePixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    void release();
};

// Everything that turns a file name into an Image.
class ImageReader {
  public:
    virtual Image* read(const char* fileName) = 0;
    virtual ~ImageReader() = default;
};
