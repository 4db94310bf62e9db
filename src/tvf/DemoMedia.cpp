/*
 * Paints the demo's pictures and synthesises its chime in code, then writes them as files into one
 * folder. Each painter fills a Picture pixel by pixel, with row 0 at the bottom, and the caller
 * saves it. The chime is assembled by hand as a complete WAV byte stream using little-endian
 * helpers. writeDemoMedia attempts every file even after one fails and ORs the return codes
 * together, so it returns 0 only when all of them were written.
 */
#include "tvf/DemoMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tvf/DemoPicture.h"

namespace {
constexpr float kPi = 3.14159265f;

// The value is clamped before the conversion, so an out-of-range colour saturates instead of
// wrapping when set() narrows it to a byte. The conversion truncates, so 254.9 becomes 254.
int clampByte(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 255.0f));
}

// Dusk over two rows of hills, a moon and a scatter of stars. Rows run bottom
// first, so y grows upwards.
Picture sky() {
    Picture p(256, 256, 3);
    for (int y = 0; y < 256; ++y) {
        // At the bottom row the colour is (230, 120, 90). At the top row it is (20, 30, 130).
        float t = y / 255.0f; // 0 at the horizon, 1 at the top
        for (int x = 0; x < 256; ++x)
            p.set(x, y, clampByte(230 - 210 * t), clampByte(120 - 90 * t), clampByte(90 + 40 * t));
    }
    // The fixed seed and the wrapping unsigned LCG step place the stars identically on every run.
    // Shifting by 8 drops the LCG's weakest low bits.
    unsigned seed = 12345;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        int x = static_cast<int>((seed >> 8) % 256);
        seed = seed * 1103515245u + 12345u;
        // Stars fall only in rows 140..255. The far hills reach at most about row 92, so no star
        // lands on them.
        int y = 140 + static_cast<int>((seed >> 8) % 116);
        p.set(x, y, 255, 255, 230);
    }
    // The moon is drawn after the stars, so it covers any star behind it.
    p.disc(196, 200, 18, 18, 250, 245, 210);
    // Each column is filled from the bottom up to a hill height: far hills span about 48..92 and
    // near hills about 22..58. The near row is drawn second, so it overdraws the far row.
    for (int x = 0; x < 256; ++x) {
        int far = 70 + static_cast<int>(14 * std::sin(x * 2 * kPi / 256 * 2) + 8 * std::sin(x * 0.11f));
        int near = 40 + static_cast<int>(18 * std::sin(x * 2 * kPi / 256 * 1.3f + 1.0f));
        for (int y = 0; y < far; ++y)
            p.set(x, y, 50, 60, 90);
        for (int y = 0; y < near; ++y)
            p.set(x, y, 25, 35, 50);
    }
    return p;
}

// Red stage curtains at the sides and a valance along the top; the middle is
// fully transparent so the scene shows through.
Picture curtain() {
    Picture p(256, 256, 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            p.set(x, y, 0, 0, 0, 0);
    // The pleat shading repeats every 12 pixels and ranges from 1.0 at x=0 to 0.5 at x=6.
    auto fold = [](int x) { return 0.75f + 0.25f * std::cos(x * 2 * kPi / 12); };
    for (int y = 0; y < 256; ++y) {
        // The curtains narrow towards the floor where they are tied back.
        float h = y / 255.0f;
        // The width is 28 columns at the bottom row and 42 at the top row.
        int width = static_cast<int>(28 + 14 * h);
        for (int x = 0; x < width; ++x) {
            float f = fold(x);
            p.set(x, y, clampByte(170 * f), clampByte(20 * f), clampByte(30 * f));
            // The mirrored column uses the same shade, so both curtains match.
            p.set(255 - x, y, clampByte(170 * f), clampByte(20 * f), clampByte(30 * f));
        }
    }
    for (int y = 226; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // In rows 226..233 a pixel stays transparent when its squared offset from the centre
            // of its 32-pixel span exceeds (y-226)*30. At y=226 only the centre pixel is filled.
            // At y=233 only offsets of 15 or 16 stay open, which gives the valance a scalloped
            // lower edge.
            bool scallop = y < 234 && ((x % 32) - 16) * ((x % 32) - 16) > (y - 226) * 30;
            if (scallop) continue;
            // Halving x doubles the pleat period to 24 pixels.
            float f = fold(x / 2);
            p.set(x, y, clampByte(150 * f), clampByte(15 * f), clampByte(25 * f));
        }
    for (int x = 0; x < 256; ++x) // a gold trim under the valance
        for (int y = 234; y < 237; ++y)
            p.set(x, y, 220, 180, 60);
    return p;
}

// Frame `frame` of a row of eight stage lights; the lit one chases along.
Picture lights(int frame) {
    Picture p(128, 32, 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x)
            p.set(x, y, 20, 16, 24);
    const int colours[4][3] = {{255, 80, 80}, {255, 220, 80}, {80, 220, 120}, {90, 140, 255}};
    for (int i = 0; i < 8; ++i) {
        const int* c = colours[i % 4];
        // Taking the frame modulo 8 maps any frame number onto a lamp; frame 9 lights lamp 1.
        bool lit = i == frame % 8;
        float k = lit ? 1.0f : 0.3f;
        // The lit lamp has full brightness and radius 7; the others have 30% brightness and radius
        // 5. The lamp centres sit 16 pixels apart, from x=8 to x=120.
        p.disc(8 + 16 * i, 16, lit ? 7 : 5, lit ? 7 : 5, clampByte(c[0] * k), clampByte(c[1] * k),
               clampByte(c[2] * k));
    }
    return p;
}

// Writes the low byte first, i.e. little-endian order, as RIFF requires.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A bell-like chord (a major triad with a fast attack and a slow decay).
std::vector<uint8_t> chime() {
    const unsigned rate = 22050;
    // This gives 33075 samples, which is 1.5 s at 22050 Hz.
    const unsigned count = rate * 3 / 2;
    std::vector<uint8_t> wav;
    const char riff[] = "RIFF";
    // Only 4 bytes are copied, so the string's terminating NUL never enters the stream.
    wav.insert(wav.end(), riff, riff + 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the sample data.
    put32(wav, 36 + count * 2);
    const char wave[] = "WAVEfmt ";
    wav.insert(wav.end(), wave, wave + 8);
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, rate);
    // The byte rate is rate * 2 because each mono 16-bit sample takes 2 bytes; the block alignment
    // that follows is also 2.
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    const char data[] = "data";
    wav.insert(wav.end(), data, data + 4);
    put32(wav, count * 2);
    const float notes[3] = {523.25f, 659.25f, 783.99f};
    for (unsigned i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / rate;
        // The attack reaches 1 at t = 0.005 s, after which the sound decays as e^(-3t), down to
        // about 0.011 at 1.5 s.
        float envelope = std::min(1.0f, t * 200) * std::exp(-3.0f * t);
        float v = 0;
        for (float f : notes)
            v += std::sin(2 * kPi * f * t) + 0.3f * std::sin(2 * kPi * 2 * f * t);
        // The sum of the three notes with their overtones stays within ±3.9, and 3.9 * 6000 =
        // 23400 fits in int16, so no sample clips.
        int sample = static_cast<int>(v * envelope * 6000);
        // Going through int16 and then uint16 keeps the two's-complement bit pattern of negative
        // samples for put16.
        put16(wav, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(sample))));
    }
    return wav;
}

int writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs whenever the open succeeded. The result is 0 only when every byte was written
    // and the close also succeeded.
    return std::fclose(f) == 0 && ok ? 0 : -1;
}

int writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}
} // namespace

int writeDemoMedia(const std::string& folder) {
    // An empty folder means the current directory.
    const std::string base = folder.empty() ? std::string(".") : folder;
    int rc = sky().save(base + "/sky.tga");
    rc |= curtain().save(base + "/curtain.tga");
    // The declared image size matches lights(). At 8 frames per second the chase goes round once a
    // second.
    std::string list = "startList\nimagesize 128 32\nframesPerSec 8\n";
    for (int i = 0; i < 8; ++i) {
        const std::string name = "lights_" + std::to_string(i) + ".tga";
        rc |= lights(i).save(base + "/" + name);
        // The list names the frames relative to its own folder.
        list += "imgfile " + name + "\n";
    }
    list += "endList\n";
    rc |= writeText(base + "/lights.pli", list);
    rc |= writeBytes(base + "/chime.wav", chime());
    return rc == 0 ? 0 : -1;
}
