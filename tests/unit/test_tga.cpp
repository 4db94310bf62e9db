/*
 * Tests for decoding uncompressed 24-bit and 32-bit true-colour TGA data into an Image, both from
 * memory through readTgaFromMemory and from disk through TgaReader::read. Each test builds a
 * picture with TgaFixture, turns it into file bytes and decodes them. The tests check the blue/red
 * swap, the row order, alpha, the skipping of the image id field, and the refusal of other image
 * types, depths, truncated data, empty pictures and oversized sides. They also check that file and
 * memory decoding give identical pixels and that Image ignores pixel access outside its bounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "image/TgaReader.h"
#include "support/TgaFixture.h"

namespace {
// A 3 x 2 24-bit picture whose file pixels are (B, G, R) = (i, i + 1, i + 2) for pixel i.
TgaFixture threeByTwo() {
    TgaFixture t;
    t.width = 3;
    t.height = 2;
    // Six pixels of three bytes make 18 pixel bytes in file order; pixel 5, for example, gets 51,
    // 52 and 53.
    for (int i = 0; i < 6; ++i) {
        t.pixels.push_back(static_cast<uint8_t>(10 * i + 1));
        t.pixels.push_back(static_cast<uint8_t>(10 * i + 2));
        t.pixels.push_back(static_cast<uint8_t>(10 * i + 3));
    }
    return t;
}

// The caller owns the Image that readTgaFromMemory returns, so it is wrapped at once; b only has
// to outlive the call.
std::unique_ptr<Image> decode(const TgaFixture& t) {
    std::vector<uint8_t> b = t.bytes();
    return std::unique_ptr<Image>(readTgaFromMemory(b.data(), b.size()));
}
} // namespace

TEST(Tga, SwapsBlueAndRedAndKeepsFileRowOrder) {
    auto img = decode(threeByTwo());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->channels, 3);
    EXPECT_EQ(img->kind, 0);
    // File pixel (1, 2, 3) is the first of the bottom row and becomes R, G, B = (3, 2, 1).
    EXPECT_EQ(img->pixels[0], 3);
    EXPECT_EQ(img->pixels[1], 2);
    EXPECT_EQ(img->pixels[2], 1);
    // The last file pixel is the top-right one.
    EXPECT_EQ(img->readPixel(2, 1), (53u) | (52u << 8) | (51u << 16));
}

TEST(Tga, ThirtyTwoBitKeepsAlpha) {
    TgaFixture t;
    t.width = 1;
    t.height = 1;
    t.depth = 32;
    t.pixels = {7, 8, 9, 200};
    auto img = decode(t);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->channels, 4);
    // With depth 32 the file's fourth byte becomes alpha in the top byte, and B and R are still
    // swapped: (7, 8, 9, 200) reads as R = 9, G = 8, B = 7, A = 200.
    EXPECT_EQ(img->readPixel(0, 0), 9u | (8u << 8) | (7u << 16) | (200u << 24));
}

TEST(Tga, ImageIdBytesAreSkipped) {
    TgaFixture t = threeByTwo();
    t.id = {'a', 'b', 'c', 'd', 'e'}; // pixel data then starts at offset 23
    auto img = decode(t);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixels[0], 3);
    // pixels[17] is the last byte of pixel 5 after the swap, its file blue byte 51, which shows
    // that the five id bytes were not read as pixels.
    EXPECT_EQ(img->pixels[17], 51);
}

TEST(Tga, RefusesWhatItDoesNotRead) {
    struct Case {
        const char* what;
        int type;
        int depth;
        int cut; // bytes removed from the end
    } cases[] = {
        {"run-length encoded", 10, 24, 0},
        {"colour-mapped", 1, 24, 0},
        {"greyscale", 3, 24, 0},
        {"16-bit", 2, 16, 0},
        {"8-bit", 2, 8, 0},
        {"one pixel byte short", 2, 24, 1},
        {"pixels missing", 2, 24, 18},
    };
    for (const auto& c : cases) {
        TgaFixture t = threeByTwo();
        t.imageType = c.type;
        t.depth = c.depth;
        std::vector<uint8_t> b = t.bytes();
        // A cut of 18 removes every pixel byte of a 3 x 2 x 3 picture, leaving only the header.
        b.resize(b.size() - static_cast<size_t>(c.cut));
        std::unique_ptr<Image> img(readTgaFromMemory(b.data(), b.size()));
        EXPECT_FALSE(img) << c.what;
    }
    // Ten bytes cannot hold the 18-byte TGA header, even though the type byte at offset 2 says
    // true colour.
    uint8_t shortHeader[10] = {0, 0, 2};
    EXPECT_EQ(readTgaFromMemory(shortHeader, sizeof shortHeader), nullptr);
    EXPECT_EQ(readTgaFromMemory(nullptr, 100), nullptr);
}

TEST(Tga, ZeroSizedPictureGivesNoImage) {
    TgaFixture t;
    t.width = 0;
    t.height = 5;
    EXPECT_FALSE(decode(t));
}

TEST(Tga, SidesLongerThanATextureTakesAreRefused) {
    const struct {
        int width, height;
        bool usable;
    } cases[] = {
        {kMaxPictureSide, 1, true}, {kMaxPictureSide + 1, 1, false}, {1, kMaxPictureSide + 1, false}};
    for (const auto& c : cases) {
        TgaFixture t;
        t.width = c.width;
        t.height = c.height;
        // The pixel data always matches the stated size, so only the side length decides the
        // outcome.
        t.pixels.assign(static_cast<size_t>(c.width) * c.height * 3, 60);
        EXPECT_EQ(decode(t) != nullptr, c.usable) << c.width << " x " << c.height;
    }
}

TEST(Tga, FileReaderMatchesMemoryDecoding) {
    TempDir dir;
    TgaFixture t = threeByTwo();
    t.id = {1, 2, 3, 4, 5};
    TgaReader reader;
    // writeTo returns the written path; the id field is set so that the file path also has to skip
    // it.
    std::unique_ptr<Image> fromFile(reader.read(t.writeTo(dir.file("pic.tga")).c_str()));
    auto fromMemory = decode(t);
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromMemory);
    ASSERT_EQ(fromFile->byteSize(), fromMemory->byteSize());
    EXPECT_EQ(0, memcmp(fromFile->pixels, fromMemory->pixels, static_cast<size_t>(fromFile->byteSize())));

    EXPECT_EQ(reader.read(dir.file("missing.tga").c_str()), nullptr);
    TgaFixture truncated = threeByTwo();
    // Five pixel bytes are not even two whole 3-byte pixels of the six needed.
    truncated.pixels.resize(5);
    EXPECT_EQ(reader.read(truncated.writeTo(dir.file("short.tga")).c_str()), nullptr);
}

TEST(Image, PixelAccessOutsideTheImageDoesNothing) {
    Image img;
    // A default Image has no pixels: reads give 0 and writes are ignored.
    EXPECT_EQ(img.readPixel(0, 0), 0u);
    img.writePixel(0, 0, 1, 2, 3); // no pixels: nothing happens
    ASSERT_EQ(img.allocate(2, 2, 3), 0);
    img.writePixel(1, 1, 9, 8, 7);
    // x = 2 is one past the right edge of a 2-wide image, and -1 is before the left edge; neither
    // write may land anywhere.
    img.writePixel(2, 0, 1, 1, 1);
    img.writePixel(-1, 0, 1, 1, 1);
    EXPECT_EQ(img.readPixel(1, 1), 9u | (8u << 8) | (7u << 16));
    EXPECT_EQ(img.readPixel(5, 5), 0u);
    // A zero side makes allocate return -1 and leaves pixels null, even after the earlier
    // successful 2 x 2 allocation.
    EXPECT_EQ(img.allocate(0, 4, 3), -1);
    EXPECT_EQ(img.pixels, nullptr);
}
