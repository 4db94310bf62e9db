/*
 * A Picture stores its pixels in one flat byte vector that set() and disc() fill. save() writes an
 * 18-byte TGA header followed by the pixels, with red and blue swapped into the file's B G R
 * order. Coordinates outside the picture are ignored, so shapes may cross its edges.
 */
#pragma once
// A small picture painted in code and saved as an uncompressed TGA: the demo's
// textures, backgrounds and image-list frames.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct Picture {
    int w, h, channels;
    std::vector<uint8_t> rgba; // rows bottom first, R G B [A]
    Picture(int width, int height, int ch)
        : w(width), h(height), channels(ch), rgba(static_cast<size_t>(width) * height * ch) {}
    void set(int x, int y, int r, int g, int b, int a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * channels];
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
        // Alpha is stored only for 4-channel pictures; the argument is ignored otherwise.
        if (channels == 4) p[3] = static_cast<uint8_t>(a);
    }
    // Every pixel is tested against the ellipse equation, so each call costs w * h whatever the
    // radii.
    void disc(float cx, float cy, float rx, float ry, int r, int g, int b) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) set(x, y, r, g, b);
            }
    }
    int save(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        // Image type 2 at byte 2 marks uncompressed true-colour.
        uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        header[12] = static_cast<uint8_t>(w & 0xFF);
        header[13] = static_cast<uint8_t>(w >> 8);
        header[14] = static_cast<uint8_t>(h & 0xFF);
        header[15] = static_cast<uint8_t>(h >> 8);
        header[16] = static_cast<uint8_t>(channels * 8);
        // In the descriptor byte, 8 gives 8 alpha bits. Its origin bit stays clear, which means
        // bottom-left and matches the bottom-first rows.
        header[17] = channels == 4 ? 8 : 0;
        std::vector<uint8_t> out(rgba);
        // The swap works on a copy, so saving leaves the picture unchanged. The i + 2 bound stops
        // short of a partial pixel.
        for (size_t i = 0; i + 2 < out.size(); i += static_cast<size_t>(channels))
            std::swap(out[i], out[i + 2]);
        bool ok =
            std::fwrite(header, 1, 18, f) == 18 && std::fwrite(out.data(), 1, out.size(), f) == out.size();
        return std::fclose(f) == 0 && ok ? 0 : -1;
    }
};
