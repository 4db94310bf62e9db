// The copy of decoded video samples into the frame picture: which streams are
// taken, the picture's size, the row layout of samples and the sample count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/TextureRenderer.h"

using namespace platform;

namespace {
// Builds the one description checkMediaType accepts: major type video, subtype RGB24, format
// VideoInfo. The cases below change a single field of it.
VideoMediaType rgb24(int w, int h) {
    VideoMediaType t;
    t.majorType = "video";
    t.subtype = "RGB24";
    t.formatType = "VideoInfo";
    t.width = w;
    t.height = h;
    return t;
}

// A packed 24-bit sample whose pixel (x, y) (y from the bottom) holds the
// bytes B = x, G = y, R = tag, with rows padded to `pitch` by 0xEE bytes.
std::vector<uint8_t> sample(int w, int h, int pitch, uint8_t tag, bool topRowFirst) {
    // Every byte starts as 0xEE, so a copy that took padding for pixels would show up as wrong
    // values. With topRowFirst the bottom row (y = 0) is stored last, at h - 1.
    std::vector<uint8_t> s(static_cast<size_t>(pitch) * h, 0xEE);
    for (int y = 0; y < h; ++y) {
        const int stored = topRowFirst ? h - 1 - y : y;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s[static_cast<size_t>(stored) * pitch + static_cast<size_t>(x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = tag;
        }
    }
    return s;
}

const uint8_t* pixelAt(const FrameImage& f, int x, int y) {
    return &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
}
} // namespace

TEST(TextureRenderer, TakesOnlyPacked24BitVideoDescribedAsVideoInformation) {
    struct Case {
        const char *major, *subtype, *format;
        int expected;
    } cases[] = {
        {"video", "RGB24", "VideoInfo", kRenderOk},      {"video", "RGB24", "WaveFormat", kRenderBadFormat},
        {"video", "RGB24", nullptr, kRenderBadFormat},   {"audio", "RGB24", "VideoInfo", kRenderRefused},
        {"video", "RGB32", "VideoInfo", kRenderRefused}, {"video", "I420", "VideoInfo", kRenderRefused},
        {"video", nullptr, "VideoInfo", kRenderRefused},
    };
    for (const Case& c : cases) {
        VideoMediaType t = rgb24(16, 16);
        t.majorType = c.major;
        t.subtype = c.subtype;
        t.formatType = c.format;
        // A wrong or missing format type gives kRenderBadFormat. A wrong or missing major type or
        // subtype gives kRenderRefused.
        EXPECT_EQ(TextureRenderer::checkMediaType(&t), c.expected)
            << (c.major ? c.major : "-") << " " << (c.subtype ? c.subtype : "-") << " "
            << (c.format ? c.format : "-");
    }
    EXPECT_EQ(TextureRenderer::checkMediaType(nullptr), kRenderNullPointer);
}

TEST(TextureRenderer, FramePictureSizeFollowsTheVideoOrTheRequest) {
    struct Case {
        int vw, vh, exact, requested, rw, rh;
        int w, h, exactAfter;
    } cases[] = {
        {320, 240, 0, 0, 0, 0, 256, 128, 0},  {640, 480, 0, 0, 0, 0, 512, 256, 0},
        {1024, 768, 0, 0, 0, 0, 512, 512, 0}, {255, 256, 0, 0, 0, 0, 128, 256, 0},
        {511, 512, 0, 0, 0, 0, 256, 512, 0},  {320, 240, 1, 0, 0, 0, 320, 240, 1},
        {320, -240, 1, 0, 0, 0, 320, 240, 1}, {320, 240, 1, 1, 64, 32, 64, 32, 0},
        {30, 20, 0, 1, 100, 10, 100, 10, 0},
    };
    // Without exactSize, 320x240 becomes 256x128, 255 wide becomes 128 and 256 stays 256, and no
    // side in these cases goes past 512. exactSize keeps the video's size and takes the absolute
    // height. A requested size wins over both, need not be a power of two, and clears exactSize.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vw) + "x" + std::to_string(c.vh));
        FrameImage f;
        TextureRenderer r;
        r.target = &f;
        r.exactSize = c.exact;
        r.useRequestedSize = c.requested;
        r.requestedWidth = c.rw;
        r.requestedHeight = c.rh;
        ASSERT_EQ(r.setMediaType(rgb24(c.vw, c.vh)), kRenderOk);
        EXPECT_EQ(f.width, c.w);
        EXPECT_EQ(f.height, c.h);
        EXPECT_EQ(f.pixels.size(), static_cast<size_t>(c.w) * c.h * 3);
        EXPECT_EQ(r.exactSize, c.exactAfter);
        EXPECT_EQ(r.videoHeight, c.vh < 0 ? -c.vh : c.vh);
    }
    // Without a target only the video's size is taken.
    TextureRenderer r;
    ASSERT_EQ(r.setMediaType(rgb24(30, 20)), kRenderOk);
    // A row of 30 pixels is 90 bytes, rounded up to the next multiple of 4: 92.
    EXPECT_EQ(r.rowPitch, 92);
}

TEST(TextureRenderer, NarrowRowsWithPaddingCopyExactlyWithoutSlantInEitherRowOrder) {
    // 30 pixels: 90 bytes of pixels and 2 of padding in each row.
    for (bool topFirst : {false, true}) {
        SCOPED_TRACE(topFirst ? "top row first" : "bottom row first");
        FrameImage f;
        TextureRenderer r;
        r.target = &f;
        r.exactSize = 1;
        ASSERT_EQ(r.setMediaType(rgb24(30, 20)), kRenderOk);
        ASSERT_EQ(r.rowPitch, 92);
        std::vector<uint8_t> s = sample(30, 20, 92, 200, topFirst);
        // The third argument is the stride. This case and the ones below expect a stride of 0 to
        // copy with the pitch that setMediaType worked out.
        ASSERT_EQ(r.doRenderSample(s.data(), s.size(), 0, topFirst), kRenderOk);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint8_t* p = pixelAt(f, x, y);
                // B, G, R in the sample become R, G, B.
                ASSERT_EQ(p[0], 200) << x << "," << y;
                // The green byte still equals y in both row orders, so picture row y is always the
                // sample's bottom-up row y and the picture is never flipped.
                ASSERT_EQ(p[1], y) << x << "," << y;
                ASSERT_EQ(p[2], x) << x << "," << y;
            }
    }
}

TEST(TextureRenderer, ResamplingTakesTheNearestSourceRowAndColumnBelow) {
    FrameImage f;
    TextureRenderer r;
    r.target = &f;
    ASSERT_EQ(r.setMediaType(rgb24(200, 100)), kRenderOk);
    // A 200x100 stream gets a 128x128 picture, so the 100 rows are stretched, not cut.
    ASSERT_EQ(f.width, 128);
    ASSERT_EQ(f.height, 128);
    std::vector<uint8_t> s = sample(200, 100, r.rowPitch, 7, false);
    ASSERT_EQ(r.doRenderSample(s.data(), s.size(), 0, false), kRenderOk);
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j) {
            const uint8_t* p = pixelAt(f, j, i);
            // The source column is j x 200/128 truncated, so j = 127 reads column 198. Row i = 127
            // reads row 99.
            ASSERT_EQ(p[2], static_cast<int>(j * (200.0f / 128.0f))) << j << "," << i;
            ASSERT_EQ(p[1], static_cast<int>(i * (100.0f / 128.0f))) << j << "," << i;
        }
}

// Each sample carries its own tag in R, which lands in the picture's first byte. The first pixel
// equals n only on samples that were actually copied.
TEST(TextureRenderer, EveryThirdSampleIsCopied) {
    FrameImage f;
    TextureRenderer r;
    r.target = &f;
    r.exactSize = 1;
    r.samplesPerFrame = 3;
    ASSERT_EQ(r.setMediaType(rgb24(4, 4)), kRenderOk);
    std::vector<int> copied;
    for (int n = 1; n <= 10; ++n) {
        std::vector<uint8_t> s = sample(4, 4, r.rowPitch, static_cast<uint8_t>(n), false);
        ASSERT_EQ(r.doRenderSample(s.data(), s.size(), 0, false), kRenderOk);
        if (pixelAt(f, 0, 0)[0] == n) copied.push_back(n);
    }
    // With samplesPerFrame 3, the third, sixth and ninth samples are the ones copied.
    EXPECT_EQ(copied, (std::vector<int>{3, 6, 9}));
    // 0 and 1 copy every sample.
    for (int every : {0, 1}) {
        r.samplesPerFrame = every;
        // The counter is reset so the count left from the loop above does not shift which sample
        // is copied.
        r.sampleCounter = 0;
        for (int n = 20; n < 23; ++n) {
            std::vector<uint8_t> s = sample(4, 4, r.rowPitch, static_cast<uint8_t>(n), false);
            r.doRenderSample(s.data(), s.size(), 0, false);
            EXPECT_EQ(pixelAt(f, 0, 0)[0], n);
        }
    }
}

TEST(TextureRenderer, ShortOrMissingSamplesAndEarlySamplesLeaveThePictureAlone) {
    FrameImage f;
    TextureRenderer r;
    r.target = &f;
    r.exactSize = 1;
    // Before the media type there is no picture: counted, not copied.
    std::vector<uint8_t> early = sample(30, 20, 92, 9, false);
    // Before setMediaType there is no picture, yet the call still returns kRenderOk.
    EXPECT_EQ(r.doRenderSample(early.data(), early.size(), 92, false), kRenderOk);
    EXPECT_FALSE(f.hasPixels());
    ASSERT_EQ(r.setMediaType(rgb24(30, 20)), kRenderOk);
    std::vector<uint8_t> s = sample(30, 20, 92, 9, false);
    EXPECT_EQ(r.doRenderSample(nullptr, 100, 0, false), kRenderNullPointer);
    // One byte short of the last row, and a stride shorter than a row.
    EXPECT_EQ(r.doRenderSample(s.data(), 92 * 19 + 89, 0, false), kRenderOk);
    EXPECT_EQ(r.doRenderSample(s.data(), s.size(), 60, false), kRenderOk);
    // An all-zero picture shows that neither the short sample nor the 60-byte stride copied
    // anything.
    for (uint8_t b : f.pixels)
        ASSERT_EQ(b, 0);
    // A stream larger than any picture is refused.
    EXPECT_EQ(r.setMediaType(rgb24(kMaxVideoSide + 1, 10)), kRenderRefused);
}
