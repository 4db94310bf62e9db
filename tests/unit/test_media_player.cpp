// The media player on files made by GStreamer when the suite starts: frame
// picture sizes, exact copies, the sample count, playing to the end, seeking,
// and files that cannot play.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/MediaPlayer.h"
#include "support/ImageFixtures.h"
#include "support/MediaFixtures.h"
#include "support/TgaFixture.h"

using platform::MediaPlayer;

namespace {
class MediaPlayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::useSilentAudio(true);
        dir = new TempDir();
        ASSERT_TRUE(makeTestVideo(path("320x240.ogg"), "ogg", 320, 240, 5, 10));
        ASSERT_TRUE(makeTestVideo(path("640x480.avi"), "avi", 640, 480, 3, 10));
        ASSERT_TRUE(makeTestVideo(path("1024x768.avi"), "avi", 1024, 768, 2, 10));
        // 30 pixels wide: rows of 90 bytes padded to 92 in every sample.
        ASSERT_TRUE(makeTestVideo(path("narrow.avi"), "avi", 30, 20, 12, 30, "smpte", true));
        // The same pictures without the sound, for the reference decode.
        ASSERT_TRUE(makeTestVideo(path("narrow_silent.avi"), "avi", 30, 20, 12, 30, "smpte", false));
        ASSERT_TRUE(makeTestWav(path("tone.wav"), 1.0));
        ASSERT_TRUE(writeText(path("notes.avi"), "this is not a video\n"));
        // The first part of a video: the header promises more than there is.
        std::vector<uint8_t> whole;
        {
            std::FILE* f = std::fopen(path("640x480.avi").c_str(), "rb");
            ASSERT_NE(f, nullptr);
            whole.resize(4096);
            whole.resize(std::fread(whole.data(), 1, whole.size(), f));
            std::fclose(f);
        }
        ASSERT_TRUE(writeFile(path("truncated.avi"), whole));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string path(const char* name) { return dir->file(name); }

    // Polls until the condition holds or the time is up (a loaded machine
    // plays slowly).
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }
    static TempDir* dir;
};
TempDir* MediaPlayerTest::dir = nullptr;
} // namespace

TEST_F(MediaPlayerTest, FramePictureSizesFollowTheVideo) {
    struct Case {
        const char* file;
        int exact;
        int w, h;
    } cases[] = {
        {"320x240.ogg", 0, 256, 128}, {"640x480.avi", 0, 512, 256}, {"1024x768.avi", 0, 512, 512},
        {"320x240.ogg", 1, 320, 240}, {"narrow.avi", 1, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MediaPlayer p;
        p.setExactSize(c.exact);
        ASSERT_EQ(p.open(path(c.file).c_str(), 1, 0), 0);
        EXPECT_EQ(p.isOpen(), 1);
        EXPECT_EQ(p.isPlaying(), 0);
        std::lock_guard<std::mutex> lock(p.frameMutex());
        EXPECT_EQ(p.frameImage().width, c.w);
        EXPECT_EQ(p.frameImage().height, c.h);
    }
    // A requested size wins over both.
    MediaPlayer p;
    p.setExactSize(1);
    p.setRequestedSize(1, 64, 32);
    ASSERT_EQ(p.open(path("320x240.ogg").c_str(), 1, 1), 0);
    std::lock_guard<std::mutex> lock(p.frameMutex());
    EXPECT_EQ(p.frameImage().width, 64);
    EXPECT_EQ(p.frameImage().height, 32);
}

TEST_F(MediaPlayerTest, ExactSizeCopiesANarrowVideoWithoutSlantAndSeeksToTheFrame) {
    const std::vector<uint8_t> ref = decodeVideoRgb(path("narrow_silent.avi"), 30, 20, 12);
    ASSERT_FALSE(ref.empty());
    const size_t frameBytes = 30 * 20 * 3;
    MediaPlayer p;
    p.setExactSize(1);
    ASSERT_EQ(p.open(path("narrow.avi").c_str(), 1, 1), 0);
    EXPECT_NEAR(p.duration(), 12.0 / 30.0, 0.01);
    {
        std::lock_guard<std::mutex> lock(p.frameMutex());
        ASSERT_EQ(p.frameImage().pixels.size(), frameBytes);
        EXPECT_EQ(0, std::memcmp(p.frameImage().pixels.data(), ref.data(), frameBytes));
    }
    for (int n : {7, 2}) {
        p.seek(n / 30.0);
        double at = -1, length = 0;
        ASSERT_EQ(p.getPosition(&at, &length), 0);
        EXPECT_NEAR(at, n / 30.0, 0.001);
        std::lock_guard<std::mutex> lock(p.frameMutex());
        EXPECT_EQ(0, std::memcmp(p.frameImage().pixels.data(), ref.data() + n * frameBytes, frameBytes))
            << "frame " << n;
    }
}

TEST_F(MediaPlayerTest, PlaysToTheEndCopyingEveryThirdSample) {
    MediaPlayer p;
    p.setExactSize(1);
    ASSERT_EQ(p.open(path("narrow.avi").c_str(), 1, 1), 0);
    p.setSamplesPerFrame(3);
    const unsigned before = p.frameSerial(); // the still picture shown while stopped
    EXPECT_EQ(p.isRunning(), 1);             // stopped before its end
    ASSERT_EQ(p.play(), 0);
    EXPECT_EQ(p.isPlaying(), 1);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    // Twelve samples: the 3rd, 6th, 9th and 12th were copied.
    EXPECT_EQ(p.frameSerial() - before, 4u);
    EXPECT_EQ(p.isPlaying(), 0);
    double at = 0, length = 0;
    ASSERT_EQ(p.getPosition(&at, &length), 0);
    EXPECT_DOUBLE_EQ(at, length);
    // The last copied sample is the last frame.
    const std::vector<uint8_t> ref = decodeVideoRgb(path("narrow_silent.avi"), 30, 20, 12);
    ASSERT_FALSE(ref.empty());
    std::lock_guard<std::mutex> lock(p.frameMutex());
    EXPECT_EQ(0, std::memcmp(p.frameImage().pixels.data(), ref.data() + 11 * 1800, 1800));
}

TEST_F(MediaPlayerTest, AStreamThatBreaksOffEndsAsAtItsEndAndCanPlayAgain) {
    MediaPlayer p;
    p.setExactSize(1);
    ASSERT_EQ(p.open(path("narrow_silent.avi").c_str(), 1, 0), 0);
    // The decoder fails at the fifth of twelve pictures.
    p.failAfterFrames(5);
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    // Not stuck on its last picture, closed: at its end, as a clip that
    // played through, so the range check stops or loops it.
    EXPECT_EQ(p.isOpen(), 1);
    EXPECT_EQ(p.isStarted(), 1);
    EXPECT_EQ(p.isPlaying(), 0);
    double at = 0, length = 0;
    ASSERT_EQ(p.getPosition(&at, &length), 0);
    EXPECT_GT(length, 0.0);
    EXPECT_DOUBLE_EQ(at, length);
    // A seek shows the first picture again, and it plays to its real end.
    p.seek(0.0);
    ASSERT_EQ(p.getPosition(&at, &length), 0);
    EXPECT_DOUBLE_EQ(at, 0.0);
    const std::vector<uint8_t> ref = decodeVideoRgb(path("narrow_silent.avi"), 30, 20, 12);
    ASSERT_FALSE(ref.empty());
    {
        std::lock_guard<std::mutex> lock(p.frameMutex());
        EXPECT_EQ(0, std::memcmp(p.frameImage().pixels.data(), ref.data(), 1800));
    }
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    std::lock_guard<std::mutex> lock(p.frameMutex());
    EXPECT_EQ(0, std::memcmp(p.frameImage().pixels.data(), ref.data() + 11 * 1800, 1800));
}

TEST_F(MediaPlayerTest, SoundPlaysInTheDefaultModeStopsSeeksAndRestarts) {
    MediaPlayer p;
    ASSERT_EQ(p.open(path("tone.wav").c_str(), 0, 1), 0);
    EXPECT_NEAR(p.duration(), 1.0, 0.01);
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] {
        double at = 0;
        p.getPosition(&at, nullptr);
        return at > 0.2;
    }));
    ASSERT_EQ(p.stop(), 0);
    double stoppedAt = 0;
    p.getPosition(&stoppedAt, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double later = 0;
    p.getPosition(&later, nullptr);
    EXPECT_NEAR(later, stoppedAt, 0.02) << "a stopped clip does not move";
    p.seek(0.5);
    p.getPosition(&later, nullptr);
    EXPECT_NEAR(later, 0.5, 0.01);
    p.seek(-3.0);
    p.getPosition(&later, nullptr);
    EXPECT_NEAR(later, 0.0, 0.01);
    // To the end, and again after a seek back.
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    ASSERT_EQ(p.stop(), 0);
    p.seek(0.8);
    EXPECT_EQ(p.isRunning(), 1);
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    // A video file in the default mode plays its sound only.
    MediaPlayer v;
    ASSERT_EQ(v.open(path("narrow.avi").c_str(), 0, 1), 0);
    EXPECT_EQ(v.frameSerial(), 0u);
}

TEST_F(MediaPlayerTest, PlayRangeEndsAtItsEnd) {
    MediaPlayer p;
    ASSERT_EQ(p.open(path("tone.wav").c_str(), 0, 1), 0);
    ASSERT_EQ(p.playRange(0.2, 0.4), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    double at = 0;
    p.getPosition(&at, nullptr);
    EXPECT_NEAR(at, 0.4, 0.001);
    // Seeking clears the range's end: the clip plays on to its own end.
    p.seek(0.5);
    ASSERT_EQ(p.play(), 0);
    ASSERT_TRUE(waitFor([&] { return p.isRunning() == 0; }));
    p.getPosition(&at, nullptr);
    EXPECT_DOUBLE_EQ(at, p.duration());
}

TEST_F(MediaPlayerTest, FilesThatCannotPlayFailTheOpen) {
    struct Case {
        const char* file;
        int textureMode;
    } cases[] = {
        {"missing.avi", 1},
        {"missing.avi", 0},
        {"notes.avi", 1},
        {"notes.avi", 0},
        {"truncated.avi", 1},
        {"tone.wav", 1}, // texture mode needs a picture
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.textureMode ? " texture" : " default"));
        MediaPlayer p;
        EXPECT_EQ(p.open(c.file[0] ? path(c.file).c_str() : "", c.textureMode, 1), -1);
        EXPECT_EQ(p.isOpen(), 0);
        EXPECT_EQ(p.play(), -1);
        EXPECT_EQ(p.stop(), -1);
        EXPECT_EQ(p.isRunning(), 0);
        double at = 5, length = 5;
        EXPECT_EQ(p.getPosition(&at, &length), -1);
        EXPECT_EQ(at, 0.0);
        EXPECT_EQ(length, 0.0);
        p.seek(1.0); // nothing to do, nothing breaks
    }
    // A folder is not a media file.
    MediaPlayer p;
    EXPECT_EQ(p.open(dir->path.c_str(), 0, 1), -1);
    EXPECT_EQ(p.open(nullptr, 0, 1), -1);
}

TEST_F(MediaPlayerTest, ReopeningClosesTheFirstFile) {
    MediaPlayer p;
    ASSERT_EQ(p.open(path("narrow.avi").c_str(), 1, 0), 0);
    ASSERT_EQ(p.play(), 0);
    ASSERT_EQ(p.open(path("640x480.avi").c_str(), 1, 0), 0);
    EXPECT_EQ(p.isPlaying(), 0);
    EXPECT_NEAR(p.duration(), 0.3, 0.01);
    std::lock_guard<std::mutex> lock(p.frameMutex());
    EXPECT_EQ(p.frameImage().width, 512);
}
