// The voice end to end: recordings of any format as the microphone of a batch
// run, the same analysis at any frame rate, the mouth following each buffer
// at once, takes that keep their voice, and renders whose sound track holds
// what the audience heard.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AudioFileReader.h"
#include "support/JsonLines.h"
#include "support/Process.h"
#include "support/PuppetShow.h"
#include "support/TgaFixture.h"

using nlohmann::json;

namespace {
// kTovrel is the program in TOVREL_BIN_DIR; kDemo is the demo scenes folder in the build tree.
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";
const std::string kDemo = std::string(TOVREL_BINARY_DIR) + "/demo/scenes";

// The demo puppet with a performance that shows what the microphone does:
// the handler notes the level and the mouth opening it reads and sets the
// mouth at once; every frame totals the vowel votes.
struct VoiceShow : PuppetShow {
    // changes is reset in OnPerform, so at the last frame it counts every volume-change event of
    // the run; the tests take more than 10 to mean the speech was heard.
    VoiceShow()
        : PuppetShow("voice.pde", std::string(kLoadPuppet) +
                                      "sub OnPerform\n  changes = 0;\nendsub\n"
                                      "sub OnProcess\n  oo = mic(0, 'Oo');\n  ee = mic(0, 'Ee');\nendsub\n"
                                      "onevent MIC 0 volchange\n"
                                      "  changes = changes + 1;\n"
                                      "  level = mic(0, 'vol');\n"
                                      "  opening = mic(0, 'mouthopen');\n"
                                      "  MorphToShape('head', 'MouthOpen', opening * 100, '', 0);\n"
                                      "endonevent\n") {}
};

// Speech, slowly spoken, then `silence` seconds of digital silence, as a WAV
// at the microphone's rate.
std::string makeSpeech(const VoiceShow& show, double silence) {
    // Returns an empty path when espeak-ng or sox fails, so callers check the result with
    // ASSERT_FALSE(empty()).
    const std::string spoken = show.file("spoken.wav");
    const std::string voice = show.file("voice.wav");
    if (runHelper({"espeak-ng", "-s", "110", "-w", spoken, "Hello there, how are you?"}).exitCode != 0)
        return "";
    // sox resamples to 11025 Hz, mono, 16-bit signed, and "pad 0 N" appends N seconds after the
    // speech. -D turns dither off, so the same input always gives the same samples.
    if (runHelper({"sox", "-D", spoken, "-r", "11025", "-c", "1", "-b", "16", "-e", "signed", voice, "pad",
                   "0", std::to_string(silence)})
            .exitCode != 0)
        return "";
    return voice;
}

// Writes headerless samples in the microphone's format, so a recording and its raw form can be
// compared sample for sample; returns "" when sox fails.
std::string soxToRaw(const std::string& from, const std::string& to) {
    if (runHelper({"sox", "-D", from, "-r", "11025", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", to})
            .exitCode != 0)
        return "";
    return to;
}

// Runs tovrel in batch mode with a per-frame JSON-lines dump, passing 300000 as runProcess's
// limit. A non-zero exit is recorded as a failure, but the dump file is still read and returned.
std::vector<json> batchDump(const VoiceShow& show, const std::vector<std::string>& extra,
                            const std::string& name, std::string* err = nullptr) {
    std::vector<std::string> argv{kTovrel, "--batch", show.file("voice.pde"), "--dump", show.file(name)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessResult r = runProcess(argv, 300000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (err) *err = r.err;
    return readJsonLines(show.file(name));
}

// The sound track of a video, decoded as a player would, at the
// microphone's rate.
std::vector<int16_t> soundTrack(const std::string& video) {
    // Asks the reader for 11025 Hz mono, the microphone's format, so the track compares directly
    // with samples made by soxToRaw.
    platform::AudioFileReader reader;
    std::vector<int16_t> all;
    // A non-zero return from open means there is no usable sound. The failure is recorded and an
    // empty vector returned, which then fails the callers' size checks.
    if (reader.open(video.c_str(), 11025, 1) != 0) {
        ADD_FAILURE() << video << ": " << reader.error();
        return all;
    }
    int16_t block[4096];
    // Appends blocks of up to 4096 samples until read returns 0 or less.
    for (int got; (got = reader.read(block, 4096)) > 0;)
        all.insert(all.end(), block, block + got);
    return all;
}

std::vector<int16_t> rawSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> out;
    char b[2];
    // Each pair of bytes is a little-endian sample, low byte first, and a trailing odd byte is
    // dropped. For example, bytes 0x34 0x12 give 4660, and 0xFF 0xFF give -1 through the int16_t
    // cast.
    while (in.read(b, 2))
        out.push_back(static_cast<int16_t>(
            static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8)));
    return out;
}

// The correlation of two signals over the first n samples of each.
double correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t n) {
    // Normalised cross-correlation at zero lag: the sum of products divided by the square root of
    // both energies, so identical shapes at any scale give 1. It stops at the shortest of n and
    // the two lengths.
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n && i < a.size() && i < b.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    // A signal that is all zeros gives 0 instead of a division by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

class Voice : public testing::Test {
  protected:
    // Missing helpers fail the test instead of skipping it, and a FAIL in SetUp stops the test
    // body from running.
    void SetUp() override {
        if (!haveProgram("sox")) FAIL() << "sox is needed to make the test sounds";
        if (!haveProgram("espeak-ng")) FAIL() << "espeak-ng is needed to make the test sounds";
    }
};

TEST_F(Voice, WavAndOggRecordingsGiveTheDumpOfTheirRawSamples) {
    VoiceShow show;
    const std::string wav = makeSpeech(show, 0.5);
    ASSERT_FALSE(wav.empty());
    const std::string raw = soxToRaw(wav, show.file("voice.raw"));
    const std::string ogg = show.file("voice.ogg");
    ASSERT_EQ(runHelper({"sox", "-D", wav, ogg}).exitCode, 0);
    const std::string oggRaw = soxToRaw(ogg, show.file("ogg.raw"));
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(oggRaw.empty());

    // The same speech given as raw samples and as a WAV must produce identical dumps.
    const std::vector<json> fromRaw = batchDump(show, {"--mic", raw}, "raw.jsonl");
    const std::vector<json> fromWav = batchDump(show, {"--mic", wav}, "wav.jsonl");
    // Without a take the run lasts as long as the recording.
    const int64_t samples = static_cast<int64_t>(std::filesystem::file_size(raw) / 2);
    // One frame per thirtieth of a second of sound, rounded up, plus the frame at time zero. For
    // 11025 samples (one second): (330750 + 11024) / 11025 = 30, plus 1, gives 31 frames.
    EXPECT_EQ(static_cast<int64_t>(fromRaw.size()), (samples * 30 + 11024) / 11025 + 1);
    ASSERT_FALSE(fromRaw.empty());
    EXPECT_GT(dumpVar(fromRaw.back(), "changes"), 10.0) << "the speech was heard";
    EXPECT_TRUE(fromWav == fromRaw) << "a WAV is heard as its samples, its header never";

    // Ogg is lossy, so its run is compared against sox's own decoding of the same Ogg file, not
    // against the WAV.
    const std::vector<json> fromOgg = batchDump(show, {"--mic", ogg}, "ogg.jsonl");
    const std::vector<json> fromOggRaw = batchDump(show, {"--mic", oggRaw}, "oggraw.jsonl");
    ASSERT_FALSE(fromOggRaw.empty());
    EXPECT_TRUE(fromOgg == fromOggRaw) << "Ogg is decoded as sox decodes it";

    // tovrel-mic reads them alike.
    const std::string tool = std::string(TOVREL_BIN_DIR) + "/tovrel-mic";
    // tovrel-mic must print something, and print the same for the raw and the WAV input.
    ProcessResult a = runProcess({tool, raw}), b = runProcess({tool, wav});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
}

TEST_F(Voice, RecordingsWithoutSoundAreErrors) {
    VoiceShow show;
    // A zero-byte WAV and a text file named .ogg must both end the run with status 1 and "cannot
    // read", not run as silence.
    std::ofstream(show.file("empty.wav")).close();
    std::ofstream(show.file("words.ogg")) << "not a sound at all\n";
    for (const char* name : {"empty.wav", "words.ogg"}) {
        SCOPED_TRACE(name);
        ProcessResult r = runProcess(
            {kTovrel, "--batch", show.file("voice.pde"), "--mic", show.file(name), "--frames", "3"});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    }
}

TEST_F(Voice, EveryFrameRateHearsTheSameVoice) {
    VoiceShow show;
    const std::string wav = makeSpeech(show, 0.5);
    ASSERT_FALSE(wav.empty());
    struct Totals {
        double votes, changes;
    };
    std::vector<Totals> totals;
    // The same recording at four frame rates; the 30 fps run, the second entry, is the reference
    // for the others.
    for (int fps : {10, 30, 60, 120}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        const std::vector<json> dump = batchDump(show, {"--mic", wav, "--fps", std::to_string(fps)},
                                                 "fps" + std::to_string(fps) + ".jsonl");
        ASSERT_FALSE(dump.empty());
        // oo and ee at the last frame hold the run's vowel votes; changes holds its count of
        // volume-change events.
        totals.push_back(
            {dumpVar(dump.back(), "oo") + dumpVar(dump.back(), "ee"), dumpVar(dump.back(), "changes")});
    }
    // The 10 fps run must have real votes, or the closeness checks below could pass on all zeros.
    ASSERT_GT(totals[0].votes, 1.0);
    for (const Totals& t : totals) {
        // Within one buffer: one vote of 0.1 and one change.
        EXPECT_NEAR(t.votes, totals[1].votes, 0.1 + 1e-4);
        EXPECT_NEAR(t.changes, totals[1].changes, 1.0);
    }
}

// A full second of silence follows the speech, so the recording lasts long enough for the mouth to
// close.
TEST_F(Voice, TheMouthFollowsEachBufferAndShutsInTheSilenceAfterSpeech) {
    VoiceShow show;
    const std::string wav = makeSpeech(show, 1.0);
    ASSERT_FALSE(wav.empty());
    const std::string raw = soxToRaw(wav, show.file("voice.raw"));
    const std::vector<int16_t> samples = rawSamples(raw);
    const std::vector<json> dump = batchDump(show, {"--mic", wav}, "mouth.jsonl");
    ASSERT_FALSE(dump.empty());
    // The last buffer with a sound in it, and the frame that measures it.
    int lastVoiced = -1;
    // Buffers are 512 samples and only whole ones are scanned; lastVoiced ends as the highest
    // buffer index that holds any non-zero sample.
    for (size_t b = 0; (b + 1) * 512 <= samples.size(); ++b)
        for (size_t i = b * 512; i < (b + 1) * 512; ++i)
            if (samples[i] != 0) lastVoiced = static_cast<int>(b);
    // More than ten voiced buffers, so speech was really made.
    ASSERT_GT(lastVoiced, 10);
    int heardAt = -1;
    for (size_t n = 0; n < dump.size() && heardAt < 0; ++n)
        if ((2 * static_cast<int64_t>(n) * 11025 + 30) / 60 >= (lastVoiced + 1) * 512)
            heardAt = static_cast<int>(n);
    ASSERT_GE(heardAt, 0);
    // Leaves room to look at the frame two after heardAt.
    ASSERT_LT(static_cast<size_t>(heardAt + 2), dump.size());
    for (size_t n = 0; n < dump.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        // The handler reads the opening of the buffer that raised it.
        EXPECT_DOUBLE_EQ(dumpVar(dump[n], "opening"), dumpVar(dump[n], "level"));
        // The morph weight must be within 1e-3 of opening times 100 in the same frame, so the
        // mouth moves in the frame whose event set it, not one frame later.
        EXPECT_NEAR(morphWeight(dump[n], "head", "MouthOpen"), dumpVar(dump[n], "opening") * 100.0, 1e-3);
    }
    EXPECT_EQ(morphWeight(dump[static_cast<size_t>(heardAt + 2)], "head", "MouthOpen"), 0.0)
        << "the mouth is shut within two frames of the last voiced buffer";
    // The last frame lies in the silence, so the mouth must also be shut at the end.
    EXPECT_EQ(morphWeight(dump.back(), "head", "MouthOpen"), 0.0);
}

TEST_F(Voice, ATakeKeepsItsVoiceForBatchRunsAndTheirSoundTrack) {
    VoiceShow show;
    const std::string wav = makeSpeech(show, 0.5);
    ASSERT_FALSE(wav.empty());
    // A take of a key press, its voice saved beside it as NAME.wav.
    std::ofstream(show.file("act.txt")) << "    0    2.00  KBD  0 1 32 0\n    1    2.10  KBD  0 2 32 0\n";
    std::filesystem::copy_file(wav, show.file("act.wav"));
    std::ofstream(show.file("plain.txt")) << "    0    2.00  KBD  0 1 32 0\n    1    2.10  KBD  0 2 32 0\n";
    // 75 frames is 2.5 s at 30 fps, which the checks below assume; the raw codec and a tiny size
    // keep the video quick to write.
    const std::vector<std::string> common{"--frames", "75", "--size", "64x48", "--codec", "raw"};
    // Appends the common options to a copy of args, leaving common unchanged.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), common.begin(), common.end());
        return args;
    };
    const std::vector<json> takeVoice =
        batchDump(show, with({"--take", show.file("act.txt"), "--avi", show.file("act.avi")}), "act.jsonl");
    const std::vector<json> given =
        batchDump(show, with({"--take", show.file("plain.txt"), "--mic", wav}), "mic.jsonl");
    ASSERT_EQ(takeVoice.size(), 75u);
    EXPECT_GT(dumpVar(takeVoice.back(), "changes"), 10.0) << "the take's voice is the microphone";
    // The dump from the take's own voice and the dump from the same WAV given with --mic must
    // match line for line.
    EXPECT_TRUE(takeVoice == given) << "the take's voice acts as the same recording given with --mic";

    // The video's sound track is the voice, in time with the frames.
    const std::vector<int16_t> voice = rawSamples(soxToRaw(wav, show.file("voice.raw")));
    const std::vector<int16_t> track = soundTrack(show.file("act.avi"));
    // 2.5 s at 11025 Hz is 27562.5 samples; the two-sample margin allows for rounding at the ends.
    EXPECT_NEAR(static_cast<double>(track.size()), 75.0 / 30.0 * 11025.0, 2.0);
    // The track is compared with the voice from the first sample of each, so any shift between
    // them would pull the correlation below 0.99.
    EXPECT_GE(correlation(track, voice, track.size()), 0.99);

    // Without a frame count the take lasts until its voice ends, not only
    // to its last key.
    const std::vector<json> whole =
        batchDump(show, {"--take", show.file("act.txt"), "--size", "64x48"}, "whole.jsonl");
    // The run lasts as long as the longer of the voice and the last key at 2.1 s. Frames are those
    // seconds times 30, rounded up, plus the frame at zero; a 3.5 s voice gives 105 + 1 = 106.
    const double seconds = std::max(static_cast<double>(voice.size()) / 11025.0, 2.1);
    EXPECT_EQ(whole.size(), static_cast<size_t>(std::ceil(seconds * 30.0)) + 1) << voice.size() << " samples";

    // A take without a voice renders without sound.
    ProcessResult r = runProcess(with({kTovrel, "--batch", show.file("voice.pde"), "--take",
                                       show.file("plain.txt"), "--avi", show.file("plain.avi")}),
                                 300000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    platform::AudioFileReader none;
    // open failing here is how the test sees that the video has no sound stream.
    EXPECT_NE(none.open(show.file("plain.avi").c_str(), 11025, 1), 0)
        << "a video without sound has no sound stream";
}

TEST(VoiceRender, TheDemoTakesVideoHasTheChimeAtItsKey) {
    // The chime is the take's first M key, at 9.86 s; nothing sounds before.
    TempDir dir;
    const std::string avi = dir.file("demo.avi");
    // 112 frames at 10 fps is 11.2 s, which covers the key and the windows checked below.
    ProcessResult r = runProcess({kTovrel, "--batch", kDemo + "/show.pde", "--take", kDemo + "/show.take.txt",
                                  "--fps", "10", "--frames", "112", "--size", "64x48", "--avi", avi},
                                 300000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int16_t> track = soundTrack(avi);
    ASSERT_GE(track.size(), static_cast<size_t>(11.0 * 11025));
    // RMS of the track between two times in seconds; the size check above keeps every index up to
    // 11 s in range.
    auto rms = [&](double from, double to) {
        double sum = 0;
        const size_t a = static_cast<size_t>(from * 11025), b = static_cast<size_t>(to * 11025);
        for (size_t i = a; i < b; ++i)
            sum += static_cast<double>(track[i]) * track[i];
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    // The silent window ends 0.06 s before the key and the loud one starts 0.04 s after it, so
    // each window lies wholly on its own side of the chime.
    EXPECT_LT(rms(8.5, 9.8), 10.0) << "silence before the key";
    EXPECT_GT(rms(9.9, 10.5), 500.0) << "the chime right after it";
}

TEST(VoiceRender, MediaCommandSoundsAndClipsPlayingAtTheStartAreInTheSoundTrack) {
    ASSERT_TRUE(haveProgram("sox")) << "sox is needed to make the test sound";
    TempDir dir;
    const std::string tone = dir.file("tone.wav");
    ASSERT_EQ(runHelper({"sox", "-D", "-n", "-r", "11025", "-c", "1", "-b", "16", tone, "synth", "1.5",
                         "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    // The space bar at 1 s, let go at 3 s: the take is 31 frames at 10 a second.
    std::ofstream(dir.file("take.txt")) << "    0    1.00  KBD  0 1 32 0\n"
                                           "    1    3.00  KBD  0 2 32 -1073741823\n";
    // Each case gives a script and two windows of the track: one that must be silent and one that
    // must hold the 1.5 s tone. The device case starts the tone at the key press at 1 s. The clip
    // case starts it in OnLoad, so it is over by 1.7 s.
    const struct {
        const char* what;
        std::string script;
        double quietFrom, quietTo, loudFrom, loudTo;
    } cases[] = {
        {"a media command device played at a key",
         "onevent KBD 0 press KEY_SPACE\nMCICmd('open " + tone +
             " alias t', '');\nMCICmd('play t', '');\nendonevent\n",
         0.0, 0.9, 1.1, 2.4},
        {"a clip started before the first frame",
         // Clip files are named from the script's folder.
         "sub OnLoad\nMediaAddAudio('tone', 'tone.wav', '');\nMediaPlay('tone', 1);\nendsub\n", 1.7, 2.9,
         0.05, 1.4},
    };
    // show.pde and out.avi are written over for each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir.file("show.pde")) << c.script;
        const std::string avi = dir.file("out.avi");
        ProcessResult r = runProcess({kTovrel, "--batch", dir.file("show.pde"), "--take",
                                      dir.file("take.txt"), "--fps", "10", "--size", "64x48", "--avi", avi},
                                     300000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<int16_t> track = soundTrack(avi);
        // The key release at 3 s keeps the run at least 3 s long, so every window in the cases
        // stays inside the track.
        ASSERT_GE(track.size(), static_cast<size_t>(3.0 * 11025));
        auto rms = [&](double from, double to) {
            double sum = 0;
            const size_t a = static_cast<size_t>(from * 11025), b = static_cast<size_t>(to * 11025);
            for (size_t i = a; i < b; ++i)
                sum += static_cast<double>(track[i]) * track[i];
            return std::sqrt(sum / static_cast<double>(b - a));
        };
        // An RMS under 10 counts as silence.
        EXPECT_LT(rms(c.quietFrom, c.quietTo), 10.0) << "silence";
        // A sine of half the full scale: about 11,600 RMS.
        EXPECT_GT(rms(c.loudFrom, c.loudTo), 8000.0) << "the tone";
    }
}

} // namespace
