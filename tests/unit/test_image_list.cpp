/*
 * Tests how ImageList reads list text, with keys such as imgfile, framesPerSec, imagesize,
 * hasTransparency and endList, and how frames get their durations and start times. It also checks
 * how the first frame fills the returned Image and how showFrame and frameAtTime choose frames.
 * ListFixture writes the text to a temp file with {d} replaced by the folder, then keeps the
 * returned Image in a unique_ptr, so that each load frees the previous one. readPixel packs red
 * into the low byte, then green, blue and alpha.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image/ImageList.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
struct ListFixture : ::testing::Test {
    TempDir dir;
    ImageList list;
    std::unique_ptr<Image> image;

    // Writes the list text (with {d} replaced by the folder) and reads it.
    Image* load(std::string text) {
        // Searches from the start after each replacement until no {d} remains.
        for (size_t p; (p = text.find("{d}")) != std::string::npos;)
            text.replace(p, 3, dir.path);
        std::string path = dir.file("list.pli");
        EXPECT_TRUE(writeText(path, text));
        // reset frees the image returned by any earlier load in the same test.
        image.reset(list.read(path.c_str()));
        return image.get();
    }
    // Returns the path of a w by h TGA filled with one colour.
    std::string tga(const char* name, uint8_t r, uint8_t g, uint8_t b, int w = 4, int h = 4) {
        return writeSolidTga(dir.file(name), w, h, r, g, b);
    }
};
} // namespace

// framesPerSec 25 gives each later frame 1/25 = 0.04 s, so the starts are 0, 0.04 and 0.08, and
// the total is 0.12.
TEST_F(ListFixture, FramesPerSecondSetsTheDefaultDurationOfLaterFrames) {
    tga("a.tga", 1, 2, 3);
    ASSERT_NE(load("startList\nframesPerSec 25\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/a.tga\"\n"
                   "imgfile \"{d}/a.tga\"\nframesPerSec 2\nendList\n"),
              nullptr);
    ASSERT_EQ(list.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(list.frames[i].duration, 0.04f);
        EXPECT_NEAR(list.frames[i].start, 0.04 * i, 1e-6);
    }
    EXPECT_NEAR(list.totalTime, 0.12, 1e-6);
    EXPECT_FLOAT_EQ(list.fps, 2.0f); // the later line changes fps, not the frames read before it
    EXPECT_EQ(list.firstFrame, 0);
    EXPECT_EQ(list.lastFrame, 2);
}

TEST_F(ListFixture, ExplicitDurationsAndDefaultOfOneSecond) {
    tga("pic.tga", 1, 2, 3);
    // The second frame has no duration and takes one second, because fps defaults to 1; it starts
    // where the 2.5 s frame ends, for a total of 3.5.
    ASSERT_NE(load("imgfile \"{d}/pic.tga\" 2.5\nimgfile \"{d}/pic.tga\"\n"), nullptr);
    ASSERT_EQ(list.count, 2);
    EXPECT_FLOAT_EQ(list.frames[0].duration, 2.5f);
    EXPECT_FLOAT_EQ(list.frames[1].duration, 1.0f);
    EXPECT_FLOAT_EQ(list.frames[1].start, 2.5f);
    EXPECT_FLOAT_EQ(list.totalTime, 3.5f);
}

TEST_F(ListFixture, LinesThatAreNotKeysAreIgnored) {
    tga("a.tga", 1, 2, 3);
    // Only the IMGFILE line becomes a frame. fps stays 1 because framesPerSec lacks a value, and
    // the size stays at the default because imagesize is rejected.
    ASSERT_NE(load("# imgfile \"{d}/a.tga\"\n"   // comment
                   "  # imgfile \"{d}/a.tga\"\n" // no comment, but "#" is no key
                   "\n"                          // empty
                   "IMGFILE \"{d}/a.tga\" 3\r\n" // keys ignore case; CR LF reads as LF
                   "frobnicate 12\n"             // unknown key
                   "imagesize 8 8 8\n"           // imagesize needs exactly three words
                   "framesPerSec\n"              // too few words
                   "imgfile \"{d}/a.tga\n"       // quote never closed: no file name
                   "imgfile 'unclosed\n"
                   "endList\n"
                   "imgfile \"{d}/a.tga\"\n"), // after endList: not read
              nullptr);
    ASSERT_EQ(list.count, 1);
    EXPECT_FLOAT_EQ(list.frames[0].duration, 3.0f);
    EXPECT_FLOAT_EQ(list.fps, 1.0f);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
}

TEST_F(ListFixture, OverlongLinesAreIgnoredWhole) {
    tga("a.tga", 1, 2, 3);
    // Together with "imgfile ", the 260-character name makes a line too long to read; it is
    // dropped whole rather than cut into a frame, leaving only the 2 s frame.
    std::string longName(260, 'x');
    ASSERT_NE(load("imgfile " + longName + ".tga 4\nimgfile \"{d}/a.tga\" 2\n"), nullptr);
    ASSERT_EQ(list.count, 1);
    EXPECT_FLOAT_EQ(list.frames[0].duration, 2.0f);
}

TEST_F(ListFixture, AtMostAThousandFrames) {
    std::string text;
    // None of these files exists, yet the list is still read; lines past the thousandth are
    // dropped.
    for (int i = 0; i < 1005; ++i)
        text += "imgfile f" + std::to_string(i) + ".tga\n";
    ASSERT_NE(load(text), nullptr);
    EXPECT_EQ(list.count, 1000);
    EXPECT_STREQ(list.frames[999].name, "f999.tga");
    EXPECT_EQ(list.lastFrame, 999);
}

TEST_F(ListFixture, FirstFrameIsShownAndSizeAndChannelsComeFromTheList) {
    tga("a.tga", 10, 20, 30);
    // kind 2 marks a list image; without hasTransparency it has 3 channels.
    Image* img = load("imagesize 4 4\nimgfile \"{d}/a.tga\"\n");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->kind, 2);
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->channels, 3);
    EXPECT_EQ(list.currentFrame, 0);
    // Red 10, green 20 and blue 30 pack into 10 | 20<<8 | 30<<16.
    EXPECT_EQ(img->readPixel(3, 3), 10u | 20u << 8 | 30u << 16);
}

TEST_F(ListFixture, TransparencyGivesAlpha255ToOpaqueFramesAndKeepsItOtherwise) {
    tga("rgb.tga", 10, 20, 30);
    // A 4-channel TGA whose alpha is 77, as the expectation below shows.
    writeSolidTga(dir.file("rgba.tga"), 4, 4, 1, 2, 3, 32, 77);
    Image* img = load("imagesize 4 4\nhasTransparency\nimgfile \"{d}/rgb.tga\"\nimgfile \"{d}/rgba.tga\"\n");
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->channels, 4);
    EXPECT_EQ(img->readPixel(1, 1), 10u | 20u << 8 | 30u << 16 | 255u << 24);
    int changed = 0;
    // changed becomes 1 because frame 1 differs from the frame shown.
    ASSERT_EQ(list.showFrame(1, img, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(img->readPixel(1, 1), 1u | 2u << 8 | 3u << 16 | 77u << 24);
}

TEST_F(ListFixture, RgbaFrameIntoRgbListDropsAlpha) {
    // Without hasTransparency the list has 3 channels, so the frame's alpha of 77 is lost.
    writeSolidTga(dir.file("rgba.tga"), 4, 4, 1, 2, 3, 32, 77);
    Image* img = load("imagesize 4 4\nimgfile \"{d}/rgba.tga\"\n");
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->channels, 3);
    EXPECT_EQ(img->readPixel(0, 0), 1u | 2u << 8 | 3u << 16);
}

TEST_F(ListFixture, FramesOfAnotherSizeAreResampledByNearestNeighbour) {
    // A 2 x 2 frame with four different pixels, shown in an 4 x 4 list image:
    // each source pixel covers a 2 x 2 block.
    TgaFixture t;
    t.width = 2;
    t.height = 2;
    // The file rows hold 1,2 and then 3,4; readPixel row 0 gets 1 and 2. For example, pixel (3,1)
    // gives x/2 = 1 and y/2 = 0, so v = 2.
    t.pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}; // B G R, bottom row first
    t.writeTo(dir.file("q.tga"));
    Image* img = load("imagesize 4 4\nimgfile \"{d}/q.tga\"\n");
    ASSERT_NE(img, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t v = 1 + (x / 2) + 2 * (y / 2);
            EXPECT_EQ(img->readPixel(x, y), v | v << 8 | v << 16) << x << "," << y;
        }
}

TEST_F(ListFixture, ShowFrameClampsAndReportsChanges) {
    tga("a.tga", 1, 1, 1);
    tga("b.tga", 2, 2, 2);
    Image* img = load("imagesize 4 4\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/b.tga\"\n");
    ASSERT_NE(img, nullptr);
    // Set to 7 to prove that showFrame writes 0 when nothing changes.
    int changed = 7;
    EXPECT_EQ(list.showFrame(0, img, &changed), 0);
    EXPECT_EQ(changed, 0); // already shown
    // 9 is past lastFrame 1 and shows frame 1; -3 below shows frame 0.
    EXPECT_EQ(list.showFrame(9, img, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(list.currentFrame, 1); // beyond lastFrame shows lastFrame
    EXPECT_EQ(img->readPixel(0, 0), 0x020202u);
    EXPECT_EQ(list.showFrame(-3, img, &changed), 0);
    EXPECT_EQ(list.currentFrame, 0);
    EXPECT_EQ(img->readPixel(0, 0), 0x010101u);
}

TEST_F(ListFixture, UnreadableFrameKeepsThePreviousPicture) {
    // bad.tga is no picture, missing.tga does not exist and a.png has an extension no reader
    // takes. Each gives -1, reports a change, and leaves the pixels of 5 in place.
    tga("a.tga", 5, 5, 5);
    writeText(dir.file("bad.tga"), "not a picture");
    Image* img = load("imagesize 4 4\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/bad.tga\"\n"
                      "imgfile \"{d}/missing.tga\"\nimgfile \"{d}/a.png\"\n");
    ASSERT_NE(img, nullptr);
    int changed = 0;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.showFrame(i, img, &changed), -1);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(img->readPixel(2, 2), 0x050505u);
    }
}

TEST_F(ListFixture, EmptyListGivesAZeroImageOfTheDeclaredSize) {
    // Even with no frames, the image has the declared size, 4 channels from hasTransparency, and
    // zeroed bytes, while showFrame and frameAtTime both give -1.
    Image* img = load("startList\nimagesize 8 2\nhasTransparency\nendList\n");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->channels, 4);
    for (long i = 0; i < img->byteSize(); ++i)
        ASSERT_EQ(img->pixels[i], 0);
    int changed = 0;
    EXPECT_EQ(list.showFrame(0, img, &changed), -1);
    EXPECT_EQ(list.frameAtTime(0.0f, 1), -1);
}

TEST_F(ListFixture, ImpossibleImageSizesKeepTheDefault) {
    // A zero or negative side rejects the whole line, so "0 100000" keeps 256 by 256 instead of
    // clamping the height.
    for (const char* line : {"imagesize 0 16", "imagesize 16 -4", "imagesize 0 100000"}) {
        SCOPED_TRACE(line);
        Image* img = load(std::string(line) + "\n");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, 256);
        EXPECT_EQ(img->height, 256);
    }
}

// Each side is clamped to 4096 on its own; a number beyond integer range is clamped too, and
// list.width and list.height match the image.
TEST_F(ListFixture, SizesAboveTheLargestTextureAreClampedToIt) {
    struct Case {
        const char* line;
        int width, height;
    } cases[] = {
        {"imagesize 4096 4096", 4096, 4096},
        {"imagesize 4097 300", 4096, 300},
        {"imagesize 300 100000", 300, 4096},
        {"imagesize 99999999999999999999 5000", 4096, 4096}, // beyond any integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Image* img = load(std::string(c.line) + "\n");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        EXPECT_EQ(list.width, c.width);
        EXPECT_EQ(list.height, c.height);
    }
}

// Three frames of 0.04 s start at 0, 0.04 and 0.08. Forward, 0.05 falls in frame 1, 1.0 is past
// the end and gives 3, and -0.01 gives -1. Backward, time counts from the end at 0.12: 0.05 leaves
// 0.07, which is frame 1, 0.0 gives frame 2, 0.11 gives frame 0, and 0.5 gives -1.
TEST_F(ListFixture, FrameAtTime) {
    tga("a.tga", 1, 1, 1);
    ASSERT_NE(load("framesPerSec 25\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/a.tga\"\n"),
              nullptr);
    struct Case {
        float t;
        int direction;
        int frame;
    } cases[] = {
        {0.0f, 1, 0},   {0.05f, 1, 1}, {0.1f, 1, 2},   {1.0f, 1, 3},   {-0.01f, 1, -1},
        {0.05f, -1, 1}, {0.0f, -1, 2}, {0.11f, -1, 0}, {0.5f, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.frameAtTime(c.t, c.direction), c.frame) << c.t << " " << c.direction;
}

// The second read resets fps, channels, count and totalTime; nothing from the first list carries
// over.
TEST_F(ListFixture, ReadingAgainReplacesTheFrames) {
    tga("a.tga", 1, 1, 1);
    ASSERT_NE(load("framesPerSec 4\nimgfile \"{d}/a.tga\"\nimgfile \"{d}/a.tga\"\nhasTransparency\n"),
              nullptr);
    ASSERT_EQ(list.count, 2);
    ASSERT_NE(load("imgfile \"{d}/a.tga\"\n"), nullptr);
    EXPECT_EQ(list.count, 1);
    EXPECT_FLOAT_EQ(list.fps, 1.0f);
    EXPECT_EQ(list.channels, 3);
    EXPECT_FLOAT_EQ(list.totalTime, 1.0f);
}

TEST(ImageListFile, MissingFileGivesNull) {
    ImageList list;
    // Both a missing file and a null path give null.
    EXPECT_EQ(list.read("/nonexistent/list.pli"), nullptr);
    EXPECT_EQ(list.read(nullptr), nullptr);
}
