// Recordings fed to the microphone: reading raw files whole, the samples
// around a frame's time, and the microphone measuring fed buffers without
// opening a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/MicInput.h"
#include "input/MicRecording.h"
#include "input/MicSource.h"
#include "support/TgaFixture.h"

namespace {

std::string writeBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<int16_t> copied(const MicRecording& r, int64_t begin, int count) {
    std::vector<int16_t> out(static_cast<size_t>(count), 123);
    r.copy(begin, out.data(), count);
    return out;
}

TEST(MicRecording, ReadsLittleEndianSamplesWithSilenceAroundThem) {
    TempDir dir;
    // 1, -2, 0x7fff, -32768 as little-endian pairs.
    MicRecording r;
    ASSERT_EQ(r.load(writeBytes(dir, "four.raw", {0x01, 0x00, 0xfe, 0xff, 0xff, 0x7f, 0x00, 0x80}).c_str()),
              0);
    EXPECT_EQ(r.sampleCount(), 4);
    EXPECT_TRUE(r.warning().empty());
    EXPECT_EQ(copied(r, 0, 4), (std::vector<int16_t>{1, -2, 32767, -32768}));
    EXPECT_EQ(copied(r, -2, 4), (std::vector<int16_t>{0, 0, 1, -2}));
    EXPECT_EQ(copied(r, 3, 3), (std::vector<int16_t>{-32768, 0, 0}));
    EXPECT_EQ(copied(r, -10, 3), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(copied(r, 100, 2), (std::vector<int16_t>{0, 0}));
}

TEST(MicRecording, OddAndEmptyFilesAreReadAsFarAsTheyGo) {
    TempDir dir;
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t samples;
        bool warned;
    } cases[] = {
        {"empty", {}, 0, false},
        {"one byte", {0x05}, 0, true},
        {"a sample and a half", {0x10, 0x00, 0x7f}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MicRecording r;
        ASSERT_EQ(r.load(writeBytes(dir, "odd.raw", c.bytes).c_str()), 0);
        EXPECT_EQ(r.sampleCount(), c.samples);
        EXPECT_EQ(!r.warning().empty(), c.warned) << r.warning();
        std::vector<int16_t> expected(3, 0);
        if (c.samples == 1) expected[1] = 16;
        EXPECT_EQ(copied(r, -1, 3), expected);
    }
}

TEST(MicRecording, ALongFileReadsWholeAcrossChunks) {
    // Longer than one read, and of odd length, so a sample straddles reads.
    TempDir dir;
    std::vector<uint8_t> bytes;
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(i * 7);
        bytes.push_back(static_cast<uint8_t>(v & 0xff));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    bytes.push_back(0x33);
    MicRecording r;
    ASSERT_EQ(r.load(writeBytes(dir, "long.raw", bytes).c_str()), 0);
    ASSERT_EQ(r.sampleCount(), count);
    for (int i : {0, 32767, 32768, 32769, 65535, count - 1})
        EXPECT_EQ(copied(r, i, 1)[0], static_cast<int16_t>(static_cast<uint16_t>(i * 7))) << i;
    EXPECT_FALSE(r.warning().empty());
}

TEST(MicRecording, UnreadableAndOverlongFilesAreRefused) {
    TempDir dir;
    MicRecording r;
    EXPECT_EQ(r.load(dir.file("none.raw").c_str()), -1);
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.load(dir.path.c_str()), -1) << "a folder";
    // A sparse file one sample over the limit: refused, nothing kept.
    const std::string big = dir.file("big.raw");
    std::ofstream(big).close();
    std::filesystem::resize_file(big, static_cast<uintmax_t>(MicRecording::kMaxSamples + 1) * 2);
    ASSERT_EQ(r.load(writeBytes(dir, "small.raw", {1, 0}).c_str()), 0);
    EXPECT_EQ(r.load(big.c_str()), -1);
    EXPECT_NE(r.error().find("three hours"), std::string::npos) << r.error();
    EXPECT_EQ(r.sampleCount(), 0);
}

TEST(MicRecording, AFramesTimeIsTheNearestSample) {
    struct {
        int64_t frame;
        int fps;
        int64_t sample;
    } cases[] = {
        {0, 30, 0},     {1, 30, 368}, // 367.5 rounds up
        {2, 30, 735},   {19, 30, 6983},
        {20, 30, 7350}, {1, 7, 1575},
        {1, 1000, 11}, // 11.025
        {3, 1000, 33}, // 33.075
        {1, 1, 11025},  {10000000, 1, 110250000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MicRecording::sampleAtFrame(c.frame, c.fps), c.sample) << c.frame << " at " << c.fps;
}

// ---------------------------------------------------------------------------
// The microphone fed from a recording

struct FedMic {
    MicInput mic;
    MicSource source;
    FedMic() {
        mic.analyzer.setUp();
        mic.source = &source;
        source.micInput = &mic;
    }
    void feedLevel(int16_t level) {
        int16_t samples[MicInput::kSamples];
        for (int i = 0; i < MicInput::kSamples; ++i)
            samples[i] = (i % 2) ? level : static_cast<int16_t>(-level);
        ASSERT_EQ(mic.feed(samples, MicInput::kSamples), 0);
    }
};

TEST(MicRecording, FedBuffersAreMeasuredOncePerFrameWhileEnabled) {
    FedMic f;
    f.mic.setFedInput(true);
    f.source.enable(1);
    EXPECT_EQ(f.mic.enabled, 1);
    f.feedLevel(16384);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 1);
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 16384.0f / 32767.0f);
    EXPECT_EQ(f.mic.shownBuffer[1], 16384) << "the display shows what was measured";
    // Nothing new handed over: the next frame measures nothing.
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 1);
    // A short buffer is padded with silence.
    const int16_t three[3] = {100, -200, 300};
    ASSERT_EQ(f.mic.feed(three, 3), 0);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 2);
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 300.0f / 32767.0f);
    EXPECT_EQ(f.mic.shownBuffer[3], 0);
    // A buffer handed over while the microphone is off is not heard, not
    // even once it is on again.
    f.source.enable(0);
    f.feedLevel(32767);
    f.mic.process();
    f.source.enable(1);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 2);
    // Only buffers of 1 to 512 samples, and only in fed mode.
    int16_t tooMany[MicInput::kSamples + 1] = {};
    EXPECT_EQ(f.mic.feed(tooMany, MicInput::kSamples + 1), -1);
    EXPECT_EQ(f.mic.feed(tooMany, 0), -1);
    f.mic.setFedInput(false);
    EXPECT_EQ(f.mic.feed(tooMany, 4), -1);
}

TEST(MicRecording, FedModeOpensNoDeviceWhereOneIsThere) {
    // SDL's disk driver gives a capture device reading a file.
    TempDir dir;
    const std::string file = writeBytes(dir, "in.raw", std::vector<uint8_t>(44100, 0));
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string restore = oldDriver ? oldDriver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
    {
        FedMic live;
        live.source.enable(1);
        EXPECT_TRUE(live.mic.captureOpen()) << "the device the fed microphone must leave alone";
        // Switching to fed input closes a device that is open.
        live.mic.setFedInput(true);
        EXPECT_FALSE(live.mic.captureOpen());
        live.source.enable(0);
    }
    {
        FedMic fed;
        fed.mic.setFedInput(true);
        fed.source.enable(1);
        EXPECT_FALSE(fed.mic.captureOpen());
        fed.mic.selectDevice(0);
        EXPECT_FALSE(fed.mic.captureOpen());
        fed.feedLevel(1000);
        fed.mic.process();
        EXPECT_EQ(fed.mic.buffersMeasured, 1);
        // Back to live input: the device opens again while enabled.
        fed.mic.setFedInput(false);
        EXPECT_TRUE(fed.mic.captureOpen());
        fed.source.enable(0);
    }
    setenv("SDL_AUDIODRIVER", restore.empty() ? "dummy" : restore.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
}

} // namespace
