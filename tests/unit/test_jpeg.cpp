#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/JpegReader.h"
#include "image/JpegWriter.h"
#include "media/TextureLibrary.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
// 100 x 50: the top 25 rows red, the bottom 25 rows blue (file order: top first).
std::vector<uint8_t> redOverBlue() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            bool top = y < 25;
            rgb.push_back(top ? 250 : 0);
            rgb.push_back(0);
            rgb.push_back(top ? 0 : 250);
        }
    return rgb;
}

// Decodes through the file reader and through the memory reader; both must agree.
struct Decoded {
    std::unique_ptr<Image> fromFile;
    std::unique_ptr<Image> fromMemory;
};

Decoded decodeBoth(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    std::string path = dir.file("pic.jpg");
    EXPECT_TRUE(writeFile(path, bytes));
    JpegReader reader;
    Decoded d;
    d.fromFile.reset(reader.read(path.c_str()));
    d.fromMemory.reset(readJpegFromMemory(bytes.data(), bytes.size()));
    return d;
}
} // namespace

TEST(Jpeg, ColourPictureComesOutBottomRowFirst) {
    std::vector<uint8_t> file = encodeJpeg(100, 50, 3, redOverBlue());
    ASSERT_FALSE(file.empty());
    Decoded d = decodeBoth(file);
    for (Image* img : {d.fromFile.get(), d.fromMemory.get()}) {
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, 100);
        EXPECT_EQ(img->height, 50);
        EXPECT_EQ(img->channels, 3);
        EXPECT_EQ(img->kind, 0);
        // Row 0 is the picture's bottom row: blue. The last row is red.
        const uint8_t* bottom = img->pixels + (0 * 100 + 50) * 3;
        const uint8_t* top = img->pixels + (49 * 100 + 50) * 3;
        EXPECT_LT(bottom[0], 30);
        EXPECT_GT(bottom[2], 220);
        EXPECT_GT(top[0], 220);
        EXPECT_LT(top[2], 30);
    }
    EXPECT_EQ(0, std::memcmp(d.fromFile->pixels, d.fromMemory->pixels, 100 * 50 * 3));
}

TEST(Jpeg, GreyPictureHasOneChannel) {
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>(i < 64 ? 40 : 200);
    Decoded d = decodeBoth(encodeJpeg(16, 8, 1, grey));
    ASSERT_NE(d.fromFile, nullptr);
    EXPECT_EQ(d.fromFile->channels, 1);
    EXPECT_EQ(d.fromFile->width, 16);
    // The file's first four rows (40) are the image's top rows.
    EXPECT_NEAR(d.fromFile->pixels[7 * 16], 40, 8);
    EXPECT_NEAR(d.fromFile->pixels[0], 200, 8);
}

TEST(Jpeg, BrokenFilesGiveNull) {
    std::vector<uint8_t> good = encodeJpeg(32, 32, 3, std::vector<uint8_t>(32 * 32 * 3, 128));
    ASSERT_GT(good.size(), 200u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> corrupt = good;
    // Destroy the start-of-frame marker's segment length so the header is nonsense.
    for (size_t i = 2; i + 1 < corrupt.size() && i < 400; ++i)
        if (corrupt[i] == 0xFF && corrupt[i + 1] == 0xC0) {
            corrupt[i + 5] = 0; // height 0
            corrupt[i + 6] = 0;
            break;
        }
    std::vector<Case> cases = {
        {"empty", {}},
        {"not a jpeg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"start marker only", {0xFF, 0xD8}},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"zero height in the frame header", corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir.file("bad.jpg");
        ASSERT_TRUE(writeFile(path, c.bytes));
        JpegReader reader;
        std::unique_ptr<Image> img(reader.read(path.c_str()));
        EXPECT_EQ(img, nullptr);
        img.reset(readJpegFromMemory(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(img, nullptr);
    }
}

TEST(Jpeg, TruncatedScanDataStillGivesThePicture) {
    // libjpeg decodes what is there and fills the rest; the reader keeps that
    // picture rather than losing it.
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> good = encodeJpeg(64, 64, 3, rgb);
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() * 3 / 4));
    // The library's "premature end" warning must not reach the terminal.
    testing::internal::CaptureStderr();
    Decoded d = decodeBoth(cut);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(d.fromFile, nullptr);
    ASSERT_NE(d.fromMemory, nullptr);
    EXPECT_EQ(d.fromFile->width, 64);
    EXPECT_EQ(d.fromFile->height, 64);
}

TEST(Jpeg, MissingFileGivesNull) {
    JpegReader reader;
    EXPECT_EQ(reader.read("/nonexistent/dir/pic.jpg"), nullptr);
    EXPECT_EQ(reader.read(nullptr), nullptr);
}

namespace {
// Three bands of ink as a desktop publisher stores them (inverted, with the
// Adobe marker): red on top, then blue, then grey from half black.
std::vector<uint8_t> inkBands() {
    const uint8_t bands[3][4] = {
        {0, 255, 255, 0}, // cyan 0, magenta, yellow: red
        {255, 255, 0, 0}, // cyan, magenta: blue
        {0, 0, 0, 128},   // half black: grey
    };
    std::vector<uint8_t> ink;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                ink.push_back(static_cast<uint8_t>(255 - bands[y / 8][c]));
    return ink;
}
} // namespace

TEST(Jpeg, CmykAndYcckPicturesComeOutAsRgb) {
    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        JpegOptions options;
        options.quality = 95;
        options.ycck = ycck;
        std::vector<uint8_t> file = writeJpegToMemory(16, 24, 4, inkBands(), options);
        ASSERT_FALSE(file.empty());
        Decoded d = decodeBoth(file);
        for (Image* img : {d.fromFile.get(), d.fromMemory.get()}) {
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->width, 16);
            EXPECT_EQ(img->height, 24);
            EXPECT_EQ(img->channels, 3);
            // Bottom row first: grey, blue, red from row 0 up. Middles of the bands.
            const struct {
                int row;
                int r, g, b;
            } expect[] = {{4, 127, 127, 127}, {12, 0, 0, 255}, {20, 255, 0, 0}};
            for (const auto& e : expect) {
                const uint8_t* p = img->pixels + (e.row * 16 + 8) * 3;
                EXPECT_NEAR(p[0], e.r, 12) << "row " << e.row;
                EXPECT_NEAR(p[1], e.g, 12) << "row " << e.row;
                EXPECT_NEAR(p[2], e.b, 12) << "row " << e.row;
            }
        }
    }
}

namespace {
std::vector<uint8_t> greyJpeg(int width, int height) {
    return writeJpegToMemory(width, height, 1, std::vector<uint8_t>(static_cast<size_t>(width) * height, 90));
}

std::vector<uint8_t> claiming(std::vector<uint8_t> file, int width, int height) {
    EXPECT_TRUE(setJpegFrameSize(file, width, height));
    return file;
}

std::vector<uint8_t> progressiveColour(int width, int height) {
    JpegOptions progressive;
    progressive.progressive = true;
    return writeJpegToMemory(width, height, 3,
                             std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 90), progressive);
}
} // namespace

TEST(Jpeg, WhatATextureCannotHoldOrTheFileCannotHoldIsRefusedFromTheHeader) {
    JpegOptions arithmetic;
    arithmetic.arithmetic = true;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int width, height; // of the picture, when it is usable
    };
    std::vector<Case> cases = {
        // A few hundred bytes claiming 61200 x 63488: gigabytes if decoded.
        {"huge progressive claim", claiming(progressiveColour(8, 8), 61200, 63488), 0, 0},
        {"one side too long", greyJpeg(kMaxPictureSide + 1, 8), 0, 0},
        {"other side too long", greyJpeg(8, kMaxPictureSide + 1), 0, 0},
        {"longest side a texture takes", greyJpeg(kMaxPictureSide, 8), kMaxPictureSide, 8},
        // Within a texture's sides, but 300 bytes cannot code 14864 x 8200
        // pixels: the rest would be made up at the cost of the whole picture.
        {"far too short for its size", claiming(greyJpeg(16, 8), 14864, 8200), 0, 0},
        {"far too short, progressive", claiming(progressiveColour(8, 8), 4000, 4000), 0, 0},
        {"arithmetic coding", writeJpegToMemory(16, 8, 1, std::vector<uint8_t>(16 * 8, 90), arithmetic), 0,
         0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        testing::internal::CaptureStderr();
        Decoded d = decodeBoth(c.bytes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (Image* img : {d.fromFile.get(), d.fromMemory.get()}) {
            if (c.width == 0) {
                EXPECT_EQ(img, nullptr);
                continue;
            }
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->width, c.width);
            EXPECT_EQ(img->height, c.height);
        }
    }
}

TEST(Jpeg, ProgressivePictureNeedingMoreWorkingMemoryThanGivenIsRefused) {
    // 16000 x 16000 fits a texture, and the padding makes the file long enough
    // for its size, but the three components' whole-image coefficient buffers
    // alone would take 1.5 GB.
    std::vector<uint8_t> file = claiming(progressiveColour(8, 8), 16000, 16000);
    file.resize(file.size() + (3u << 20), 0);
    ASSERT_GT(16000LL * 16000 * 3 * 2, static_cast<long long>(kJpegWorkingMemory));
    Decoded d = decodeBoth(file);
    EXPECT_EQ(d.fromFile, nullptr);
    EXPECT_EQ(d.fromMemory, nullptr);
    // The same file at a size that fits decodes, so it is the memory that refuses it.
    ASSERT_TRUE(setJpegFrameSize(file, 2000, 2000));
    std::unique_ptr<Image> img(readJpegFromMemory(file.data(), file.size()));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 2000);
}

TEST(Jpeg, TexturesRefuseWhatTheRendererCannotUse) {
    // The texture path reads through the same checks: one side a texture
    // cannot have, a few bytes claiming gigabytes, a file far too short for
    // its size.
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("wide.jpg"), greyJpeg(kMaxPictureSide + 1, 8)));
    ASSERT_TRUE(writeFile(dir.file("huge.jpg"), claiming(progressiveColour(8, 8), 61200, 63488)));
    ASSERT_TRUE(writeFile(dir.file("short.jpg"), claiming(greyJpeg(16, 8), 14864, 8200)));
    TextureLibrary library;
    for (const char* name : {"wide.jpg", "huge.jpg", "short.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(library.load(dir.file(name).c_str(), "c"), -1);
    }
    for (int i = 1; i < library.usedSlots(); ++i)
        EXPECT_EQ(library.slotOf(i), nullptr);
}
