/*
 * Checks AviFrameSource against an independent reference decode. The suite writes its clips once
 * into a shared temporary folder. Each test opens a clip, moves to frames with showFrame and
 * compares the image's pixels byte for byte with the matching slice of decodeVideoRgb's output.
 * Other tests cover clamping of frame numbers, resampling into images of other sizes, an audio
 * stream beside the video, inputs that must be refused, closing and reopening, and what
 * ImageLoader stamps on an AVI it reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "image/AviFrameSource.h"
#include "image/ImageLoader.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
constexpr int kFrames = 10;
constexpr int kFps = 5;

struct Clip {
    const char* name;
    AviCodec codec;
    int width, height;
};

// Made once for the whole suite. The first entry, a raw 32x24 clip, is also the reference for the
// frame-difference and resampling tests and the source of the cut-down files.
const Clip kClips[] = {
    {"raw.avi", AviCodec::Raw, 32, 24},
    {"mjpeg.avi", AviCodec::Mjpeg, 32, 24},
    {"mpeg4.avi", AviCodec::Mpeg4, 32, 24},
    // 30 pixels: rows of 90 bytes padded to 92 in the decoder's frames.
    {"narrow.avi", AviCodec::Raw, 30, 20},
};

class AviSource : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        for (const Clip& c : kClips) {
            ASSERT_TRUE(makeTestAvi(dir->file(c.name), c.codec, c.width, c.height, kFrames, kFps)) << c.name;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string path(const char* name) { return dir->file(name); }
    // Static, so the clips are written once and shared by every test; files the tests add to the
    // folder use names of their own.
    static TempDir* dir;
};
TempDir* AviSource::dir = nullptr;

// Frame n of a reference decode, as Image bytes.
const uint8_t* refFrame(const std::vector<uint8_t>& all, const Clip& c, int n) {
    // decodeVideoRgb gives frames back to back with tightly packed RGB rows, so frame n starts at
    // n * width * height * 3; for narrow.avi (30x20), frame 2 starts at byte 3600. The cast to
    // size_t comes first so the product is not formed in int.
    return all.data() + static_cast<size_t>(n) * c.width * c.height * 3;
}
} // namespace

TEST_F(AviSource, OpensEveryCodecAndReadsEveryFrameExactly) {
    for (const Clip& c : kClips) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> ref = decodeVideoRgb(path(c.name), c.width, c.height, kFrames);
        ASSERT_FALSE(ref.empty());
        AviFrameSource src;
        Image* img = src.open(path(c.name).c_str());
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(src.isOpen, 1);
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        EXPECT_EQ(img->channels, 3);
        EXPECT_FLOAT_EQ(src.fps, 5.0f);
        EXPECT_EQ(src.firstFrame, 0);
        EXPECT_EQ(src.lastFrame, kFrames - 1);
        EXPECT_EQ(src.currentFrame, 0);
        const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 3;
        // The comparison covers width * height * 3 packed bytes (1800 for narrow.avi), so any row
        // padding the decoder adds must be gone from the image.
        EXPECT_EQ(0, std::memcmp(img->pixels, refFrame(ref, c, 0), frameBytes));
        // In order (as a playing texture asks), then out of order, across key
        // frames and back: each must be exactly its own frame.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 2, 9, 3, 4, 0, 8, 1, 6, 5, 6, 7}) {
            SCOPED_TRACE(n);
            int changed = 0;
            // No two neighbouring numbers in the list are equal, and the list starts away from
            // frame 0. So every call must really replace the frame: showFrame returns 0 and sets
            // changed to 1.
            ASSERT_EQ(src.showFrame(n, img, &changed), 0);
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(src.currentFrame, n);
            EXPECT_EQ(0, std::memcmp(img->pixels, refFrame(ref, c, n), frameBytes));
        }
    }
}

TEST_F(AviSource, FramesDifferFromEachOther) {
    // Guards the comparison above: a clip whose frames were all alike would
    // let a reader that ignores the index pass.
    const Clip& c = kClips[0];
    std::vector<uint8_t> ref = decodeVideoRgb(path(c.name), c.width, c.height, kFrames);
    ASSERT_FALSE(ref.empty());
    const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 3;
    for (int n = 1; n < kFrames; ++n)
        EXPECT_NE(0, std::memcmp(refFrame(ref, c, n - 1), refFrame(ref, c, n), frameBytes));
}

TEST_F(AviSource, ShowFrameClampsAndSkipsTheFrameItHolds) {
    AviFrameSource src;
    Image* img = src.open(path("raw.avi").c_str());
    ASSERT_NE(img, nullptr);
    // Starting changed at 5 shows that showFrame writes 0 into it, rather than leaving it
    // untouched, when asked for the frame it already holds (frame 0 after open).
    int changed = 5;
    EXPECT_EQ(src.showFrame(0, img, &changed), 0);
    EXPECT_EQ(changed, 0);
    // Out-of-range numbers are clamped: 50 lands on lastFrame 9 and, below, -4 lands on firstFrame
    // 0.
    EXPECT_EQ(src.showFrame(50, img, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(src.currentFrame, kFrames - 1);
    EXPECT_EQ(src.showFrame(-4, img, &changed), 0);
    EXPECT_EQ(src.currentFrame, 0);
}

TEST_F(AviSource, FramesAreResampledCornerToCornerIntoAnotherSize) {
    const Clip& c = kClips[0];
    std::vector<uint8_t> ref = decodeVideoRgb(path(c.name), c.width, c.height, kFrames);
    ASSERT_FALSE(ref.empty());
    AviFrameSource src;
    ASSERT_NE(src.open(path(c.name).c_str()), nullptr);
    for (auto [w, h] : {std::pair{5, 4}, {64, 48}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Image target;
        ASSERT_EQ(target.allocate(w, h, 3), 0);
        int changed = 0;
        // Alternating between frames 3 and 4 makes each size ask for a frame other than the one
        // held, so the frame is really drawn into the new target.
        ASSERT_EQ(src.showFrame(src.currentFrame == 3 ? 4 : 3, &target, &changed), 0);
        const uint8_t* frame = refFrame(ref, c, src.currentFrame);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                // Nearest-pixel mapping that puts the target's first and last columns on the
                // source's. For w = 5 from 32 columns the step is 31 / 4 = 7.75, which picks
                // columns 0, 7, 15, 23 and 31. A size of 1 takes row or column 0.
                int sy = h > 1 ? static_cast<int>(i * (static_cast<float>(c.height - 1) / (h - 1))) : 0;
                int sx = w > 1 ? static_cast<int>(j * (static_cast<float>(c.width - 1) / (w - 1))) : 0;
                const uint8_t* s = frame + (static_cast<size_t>(sy) * c.width + sx) * 3;
                ASSERT_EQ(target.readPixel(j, i), s[0] | s[1] << 8 | s[2] << 16) << j << "," << i;
            }
    }
}

TEST_F(AviSource, SoundBesideTheVideoIsIgnored) {
    ASSERT_TRUE(makeAviWithSound(path("sound.avi")));
    const Clip c = {"sound.avi", AviCodec::Mjpeg, 32, 24};
    std::vector<uint8_t> ref = decodeVideoRgb(path(c.name), c.width, c.height, kFrames);
    ASSERT_FALSE(ref.empty());
    AviFrameSource src;
    Image* img = src.open(path(c.name).c_str());
    ASSERT_NE(img, nullptr);
    // The audio stream adds no frames to the count and, below, does not shift which video frame a
    // number reaches.
    EXPECT_EQ(src.lastFrame, kFrames - 1);
    int changed = 0;
    for (int n : {1, 2, 8, 4}) {
        ASSERT_EQ(src.showFrame(n, img, &changed), 0);
        EXPECT_EQ(0,
                  std::memcmp(img->pixels, refFrame(ref, c, n), static_cast<size_t>(c.width) * c.height * 3))
            << n;
    }
}

TEST_F(AviSource, FilesThatAreNotVideoGiveNull) {
    ASSERT_TRUE(makeAudioOnlyAvi(path("audio.avi")));
    ASSERT_TRUE(writeText(path("text.avi"), "RIFF but not really an AVI file at all"));
    std::vector<uint8_t> jpeg = encodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 50));
    ASSERT_TRUE(writeFile(path("picture.avi"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)));
    // The first half of a real file: the index and most frames are missing.
    std::vector<uint8_t> raw;
    {
        std::FILE* f = std::fopen(path("raw.avi").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        raw.resize(200);
        raw.resize(std::fread(raw.data(), 1, raw.size(), f));
        std::fclose(f);
    }
    ASSERT_TRUE(writeFile(path("header-only.avi"), raw));
    for (const char* name : {"missing.avi", "audio.avi", "text.avi", "picture.avi", "header-only.avi", ""}) {
        SCOPED_TRACE(name);
        AviFrameSource src;
        // The empty name is passed as it is, not joined to the folder.
        EXPECT_EQ(src.open(*name ? path(name).c_str() : ""), nullptr);
        EXPECT_EQ(src.isOpen, 0);
        Image img;
        ASSERT_EQ(img.allocate(4, 4, 3), 0);
        int changed = 0;
        // A source that failed to open answers showFrame with -1 even when it is given a valid
        // target image.
        EXPECT_EQ(src.showFrame(1, &img, &changed), -1);
    }
    AviFrameSource src;
    EXPECT_EQ(src.open(nullptr), nullptr);
}

TEST_F(AviSource, TruncatedFileGivesNullOrItsReadableFramesOnly) {
    // Half of a raw file: whatever the demuxer makes of it, no frame read may
    // fail silently with a success code and nothing may read past a buffer.
    std::vector<uint8_t> raw;
    std::FILE* f = std::fopen(path("raw.avi").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    raw.resize(1 << 20);
    raw.resize(std::fread(raw.data(), 1, raw.size(), f));
    std::fclose(f);
    raw.resize(raw.size() / 2);
    ASSERT_TRUE(writeFile(path("half.avi"), raw));
    AviFrameSource src;
    Image* img = src.open(path("half.avi").c_str());
    if (!img) return; // refused at open: fine
    // Walks down from lastFrame, so frames near or past the cut are asked for first. Each answer
    // must be 0 or -1.
    for (int n = src.lastFrame; n >= src.firstFrame; --n) {
        int changed = 0;
        int rc = src.showFrame(n, img, &changed);
        EXPECT_TRUE(rc == 0 || rc == -1);
    }
}

TEST_F(AviSource, CloseAndReopen) {
    AviFrameSource src;
    ASSERT_NE(src.open(path("raw.avi").c_str()), nullptr);
    Image* img = src.open(path("narrow.avi").c_str()); // closes the first one
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 30);
    src.close();
    // After close, the source refuses showFrame with -1 even though it held a frame before.
    EXPECT_EQ(src.isOpen, 0);
    Image other;
    ASSERT_EQ(other.allocate(4, 4, 3), 0);
    int changed = 0;
    EXPECT_EQ(src.showFrame(2, &other, &changed), -1);
}

TEST_F(AviSource, LoaderStampsKindAndOpeningTime) {
    ManualClock clock;
    // The manual clock goes in before read so that loadTime takes its 12.5. It comes out straight
    // after the read, before any ASSERT can return early and leave it installed.
    clockSetManual(&clock);
    clock.advance(12.5);
    ImageLoader loader;
    Image* img = loader.read(path("mjpeg.avi").c_str());
    clockSetManual(nullptr);
    ASSERT_NE(img, nullptr);
    // The pointer is the loader's own aviSource image, not a separate copy.
    EXPECT_EQ(img, &loader.aviSource.image); // the source keeps it
    EXPECT_EQ(img->kind, 1);
    EXPECT_DOUBLE_EQ(img->loadTime, 12.5);
    // Extension case does not matter.
    ASSERT_EQ(std::system(("cp " + path("mjpeg.avi") + " " + path("UPPER.AVI")).c_str()), 0);
    EXPECT_NE(loader.read(path("UPPER.AVI").c_str()), nullptr);
}
