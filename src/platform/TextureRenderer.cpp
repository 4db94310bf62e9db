/*
 * Checks that a stream is packed 24-bit RGB, sizes a zero-filled target picture from the video's
 * size, then copies samples into it, turning each pixel's B, G, R bytes into R, G, B. setMediaType
 * must run first: it sets videoWidth, videoHeight and rowPitch, which copySample reads, and it
 * allocates target->pixels. Until then copySample returns kRenderOk without writing.
 * doRenderSample counts samples through sampleCounter, while copySample copies whatever it is
 * given.
 */
#include "platform/TextureRenderer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

int TextureRenderer::checkMediaType(const VideoMediaType* type) {
    if (!type) return kRenderNullPointer;
    // The format kind is checked first, so a stream without "VideoInfo" gets kRenderBadFormat even
    // when its media kind is also wrong.
    if (!type->formatType || std::strcmp(type->formatType, "VideoInfo") != 0) return kRenderBadFormat;
    if (!type->majorType || std::strcmp(type->majorType, "video") != 0) return kRenderRefused;
    if (!type->subtype || std::strcmp(type->subtype, "RGB24") != 0) return kRenderRefused;
    return kRenderOk;
}

int TextureRenderer::frameSide(int videoSide) {
    // Chooses 128, 256 or 512 by threshold: 100 gives 128, 300 gives 256, 1000 gives 512.
    if (videoSide < 256) return 128;
    if (videoSide < 512) return 256;
    return 512;
}

int TextureRenderer::setMediaType(const VideoMediaType& type) {
    const int w = type.width;
    const int h = std::abs(type.height);
    if (w <= 0 || h <= 0 || w > kMaxVideoSide || h > kMaxVideoSide) return kRenderRefused;
    videoWidth = w;
    videoHeight = h;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) / 4 * 4
    // = 16.
    rowPitch = (videoWidth * 3 + 3) / 4 * 4;
    // Without a target, only the size is recorded and no picture is allocated.
    if (!target) return kRenderOk;
    int fw = exactSize ? videoWidth : frameSide(videoWidth);
    int fh = exactSize ? videoHeight : frameSide(videoHeight);
    if (useRequestedSize) {
        fw = requestedWidth;
        fh = requestedHeight;
        // A requested size always clears exactSize, so later copies take the nearest-neighbour
        // path.
        exactSize = 0;
    }
    // The target is emptied before the size checks, so a refused size leaves no old picture that
    // copySample would write into.
    target->pixels.clear();
    target->width = target->height = 0;
    if (fw <= 0 || fh <= 0 || fw > kMaxVideoSide || fh > kMaxVideoSide) return kRenderRefused;
    try {
        target->pixels.assign(static_cast<size_t>(fw) * static_cast<size_t>(fh) * 3, 0);
    } catch (const std::bad_alloc&) {
        return kRenderRefused;
    }
    target->width = fw;
    target->height = fh;
    return kRenderOk;
}

int TextureRenderer::doRenderSample(const uint8_t* data, size_t size, int stride, bool topRowFirst) {
    if (!data) return kRenderNullPointer;
    ++sampleCounter;
    // With samplesPerFrame 0 or 1, the counter reaches 1 and is never below the limit, so every
    // sample is copied. With 3, the 3rd, 6th and so on are copied.
    if (sampleCounter < samplesPerFrame) return kRenderOk;
    sampleCounter = 0;
    return copySample(data, size, stride, topRowFirst);
}

int TextureRenderer::copySample(const uint8_t* data, size_t size, int stride, bool topRowFirst) {
    if (!data) return kRenderNullPointer;
    if (!target || !target->hasPixels() || videoWidth <= 0 || videoHeight <= 0) return kRenderOk;
    const size_t pitch = static_cast<size_t>(stride > 0 ? stride : rowPitch);
    const size_t rowBytes = static_cast<size_t>(videoWidth) * 3;
    // A sample shorter than the rows it claims is not read at all.
    if (pitch < rowBytes || size < pitch * static_cast<size_t>(videoHeight - 1) + rowBytes) return kRenderOk;
    // Row r counted from the bottom, in the sample's own order.
    auto sourceRow = [&](int r) {
        // Maps r so that 0 is the bottom row, which matches FrameImage's bottom-first order.
        const int stored = topRowFirst ? videoHeight - 1 - r : r;
        return data + pitch * static_cast<size_t>(stored);
    };
    uint8_t* out = target->pixels.data();
    const int tw = target->width, th = target->height;
    if (exactSize && tw == videoWidth && th == videoHeight) {
        for (int i = 0; i < th; ++i) {
            const uint8_t* src = sourceRow(i);
            uint8_t* dst = out + static_cast<size_t>(i) * static_cast<size_t>(tw) * 3;
            for (int j = 0; j < tw; ++j, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        return kRenderOk;
    }
    // Nearest neighbour: the ratios once per sample, in single precision.
    const float ry = static_cast<float>(videoHeight) / static_cast<float>(th);
    // Video 640 wide into a target 512 wide gives rx = 1.25, so target column 511 reads source
    // column 638.
    const float rx = static_cast<float>(videoWidth) / static_cast<float>(tw);
    // Source offsets of the target's columns, computed once for all rows.
    thread_local std::vector<size_t> columns;
    columns.resize(static_cast<size_t>(tw));
    for (int j = 0; j < tw; ++j) {
        int sx = static_cast<int>(static_cast<float>(j) * rx);
        // Clamps the source index, guarding against float rounding past the last column.
        if (sx >= videoWidth) sx = videoWidth - 1;
        columns[static_cast<size_t>(j)] = static_cast<size_t>(sx) * 3;
    }
    for (int i = 0; i < th; ++i) {
        int sy = static_cast<int>(static_cast<float>(i) * ry);
        if (sy >= videoHeight) sy = videoHeight - 1;
        const uint8_t* src = sourceRow(sy);
        uint8_t* dst = out + static_cast<size_t>(i) * static_cast<size_t>(tw) * 3;
        for (int j = 0; j < tw; ++j, dst += 3) {
            const uint8_t* p = src + columns[static_cast<size_t>(j)];
            dst[0] = p[2];
            dst[1] = p[1];
            dst[2] = p[0];
        }
    }
    return kRenderOk;
}

} // namespace platform
