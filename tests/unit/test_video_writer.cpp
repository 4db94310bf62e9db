// Writing video files: every codec, the frame layout, key frames, failures,
// and the codec chooser in front of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodecChooser.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/VideoReader.h"
#include "platform/VideoWriter.h"
#include "recording/AviWriter.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

using namespace platform;

namespace {

// Frame n: the top half red, the bottom half blue, and a green bar whose
// brightness counts the frames, in the writer's layout (B, G, R, bottom row
// first, rows unpadded).
std::vector<uint8_t> patternFrame(int width, int height, int n) {
    std::vector<uint8_t> f(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &f[(static_cast<size_t>(y) * width + x) * 3];
            const bool bottom = y < height / 2; // y = 0 is the bottom row
            p[0] = bottom ? 220 : 20;
            p[1] = x < width / 4 ? static_cast<uint8_t>(20 + 20 * n) : 20;
            p[2] = bottom ? 20 : 220;
        }
    }
    return f;
}

struct Rgb {
    int r, g, b;
};
// A pixel of a decoded frame (R, G, B, bottom row first).
Rgb at(const std::vector<uint8_t>& frames, int width, int height, int n, int x, int y) {
    const uint8_t* p =
        &frames[(static_cast<size_t>(n) * width * height + static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

bool writeClip(const std::string& path, VideoCodec codec, int width, int height, int frames,
               std::string* why) {
    VideoWriter w;
    if (w.open(path.c_str(), width, height, 30, codec) != 0) {
        *why = w.error();
        return false;
    }
    for (int n = 0; n < frames; ++n) {
        std::vector<uint8_t> f = patternFrame(width, height, n);
        if (w.write(n, f.data(), f.size()) != 0) {
            *why = w.error();
            return false;
        }
    }
    if (w.close() != 0) {
        *why = w.error();
        return false;
    }
    return true;
}

} // namespace

TEST(VideoWriter, TheThreeCodecsArePresent) {
    // The packages the program installs bring all three; a missing one is a
    // broken installation, not something to skip.
    for (VideoCodec c : {VideoCodec::Raw, VideoCodec::Mjpeg, VideoCodec::Mpeg4})
        EXPECT_TRUE(videoCodecPresent(c)) << videoCodecName(c);
}

TEST(VideoWriter, EveryCodecWritesFramesThatDecodeRightSideUp) {
    struct Case {
        VideoCodec codec;
        int width, height;
        int tolerance; // lossy codecs may move a colour a little
    };
    const Case cases[] = {
        {VideoCodec::Raw, 64, 48, 0},
        {VideoCodec::Mjpeg, 64, 48, 24},
        {VideoCodec::Mpeg4, 64, 48, 40},
        // 30 pixels: rows of 90 bytes that GStreamer pads to 92.
        {VideoCodec::Raw, 30, 20, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(videoCodecName(c.codec)) + " " + std::to_string(c.width));
        const std::string path =
            dir.file(std::string(videoCodecName(c.codec)) + std::to_string(c.width) + ".avi");
        std::string why;
        ASSERT_TRUE(writeClip(path, c.codec, c.width, c.height, 8, &why)) << why;

        VideoReader reader;
        ASSERT_EQ(reader.open(path.c_str()), 0);
        EXPECT_EQ(reader.frameCount(), 8);
        EXPECT_EQ(reader.width(), c.width);
        EXPECT_EQ(reader.height(), c.height);
        EXPECT_EQ(reader.rateNumerator() / reader.rateDenominator(), 30);

        std::vector<uint8_t> frames = decodeVideoRgb(path, c.width, c.height, 8);
        ASSERT_FALSE(frames.empty());
        for (int n : {0, 3, 7}) {
            Rgb bottom = at(frames, c.width, c.height, n, c.width - 4, 2);
            Rgb top = at(frames, c.width, c.height, n, c.width - 4, c.height - 3);
            Rgb bar = at(frames, c.width, c.height, n, 1, c.height - 3);
            EXPECT_NEAR(bottom.b, 220, c.tolerance) << "frame " << n;
            EXPECT_NEAR(bottom.r, 20, c.tolerance) << "frame " << n;
            EXPECT_NEAR(top.r, 220, c.tolerance) << "frame " << n;
            EXPECT_NEAR(top.b, 20, c.tolerance) << "frame " << n;
            EXPECT_NEAR(bar.g, 20 + 20 * n, c.tolerance) << "frame " << n;
        }
    }
}

namespace {
// The flags of every video frame in an AVI file's index ("idx1": entries of
// chunk id, flags, offset and size).
std::vector<uint32_t> indexFlags(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    std::vector<uint32_t> flags;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "idx1", 4) != 0) continue;
        size_t size = u32(i + 4);
        for (size_t e = i + 8; e + 16 <= bytes.size() && e + 16 <= i + 8 + size; e += 16)
            if (bytes[e] == '0' && bytes[e + 1] == '0' && bytes[e + 2] == 'd') flags.push_back(u32(e + 4));
        break;
    }
    return flags;
}
} // namespace

TEST(VideoWriter, EveryFrameIsAKeyFrame) {
    TempDir dir;
    for (VideoCodec codec : {VideoCodec::Raw, VideoCodec::Mjpeg, VideoCodec::Mpeg4}) {
        SCOPED_TRACE(videoCodecName(codec));
        const std::string path = dir.file(std::string(videoCodecName(codec)) + ".avi");
        std::string why;
        ASSERT_TRUE(writeClip(path, codec, 64, 48, 12, &why)) << why;
        std::vector<uint32_t> flags = indexFlags(path);
        ASSERT_EQ(flags.size(), 12u);
        for (size_t i = 0; i < flags.size(); ++i)
            EXPECT_NE(flags[i] & 0x10u, 0u) << "frame " << i << " is not a key frame";
    }
}

namespace {
// The video stream format's biSizeImage: the "strf" chunk that follows the
// "strh" of type "vids". 0 when there is none.
uint32_t videoImageSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<uint8_t> bytes(65536);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    bool video = false;
    for (size_t i = 0; i + 8 + 24 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "strh", 4) == 0) video = std::memcmp(&bytes[i + 8], "vids", 4) == 0;
        if (video && std::memcmp(&bytes[i], "strf", 4) == 0)
            return static_cast<uint32_t>(bytes[i + 28]) | static_cast<uint32_t>(bytes[i + 29]) << 8 |
                   static_cast<uint32_t>(bytes[i + 30]) << 16 | static_cast<uint32_t>(bytes[i + 31]) << 24;
    }
    return 0;
}
} // namespace

TEST(VideoWriter, TheFrameFormatGivesTheSizeOfAWholeFrame) {
    TempDir dir;
    struct Case {
        VideoCodec codec;
        int width, height;
        uint32_t sizeImage; // 3 bytes a pixel, rows padded to 4 bytes
    };
    const Case cases[] = {
        {VideoCodec::Raw, 320, 240, 230400},
        {VideoCodec::Raw, 34, 20, 104 * 20},
        {VideoCodec::Mjpeg, 320, 240, 230400},
        {VideoCodec::Mpeg4, 64, 48, 9216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(videoCodecName(c.codec)) + " " + std::to_string(c.width));
        const std::string path = dir.file("size.avi");
        std::string why;
        ASSERT_TRUE(writeClip(path, c.codec, c.width, c.height, 2, &why)) << why;
        EXPECT_EQ(videoImageSize(path), c.sizeImage);
        // The file still reads as it did.
        VideoReader reader;
        ASSERT_EQ(reader.open(path.c_str()), 0);
        EXPECT_EQ(reader.frameCount(), 2);
    }
}

TEST(VideoWriter, FailuresSayWhy) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        int width, height, fps;
    };
    const Case cases[] = {
        {"a folder that does not exist", dir.file("no/such/out.avi"), 64, 48, 30},
        {"a frame too small", dir.file("small.avi"), 8, 48, 30},
        {"a frame too large", dir.file("large.avi"), 64, 5000, 30},
        {"no frames per second", dir.file("still.avi"), 64, 48, 0},
        {"no name", "", 64, 48, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoWriter w;
        EXPECT_EQ(w.open(c.path.c_str(), c.width, c.height, c.fps, VideoCodec::Raw), -1);
        EXPECT_FALSE(w.isOpen());
        EXPECT_FALSE(w.error().empty());
    }
    // A frame of the wrong size, and writing to a closed writer.
    VideoWriter w;
    ASSERT_EQ(w.open(dir.file("ok.avi").c_str(), 64, 48, 30, VideoCodec::Raw), 0);
    std::vector<uint8_t> small(10);
    EXPECT_EQ(w.write(0, small.data(), small.size()), -1);
    EXPECT_FALSE(w.error().empty());
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(w.write(0, small.data(), small.size()), -1);
}

TEST(VideoWriter, AFullDiskIsReportedNotIgnored) {
    // /dev/full takes the file but fails every write.
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0) << "this test needs /dev/full";
    VideoWriter w;
    ASSERT_EQ(w.open("/dev/full", 320, 240, 30, VideoCodec::Raw), 0) << w.error();
    bool failed = false;
    std::vector<uint8_t> f = patternFrame(320, 240, 0);
    for (int n = 0; n < 200 && !failed; ++n)
        failed = w.write(n, f.data(), f.size()) != 0;
    if (!failed) failed = w.close() != 0;
    EXPECT_TRUE(failed);
    EXPECT_FALSE(w.error().empty());
}

namespace {
// Answers the codec chooser by picking an entry of its list (or cancelling).
struct ChooserAnswer {
    int pick = -1; // list entry to select; -1 leaves the selection
    int answer = IDOK;
    std::vector<std::string> shown; // the entries the chooser listed
    int offered = -1;               // the entry selected when it opened
    ChooserAnswer() {
        setModalResponder([this](const ModalRequest& r) {
            if (r.kind != ModalKind::Dialog || r.dialogId != IDD_CODECCHOOSER) return IDCANCEL;
            char text[100];
            for (int i = 0; i < listCount(r.dialog, IDC_CODEC_LIST); ++i) {
                listGetText(r.dialog, IDC_CODEC_LIST, i, text, sizeof text);
                shown.push_back(text);
            }
            offered = listGetCurSel(r.dialog, IDC_CODEC_LIST);
            if (pick >= 0) selectListItem(r.dialog, IDC_CODEC_LIST, pick);
            if (answer == IDOK) {
                pressControl(r.dialog, IDOK);
                return IDOK;
            }
            pressControl(r.dialog, IDCANCEL);
            return IDCANCEL;
        });
    }
    ~ChooserAnswer() { setModalResponder(nullptr); }
};
} // namespace

TEST(CodecChooser, ListsThePresentEncodersAndRemembersTheChoice) {
    ChooserAnswer person;
    person.pick = 0; // Full Frames (Uncompressed)
    VideoCodec codec = VideoCodec::Mpeg4;
    ASSERT_EQ(chooseVideoCodec(nullptr, &codec), IDOK);
    EXPECT_EQ(codec, VideoCodec::Raw);
    EXPECT_EQ(person.shown,
              (std::vector<std::string>{"Full Frames (Uncompressed)", "Motion JPEG", "MPEG-4 Video"}));
    // Next time the last choice is offered first, and OK alone takes it.
    person.pick = -1;
    codec = VideoCodec::Mpeg4;
    ASSERT_EQ(chooseVideoCodec(nullptr, &codec), IDOK);
    EXPECT_EQ(person.offered, 0);
    EXPECT_EQ(codec, VideoCodec::Raw);
    person.pick = 2;
    ASSERT_EQ(chooseVideoCodec(nullptr, &codec), IDOK);
    EXPECT_EQ(codec, VideoCodec::Mpeg4);
    EXPECT_EQ(rememberedVideoCodec(), VideoCodec::Mpeg4);
}

TEST(AviWriterOpen, TheRenderFilesLifeFromOpenToClose) {
    TempDir dir;
    ChooserAnswer person;
    person.pick = 0;
    AviWriter w;

    // No name: nothing opens and nothing is wrong.
    EXPECT_EQ(w.openFile("", 320, 240, 30, 30), -1);
    EXPECT_EQ(w.open, 0);
    EXPECT_TRUE(w.error().empty());

    // The frame layout of a 320 x 240 render.
    const std::string first = dir.file("first.avi");
    ASSERT_EQ(w.openFile(first.c_str(), 320, 240, 3, 30), 0) << w.error();
    EXPECT_EQ(w.open, 1);
    EXPECT_EQ(w.frameFormat.sizeImage, 230400);
    EXPECT_EQ(w.frameFormat.bitCount, 24);
    EXPECT_EQ(w.streamInfo.rate, 30);
    EXPECT_EQ(w.streamInfo.length, 3);
    EXPECT_EQ(w.frameImage.width, 320);
    std::vector<uint8_t> f = patternFrame(320, 240, 1);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(w.writeFrame(n, f.data()), 0);

    // Opening again finishes the first file before making the second.
    const std::string second = dir.file("second.avi");
    ASSERT_EQ(w.openFile(second.c_str(), 64, 48, 1, 30), 0);
    VideoReader reader;
    ASSERT_EQ(reader.open(first.c_str()), 0);
    EXPECT_EQ(reader.frameCount(), 3);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(w.open, 0);
    EXPECT_EQ(w.frameImage.pixels, nullptr);
    // A closed writer writes nothing.
    EXPECT_EQ(w.writeFrame(0, f.data()), -1);

    // Cancelling the chooser leaves the writer closed, says nothing, makes no file.
    person.answer = IDCANCEL;
    const std::string third = dir.file("third.avi");
    EXPECT_EQ(w.openFile(third.c_str(), 64, 48, 1, 30), -1);
    EXPECT_EQ(w.open, 0);
    EXPECT_TRUE(w.error().empty());
    struct stat st;
    EXPECT_NE(stat(third.c_str(), &st), 0);

    // A file that cannot be made is reported.
    person.answer = IDOK;
    EXPECT_EQ(w.openFile(dir.file("no/such/x.avi").c_str(), 64, 48, 1, 30), -1);
    EXPECT_EQ(w.open, 0);
    EXPECT_FALSE(w.error().empty());
}
