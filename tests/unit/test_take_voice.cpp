// A take's voice (kept beside the take as a WAV, played into the microphone
// in step with the take's clock) and the render's sound track mixed from
// sounds placed in time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/MicInput.h"
#include "input/MicSource.h"
#include "platform/AudioFileReader.h"
#include "recording/SoundTrack.h"
#include "recording/TakeVoice.h"
#include "support/TgaFixture.h"

namespace {

std::vector<int16_t> ramp(int count, int step = 7) {
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>((i * step) % 30000 - 15000);
    return v;
}

TEST(TakeVoice, TheVoiceFileIsTheTakesNameWithWav) {
    const struct {
        const char* take;
        const char* voice;
    } cases[] = {
        {"show.take.txt", "show.take.wav"},
        {"/a/b/take.txt", "/a/b/take.wav"},
        {"/a.dir/take", "/a.dir/take.wav"},
        {"take", "take.wav"},
        {".take", ".take.wav"},
        {"C:\\takes\\one.TXT", "C:\\takes\\one.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TakeVoice::fileFor(c.take), c.voice) << c.take;
}

TEST(TakeVoice, SavedVoiceIsA16BitMonoWavThatLoadsBackSampleForSample) {
    TempDir dir;
    const std::string take = dir.file("act.txt");
    TakeVoice v;
    const std::vector<int16_t> samples = ramp(20000);
    v.setSamples(samples);
    ASSERT_EQ(v.save(take.c_str()), 0) << v.error();
    const std::string wav = dir.file("act.wav");
    ASSERT_TRUE(std::filesystem::exists(wav));
    EXPECT_FALSE(std::filesystem::exists(wav + ".saving"));
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 2 * samples.size());
    // The header says what the samples are.
    std::ifstream in(wav, std::ios::binary);
    std::string head(44, '\0');
    in.read(&head[0], 44);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(static_cast<uint8_t>(head[22]), 1) << "mono";
    EXPECT_EQ(static_cast<uint8_t>(head[24]) | static_cast<uint8_t>(head[25]) << 8, 11025);
    EXPECT_EQ(static_cast<uint8_t>(head[34]), 16) << "bits";
    // Read by another program's decoder, and by the take.
    platform::AudioFileReader reader;
    ASSERT_EQ(reader.open(wav.c_str(), 11025, 1), 0) << reader.error();
    std::vector<int16_t> decoded(samples.size() + 10);
    EXPECT_EQ(reader.read(decoded.data(), static_cast<int>(decoded.size())),
              static_cast<int>(samples.size()));
    decoded.resize(samples.size());
    EXPECT_TRUE(decoded == samples);
    TakeVoice back;
    EXPECT_EQ(back.load(take.c_str()), 1) << back.error();
    EXPECT_TRUE(back.samples() == samples);
}

TEST(TakeVoice, NoVoiceWritesNoFileAndATakeWithoutOneLoadsNone) {
    TempDir dir;
    const std::string take = dir.file("quiet.txt");
    TakeVoice v;
    EXPECT_EQ(v.save(take.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("quiet.wav")));
    v.setSamples(ramp(100));
    EXPECT_EQ(v.load(take.c_str()), 0);
    EXPECT_TRUE(v.empty()) << "loading a take without a voice leaves none of the old one";
    // A voice file that is no sound is an error, and no voice is kept.
    std::ofstream(dir.file("bad.wav")) << "not a sound";
    EXPECT_EQ(v.load(dir.file("bad.txt").c_str()), -1);
    EXPECT_FALSE(v.error().empty());
    EXPECT_TRUE(v.empty());
    // A save that cannot be written says why and leaves nothing behind.
    v.setSamples(ramp(100));
    EXPECT_EQ(v.save(dir.file("no/such/folder/take.txt").c_str()), -1);
    EXPECT_FALSE(v.error().empty());
}

TEST(TakeVoice, ATakeSavedWithoutAVoiceOverOneWithAVoiceDoesNotGetTheOldVoiceBack) {
    TempDir dir;
    const std::string take = dir.file("act.txt");
    TakeVoice v;
    v.setSamples(ramp(3000));
    ASSERT_EQ(v.save(take.c_str()), 0) << v.error();
    ASSERT_TRUE(std::filesystem::exists(dir.file("act.wav")));
    v.clear();
    ASSERT_EQ(v.save(take.c_str()), 0) << v.error();
    EXPECT_FALSE(std::filesystem::exists(dir.file("act.wav")));
    TakeVoice back;
    EXPECT_EQ(back.load(take.c_str()), 0);
    EXPECT_TRUE(back.empty());
    // A sound of the take's name that this program did not write as a voice
    // (here 8-bit stereo at 22050 Hz, or no sound at all) is someone else's file.
    const struct {
        const char* name;
        std::string bytes;
    } others[] = {
        {"chime.wav",
         std::string(
             "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x22\x56\0\0\x44\xac\0\0\x02\0\x08\0data\0\0\0\0",
             44)},
        {"notes.wav", "just text"},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        const std::string path = dir.file(o.name);
        std::ofstream(path, std::ios::binary) << o.bytes;
        const std::string sameName = path.substr(0, path.size() - 4) + ".txt";
        EXPECT_EQ(v.save(sameName.c_str()), 0) << v.error();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST(TakeVoice, RecordedBlocksEndWhereTheyWereHeardOnTheBufferGridAndFollowEachOther) {
    TakeVoice v;
    const std::vector<int16_t> a = ramp(1000, 3), b = ramp(500, 5);
    v.beginPass();
    // 1000 samples heard by 0.5 s (sample 5513) would start at 4513; a pass
    // starts on the 512-sample grid, at its nearest point: 9 x 512.
    ASSERT_EQ(v.keep(0.5, a.data(), 1000), 0);
    // The next block follows without a gap, whatever the clock says.
    ASSERT_EQ(v.keep(0.61, b.data(), 500), 0);
    ASSERT_EQ(v.samples().size(), 4608u + 1000u + 500u);
    EXPECT_EQ(v.samples()[0], 0);
    EXPECT_EQ(v.samples()[4607], 0);
    EXPECT_EQ(v.samples()[4608], a[0]);
    EXPECT_EQ(v.samples()[5607], a[999]);
    EXPECT_EQ(v.samples()[5608], b[0]);
    // A second pass from the start overwrites what it covers.
    v.beginPass();
    ASSERT_EQ(v.keep(0.01, b.data(), 110), 0);
    EXPECT_EQ(v.samples()[0], b[0]);
    EXPECT_EQ(v.samples()[4608], a[0]);
    EXPECT_EQ(v.samples().size(), 4608u + 1000u + 500u);
    // Nearer to the next grid point than to the one before: it goes forward.
    TakeVoice late;
    late.beginPass();
    ASSERT_EQ(late.keep(1000.0 / TakeVoice::kRate, b.data(), 100), 0); // would start at 900
    EXPECT_EQ(late.samples().size(), 1024u + 100u);
    EXPECT_EQ(late.samples()[1024], b[0]);
}

struct FedMic {
    MicInput mic;
    MicSource source;
    FedMic() {
        mic.analyzer.setUp();
        mic.source = &source;
        source.micInput = &mic;
        mic.setFedInput(true);
        source.enable(1);
    }
};

TEST(TakeVoice, PlaybackFeedsEachWholeBufferOnceInStepWithTheClock) {
    TakeVoice v;
    v.aloud = false;
    // Buffer k holds the level (k + 1) x 1000.
    std::vector<int16_t> s;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 512; ++i)
            s.push_back(static_cast<int16_t>((k + 1) * 1000 * (i % 2 ? 1 : -1)));
    v.setSamples(s);
    FedMic f;
    v.rewind(0.0);
    EXPECT_EQ(v.feedUpTo(f.mic, 511.0 / 11025), 0) << "no buffer is whole before its last sample";
    EXPECT_EQ(v.feedUpTo(f.mic, 512.0 / 11025), 1);
    f.mic.process();
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 1000.0f / 32767.0f);
    // A long frame: every buffer it passed, in order.
    EXPECT_EQ(v.feedUpTo(f.mic, 1600.0 / 11025), 2);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, 3);
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 3000.0f / 32767.0f);
    // Past the end nothing more is fed.
    EXPECT_EQ(v.feedUpTo(f.mic, 10.0), 3);
    EXPECT_EQ(v.feedUpTo(f.mic, 11.0), 0);
    // Resuming at a time starts with the first buffer that ends after it.
    v.rewind(1100.0 / 11025);
    f.mic.process();
    const int before = f.mic.buffersMeasured;
    EXPECT_EQ(v.feedUpTo(f.mic, 1536.0 / 11025), 1);
    f.mic.process();
    EXPECT_EQ(f.mic.buffersMeasured, before + 1);
    EXPECT_FLOAT_EQ(f.mic.peakLevel, 3000.0f / 32767.0f);
}

// ---------------------------------------------------------------------------
// The sound track

std::vector<int16_t> mixAll(SoundTrack& t, int count, int block) {
    std::vector<int16_t> out;
    std::vector<int16_t> part(static_cast<size_t>(block));
    while (static_cast<int>(out.size()) < count) {
        const int n =
            count - static_cast<int>(out.size()) < block ? count - static_cast<int>(out.size()) : block;
        EXPECT_EQ(t.mixNext(part.data(), n), 0) << t.error();
        out.insert(out.end(), part.begin(), part.begin() + n);
    }
    return out;
}

TEST(SoundTrack, SoundsAreMixedWhereTheyWerePlacedAndClipped) {
    const std::vector<int16_t> voice{100, 200, 300, 400};
    const std::vector<int16_t> loud{32600, 300, -32000, -32000};
    const std::vector<int16_t> low{-1000, -1000};
    SoundTrack t;
    t.reset(10);
    EXPECT_FALSE(t.placedAny());
    t.addSamples(&voice, 10, 0.0);
    t.addSamples(&loud, 10, 0.2); // from sample 2
    t.addSamples(&low, 10, 0.4);  // from sample 4
    EXPECT_TRUE(t.placedAny());
    // Mixed in blocks that split the sounds: the same as in one go.
    const std::vector<int16_t> expected{100, 200, 32767, 700, -32768, -32768, 0, 0};
    EXPECT_EQ(mixAll(t, 8, 3), expected);
    EXPECT_EQ(t.mixed(), 8);
}

TEST(SoundTrack, FilesStartPartWayAndStopWhenTold) {
    TempDir dir;
    // A raw file of 0, 1, 2, ... at the microphone's rate.
    const std::string raw = dir.file("count.raw");
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            const char b[2] = {static_cast<char>(i & 0xff), static_cast<char>(i >> 8)};
            out.write(b, 2);
        }
    }
    SoundTrack t;
    t.reset(11025);
    // From 100 samples into the file, placed at sample 50; stopped at 80.
    ASSERT_EQ(t.addFile(raw.c_str(), 50.0 / 11025, 100.0 / 11025, 7), 0);
    const std::vector<int16_t> first = mixAll(t, 60, 16);
    EXPECT_EQ(first[49], 0);
    EXPECT_EQ(first[50], 100);
    EXPECT_EQ(first[59], 109);
    t.stop(7, 80.0 / 11025);
    const std::vector<int16_t> rest = mixAll(t, 40, 16);
    EXPECT_EQ(rest[0], 110);
    EXPECT_EQ(rest[19], 129);
    EXPECT_EQ(rest[20], 0) << "stopped at sample 80";
    // A file that cannot be read is left out and said.
    ASSERT_EQ(t.addFile(dir.file("none.wav").c_str(), 0.0, 0.0, 8), 0);
    int16_t one[4];
    EXPECT_EQ(t.mixNext(one, 4), -1);
    EXPECT_NE(t.error().find("none.wav"), std::string::npos) << t.error();
}

} // namespace
