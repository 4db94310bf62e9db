/*
 * Builds a TGA file image from 3- or 4-channel pixels and writes it to a file. encodeTga produces
 * an 18-byte type-2 header followed by every pixel with its first and third channel swapped.
 * writeTga writes that whole image with a single fwrite.
 */
#include "image/TgaWriter.h"

#include <cstdio>

#include "image/Image.h"

std::vector<uint8_t> encodeTga(int width, int height, int channels, const uint8_t* pixels) {
    std::vector<uint8_t> out;
    // Every refusal gives an empty vector, which writeTga takes as failure.
    if (!pixels || !pictureSizeUsable(width, height) || (channels != 3 && channels != 4)) return out;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.reserve(18 + count * static_cast<size_t>(channels));
    // Width and height are stored little-endian, so 640 becomes 0x80, 0x02. Byte 16 is 24 or 32
    // bits per pixel. Byte 17 gives 8 attribute bits only for 4 channels and leaves the origin
    // bits at zero, which means lower left.
    const uint8_t header[18] = {0,
                                0,
                                2, // uncompressed true colour
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                static_cast<uint8_t>(width & 0xff),
                                static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height & 0xff),
                                static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(channels * 8),
                                static_cast<uint8_t>(channels == 4 ? 8 : 0)};
    out.insert(out.end(), header, header + 18);
    // R, G, B[, A] goes in and B, G, R[, A] comes out, the order the reader swaps back.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * static_cast<size_t>(channels);
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        if (channels == 4) out.push_back(p[3]);
    }
    return out;
}

int writeTga(const std::string& path, int width, int height, int channels, const uint8_t* pixels) {
    const std::vector<uint8_t> bytes = encodeTga(width, height, channels, pixels);
    if (bytes.empty()) return -1;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its failure also counts, since buffered bytes may
    // only fail to reach the file there.
    return (std::fclose(f) == 0 && ok) ? 0 : -1;
}
