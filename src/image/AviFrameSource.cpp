/*
 * Turns the frames of a video file, read through reader_, into RGB images. open reads the first
 * frame into the source's own image, showFrame copies a chosen frame into a caller's image, and
 * close resets everything. copyBitmapInto does the pixel copy for both: a straight copy when the
 * sizes match, and nearest-neighbour sampling otherwise. open must succeed before showFrame does
 * anything, and currentFrame records the last frame copied so that asking for it again costs
 * nothing.
 */
#include "image/AviFrameSource.h"

#include <cstring>

#include "base/FileNames.h"

int copyBitmapInto(const uint8_t* dib, int width, int height, int pitch, Image* image) {
    if (!dib || !image || !image->pixels || width <= 0 || height <= 0) return -1;
    if (image->channels != 3 && image->channels != 4) return -1;
    const int dstW = image->width;
    const int dstH = image->height;
    const int ch = image->channels;
    uint8_t* dst = image->pixels;
    // When the sizes are equal, each row is copied directly, with pitch giving the byte step
    // between source rows.
    if (dstW == width && dstH == height) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = dib + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            uint8_t* d = dst + static_cast<size_t>(y) * static_cast<size_t>(dstW) * static_cast<size_t>(ch);
            for (int x = 0; x < width; ++x, s += 3, d += ch) {
                // Each source pixel is three bytes, written to the target in reverse order; a
                // fourth target channel is set to opaque 255.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                if (ch == 4) d[3] = 255;
            }
        }
        return 0;
    }
    // Corner to corner: the first and last target rows and columns take the
    // first and last source ones. A target side of one pixel takes the first.
    const float rowRatio = dstH > 1 ? static_cast<float>(height - 1) / static_cast<float>(dstH - 1) : 0.0f;
    const float colRatio = dstW > 1 ? static_cast<float>(width - 1) / static_cast<float>(dstW - 1) : 0.0f;
    for (int i = 0; i < dstH; ++i) {
        int sy = static_cast<int>(static_cast<float>(i) * rowRatio);
        // This clamp keeps float rounding at the last index from stepping past the source.
        if (sy > height - 1) sy = height - 1;
        const uint8_t* srow = dib + static_cast<size_t>(sy) * static_cast<size_t>(pitch);
        uint8_t* d = dst + static_cast<size_t>(i) * static_cast<size_t>(dstW) * static_cast<size_t>(ch);
        for (int j = 0; j < dstW; ++j, d += ch) {
            int sx = static_cast<int>(static_cast<float>(j) * colRatio);
            if (sx > width - 1) sx = width - 1;
            const uint8_t* s = srow + static_cast<size_t>(sx) * 3;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (ch == 4) d[3] = 255;
        }
    }
    return 0;
}

Image* AviFrameSource::open(const char* path) {
    if (!path || !*path) return nullptr;
    close();
    if (reader_.open(resolveFileName(path).c_str()) != 0) return nullptr;
    const int count = reader_.frameCount();
    // The rate is numerator over denominator frames per second.
    fps = static_cast<float>(reader_.rateNumerator()) / static_cast<float>(reader_.rateDenominator());
    firstFrame = currentFrame = 0;
    lastFrame = count - 1;
    const uint8_t* dib = reader_.frame(currentFrame);
    if (!dib || image.allocate(reader_.width(), reader_.height(), 3) != 0) {
        close();
        return nullptr;
    }
    copyBitmapInto(dib, reader_.width(), reader_.height(), reader_.rowPitch(), &image);
    isOpen = 1;
    return &image;
}

int AviFrameSource::showFrame(int index, Image* target, int* changed) {
    if (changed) *changed = 0;
    if (!isOpen) return -1;
    // Requests outside the frame range are clamped to the first or last frame.
    if (index > lastFrame) index = lastFrame;
    if (index < firstFrame) index = firstFrame;
    if (index == currentFrame) return 0;
    // *changed reports that a different frame was chosen, even if the copy below then fails.
    if (changed) *changed = 1;
    currentFrame = index;
    const uint8_t* dib = reader_.frame(index);
    if (!dib) return -1;
    return copyBitmapInto(dib, reader_.width(), reader_.height(), reader_.rowPitch(), target);
}

void AviFrameSource::close() {
    reader_.close();
    image.release();
    isOpen = 0;
    fps = 0.0f;
    firstFrame = 0;
    lastFrame = -1;
    currentFrame = 0;
}
