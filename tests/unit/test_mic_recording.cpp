// Recordings fed to the microphone: reading raw and decoded files as streams, the samples
// around a frame's time, and the microphone measuring fed buffers without
// opening a device.
#include <gtest/gtest.h>

#include <cmath>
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

// The whole of a recording, read in blocks of `block` samples.
std::vector<int16_t> readAll(MicRecording& r, int block) {
    std::vector<int16_t> all, part(static_cast<size_t>(block));
    for (;;) {
        const int got = r.read(part.data(), block);
        EXPECT_GE(got, 0) << r.error();
        if (got <= 0) break;
        all.insert(all.end(), part.begin(), part.begin() + got);
        if (got < block) break;
    }
    return all;
}

// A WAV file of 16-bit samples, channels interleaved.
std::string writeWav(const TempDir& dir, const std::string& name, const std::vector<int16_t>& samples,
                     int rate, int channels) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v & 0xff));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    tag("data");
    u32(data);
    for (int16_t v : samples)
        u16(static_cast<uint16_t>(v));
    return writeBytes(dir, name, b);
}

TEST(MicRecording, ReadsLittleEndianSamplesThenSilence) {
    TempDir dir;
    // 1, -2, 0x7fff, -32768 as little-endian pairs.
    MicRecording r;
    ASSERT_EQ(r.open(writeBytes(dir, "four.raw", {0x01, 0x00, 0xfe, 0xff, 0xff, 0x7f, 0x00, 0x80}).c_str()),
              0);
    std::vector<int16_t> out(6, 123);
    EXPECT_EQ(r.read(out.data(), 2), 2);
    EXPECT_FALSE(r.ended());
    EXPECT_EQ(r.read(out.data() + 2, 4), 2) << "only two samples are left";
    EXPECT_TRUE(r.ended());
    EXPECT_EQ(out, (std::vector<int16_t>{1, -2, 32767, -32768, 0, 0}));
    EXPECT_EQ(r.samplesRead(), 4);
    std::vector<int16_t> after(3, 123);
    EXPECT_EQ(r.read(after.data(), 3), 0);
    EXPECT_EQ(after, (std::vector<int16_t>{0, 0, 0}));
    EXPECT_TRUE(r.warning().empty());
}

TEST(MicRecording, OddAndEmptyFilesAreReadAsFarAsTheyGo) {
    TempDir dir;
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
        bool warned;
    } cases[] = {
        {"empty", {}, {}, false},
        {"one byte", {0x05}, {}, true},
        {"a sample and a half", {0x10, 0x00, 0x7f}, {16}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeBytes(dir, "odd.raw", c.bytes);
        MicRecording r;
        ASSERT_EQ(r.open(path.c_str()), 0);
        EXPECT_EQ(readAll(r, 512), c.samples);
        EXPECT_EQ(!r.warning().empty(), c.warned) << r.warning();
        std::string why;
        EXPECT_EQ(MicRecording::countSamples(path.c_str(), &why), static_cast<int64_t>(c.samples.size()))
            << why;
    }
}

TEST(MicRecording, ALongFileStreamsAcrossBlocks) {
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
    ASSERT_EQ(r.open(writeBytes(dir, "long.raw", bytes).c_str()), 0);
    const std::vector<int16_t> all = readAll(r, 777);
    ASSERT_EQ(all.size(), static_cast<size_t>(count));
    for (int i : {0, 776, 777, 2047, 2048, 32767, 32768, 32769, 65535, count - 1})
        EXPECT_EQ(all[static_cast<size_t>(i)], static_cast<int16_t>(static_cast<uint16_t>(i * 7))) << i;
    EXPECT_FALSE(r.warning().empty());
}

TEST(MicRecording, UnreadableFilesAreRefusedAndLongOnesAreNotReadWhole) {
    TempDir dir;
    MicRecording r;
    EXPECT_EQ(r.open(dir.file("none.raw").c_str()), -1);
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.open(dir.path.c_str()), -1) << "a folder";
    EXPECT_NE(r.error().find("folder"), std::string::npos) << r.error();
    // Words in a file that claims to be a WAV: nothing decodes.
    std::ofstream(dir.file("words.wav")) << "these are words, not sound\n";
    EXPECT_EQ(r.open(dir.file("words.wav").c_str()), -1);
    EXPECT_FALSE(r.error().empty());
    std::string why;
    EXPECT_EQ(MicRecording::countSamples(dir.file("words.wav").c_str(), &why), -1);
    EXPECT_FALSE(why.empty());
    // A sparse raw file of four hours: its length comes from its size, and
    // reading its start does not wait for the rest.
    const std::string big = dir.file("big.raw");
    std::ofstream(big).close();
    const int64_t fourHours = int64_t{4} * 3600 * MicRecording::kSampleRate;
    std::filesystem::resize_file(big, static_cast<uintmax_t>(fourHours) * 2);
    EXPECT_EQ(MicRecording::countSamples(big.c_str(), &why), fourHours);
    ASSERT_EQ(r.open(big.c_str()), 0);
    int16_t start[512];
    EXPECT_EQ(r.read(start, 512), 512);
    EXPECT_EQ(start[0], 0);
}

TEST(MicRecording, WavFilesDecodeToTheSamplesAndOtherRatesAreResampled) {
    TempDir dir;
    std::vector<int16_t> ramp;
    for (int i = 0; i < 5000; ++i)
        ramp.push_back(static_cast<int16_t>((i * 13) % 20000 - 10000));
    {
        // The microphone's own format comes through sample for sample.
        MicRecording r;
        ASSERT_EQ(r.open(writeWav(dir, "same.wav", ramp, 11025, 1).c_str()), 0) << r.error();
        EXPECT_TRUE(readAll(r, 512) == ramp) << "a WAV at 11025 Hz mono is read as its samples";
    }
    {
        // Without its name a WAV is still known by its header, never read
        // as samples (the header would be heard as a click).
        const std::string wav = writeWav(dir, "same.wav", ramp, 11025, 1);
        const std::string renamed = dir.file("voice.take");
        std::filesystem::copy_file(wav, renamed, std::filesystem::copy_options::overwrite_existing);
        MicRecording r;
        ASSERT_EQ(r.open(renamed.c_str()), 0) << r.error();
        EXPECT_TRUE(readAll(r, 512) == ramp);
    }
    {
        // One second at 44100 Hz stereo: a second at 11025 Hz mono, the
        // channels mixed. A steady level stays the level.
        std::vector<int16_t> stereo(44100 * 2);
        for (size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = static_cast<int16_t>(i % 2 == 0 ? 8000 : 4000);
        MicRecording r;
        ASSERT_EQ(r.open(writeWav(dir, "stereo.wav", stereo, 44100, 2).c_str()), 0) << r.error();
        const std::vector<int16_t> mono = readAll(r, 512);
        EXPECT_NEAR(static_cast<double>(mono.size()), 11025.0, 20.0);
        ASSERT_GT(mono.size(), 6000u);
        EXPECT_NEAR(mono[5000], 6000, 60);
    }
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
    // The television rate: 1001 samples' worth of seconds every 30000 frames,
    // with no drift however long the take.
    const FrameRate ntsc(30000, 1001);
    EXPECT_EQ(MicRecording::sampleAtFrame(1, ntsc), 368); // 367.87
    EXPECT_EQ(MicRecording::sampleAtFrame(2, ntsc), 736); // 735.73
    EXPECT_EQ(MicRecording::sampleAtFrame(30000, ntsc), 11036025);
    EXPECT_EQ(MicRecording::sampleAtFrame(107892, ntsc), 39689960); // about an hour: 39689960.31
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

TEST(MicRecording, FedBuffersAreEachMeasuredOnceInOrderWhileEnabled) {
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
    // Two buffers handed over within one frame are both measured, in order.
    f.feedLevel(1000);
    f.feedLevel(2000);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 4);
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 2000.0f / 32767.0f);
    // A buffer handed over while the microphone is off is not heard, not
    // even once it is on again.
    f.source.enable(0);
    f.feedLevel(32767);
    f.mic.process();
    f.source.enable(1);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 4);
    // Only buffers of 1 to 512 samples, no more than a frame takes, and only
    // in fed mode.
    int16_t tooMany[MicInput::kSamples + 1] = {};
    EXPECT_EQ(f.mic.feed(tooMany, MicInput::kSamples + 1), -1);
    EXPECT_EQ(f.mic.feed(tooMany, 0), -1);
    for (int i = 0; i < MicInput::kMaxFedBuffers; ++i)
        ASSERT_EQ(f.mic.feed(tooMany, 4), 0);
    EXPECT_EQ(f.mic.feed(tooMany, 4), -1);
    f.mic.setFedInput(false);
    EXPECT_EQ(f.mic.feed(tooMany, 4), -1);
}

TEST(MicRecording, EveryFrameRateHearsTheSameBuffers) {
    // Two seconds whose buffers each have their own level. Whatever the
    // frame rate, the microphone measures each whole buffer once, in order,
    // no sooner than a device would have filled it.
    TempDir dir;
    std::vector<uint8_t> bytes;
    const int buffers = 43;
    for (int b = 0; b < buffers; ++b)
        for (int i = 0; i < 512; ++i) {
            const uint16_t v = static_cast<uint16_t>((b + 1) * 100 * (i % 2 ? 1 : -1));
            bytes.push_back(static_cast<uint8_t>(v & 0xff));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
    const std::string path = writeBytes(dir, "levels.raw", bytes);
    for (int fps : {1, 10, 30, 60, 120}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        FedMic f;
        f.mic.setFedInput(true);
        f.source.enable(1);
        MicRecording r;
        ASSERT_EQ(r.open(path.c_str()), 0);
        std::vector<int> heard;
        for (int frame = 0; frame <= 2 * fps; ++frame) {
            const int64_t now = MicRecording::sampleAtFrame(frame, fps);
            const int before = f.mic.buffersMeasured;
            const int fed = r.feedUpTo(f.mic, now);
            f.mic.process();
            EXPECT_EQ(f.mic.buffersMeasured - before, fed);
            if (fed > 0) {
                heard.push_back(static_cast<int>(std::lround(f.mic.peakLevel * 32767.0f)));
                // The newest buffer measured ends by this frame's time and
                // the next one does not.
                EXPECT_LE(static_cast<int64_t>(f.mic.buffersMeasured) * 512, now);
                EXPECT_GT(static_cast<int64_t>(f.mic.buffersMeasured + 1) * 512, now);
            }
        }
        EXPECT_EQ(f.mic.buffersMeasured, buffers);
        if (fps >= 30) {
            // At most one buffer a frame: the levels come one by one.
            ASSERT_EQ(heard.size(), static_cast<size_t>(buffers));
            for (int b = 0; b < buffers; ++b)
                EXPECT_EQ(heard[static_cast<size_t>(b)], (b + 1) * 100) << "buffer " << b;
        }
    }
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
