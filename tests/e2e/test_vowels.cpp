// The vowel recognizer as a performer meets it: held vowels spoken by
// espeak-ng in voices and at pitches the shipped model was not trained on,
// and silence, through `tovrel-mic --vowels`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/JsonLines.h"
#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

using nlohmann::json;

namespace {

// Exercises `tovrel-mic --vowels`, and the `tovrel` puppet demo, on sounds built in a temporary
// directory. espeak-ng writes a WAV, `toRaw` converts it with sox to the microphone's 11025 Hz
// 16-bit mono, `readRaw` loads the samples for loudness measurements, and `micLines` parses the
// one JSON line the recognizer prints per 512-sample buffer. Held vowels must be named right in at
// least nine of ten loud buffers, and silence and a held hiss must name none. The `--model`
// option's failures are checked, and the demo's mouth morphs must follow a recorded sequence of
// vowels.
const std::string kMic = std::string(TOVREL_BIN_DIR) + "/tovrel-mic";
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";
// JSON keys of the per-vowel weights, indexed like the "vowel" field (0 to 4, with -1 for none);
// they also label the rows of the printed table.
const char* const kNames[] = {"A", "I", "U", "E", "O"};
// The vowels as espeak-ng phonemes, in the recognizer's order.
const char* const kPhonemes[] = {"a", "i", "u", "e", "o"};

// Raw S16LE mono at 11025 Hz, as the microphone gives it.
bool toRaw(const std::string& in, const std::string& raw) {
    // `-D` turns off sox's dithering. Only exit code 0 counts as success.
    return runHelper({"sox", "-D", in, "-r", "11025", "-c", "1", "-b", "16", "-e", "signed-integer", "-t",
                      "raw", raw})
               .exitCode == 0;
}

// A missing file gives an empty vector, and a trailing odd byte is dropped because the two-byte
// read fails on it.
std::vector<int16_t> readRaw(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<int16_t> s;
    unsigned char b[2];
    while (f.read(reinterpret_cast<char*>(b), 2))
        s.push_back(static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8))));
    return s;
}

// A nonzero exit is only recorded as a nonfatal failure, so whatever was printed is still parsed.
// `json::parse` throws on any line that is not JSON.
std::vector<json> micLines(const std::string& raw, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{kMic, raw, "--vowels"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const ProcessResult r = runProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> lines;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(json::parse(line));
    return lines;
}

// SetUp fails the test rather than skipping it when a tool is absent. Each test gets its own
// TempDir.
class Vowels : public testing::Test {
  protected:
    void SetUp() override {
        if (!haveProgram("sox")) FAIL() << "sox is needed to make the test sounds";
        if (!haveProgram("espeak-ng")) FAIL() << "espeak-ng is needed to make the test sounds";
    }
    TempDir dir;
};

TEST_F(Vowels, HeldVowelsOfUnseenVoicesAreNamed) {
    // Voices and pitches that training left out (it speaks at pitches 10, 35,
    // 60 and 85, none of these voices).
    const struct {
        const char* voice;
        int pitch;
    } speakers[] = {{"es+m4", 30},    {"it+f2", 65},   {"es+john", 48},
                    {"it+aunty", 75}, {"es+Mike", 20}, {"it+m2", 40}};
    // Rows are the spoken vowel and columns are the named index plus one, so column 0 counts
    // buffers that named none.
    int table[5][6] = {};
    int voiced[5] = {};
    for (const auto& sp : speakers)
        for (int v = 0; v < 5; ++v) {
            // The same two paths serve every speaker and vowel, and each pass overwrites them.
            const std::string wav = dir.file("v.wav"), raw = dir.file("v.raw");
            // The `[[...]]` brackets give espeak-ng phoneme input, and the run of colons lengthens
            // the vowel so it is held.
            ASSERT_EQ(runHelper({"espeak-ng", "-v", sp.voice, "-p", std::to_string(sp.pitch), "-s", "120",
                                 "-w", wav, std::string("[[") + kPhonemes[v] + "::::::::]]"})
                          .exitCode,
                      0);
            ASSERT_TRUE(toRaw(wav, raw));
            const std::vector<int16_t> s = readRaw(raw);
            const std::vector<json> lines = micLines(raw);
            // One line per whole 512-sample buffer, with the remainder unreported: 11025 samples
            // give 21 lines, leaving 273 samples over.
            ASSERT_EQ(lines.size(), s.size() / 512) << sp.voice;
            // The voiced buffers: at least 0.3 of the loudest buffer's RMS.
            std::vector<double> rms(lines.size());
            double loudest = 0.0;
            for (size_t b = 0; b < lines.size(); ++b) {
                double e = 0.0;
                for (size_t i = 0; i < 512; ++i)
                    e += std::pow(s[b * 512 + i] / 32768.0, 2);
                rms[b] = std::sqrt(e / 512.0);
                loudest = std::max(loudest, rms[b]);
            }
            for (size_t b = 0; b < lines.size(); ++b) {
                const json& l = lines[b];
                ASSERT_TRUE(l.contains("vowel")) << l.dump();
                // The old fields are still there beside the new ones.
                ASSERT_TRUE(l.contains("Oo") && l.contains("Ee") && l.contains("mouthopen")) << l.dump();
                for (const char* n : kNames) {
                    ASSERT_TRUE(l.contains(n)) << l.dump();
                    const double w = l[n].get<double>();
                    EXPECT_GE(w, 0.0);
                    EXPECT_LE(w, 1.0);
                }
                // Quiet buffers (onset, tail) still had their weights range-checked above but are
                // not counted. With a loudest RMS of 0.2, anything under 0.06 is skipped.
                if (rms[b] < 0.3 * loudest) continue;
                const int named = l["vowel"].get<int>();
                ASSERT_GE(named, -1);
                ASSERT_LE(named, 4);
                // Adding one maps the "none" value -1 to column 0.
                ++table[v][named + 1];
                ++voiced[v];
            }
        }
    // The table appears only in a failure message.
    std::ostringstream shown;
    shown << "spoken: none A I U E O\n";
    for (int v = 0; v < 5; ++v) {
        shown << kNames[v] << ":";
        for (int k = 0; k < 6; ++k)
            shown << " " << table[v][k];
        shown << "\n";
    }
    for (int v = 0; v < 5; ++v) {
        // This guards the division below against a vowel with no loud buffers over all six
        // speakers.
        ASSERT_GT(voiced[v], 0) << kNames[v];
        // The diagonal column v+1 must hold 90% of the voiced buffers, so 45 of 50 passes and 44
        // of 50 fails.
        EXPECT_GE(static_cast<double>(table[v][v + 1]) / voiced[v], 0.9) << kNames[v] << "\n" << shown.str();
    }
}

TEST_F(Vowels, SilenceAndHissNameNoVowel) {
    const std::string silence = dir.file("silence.raw");
    // `-n` is sox's null input, and `trim 0 2` keeps two seconds of zeros: 22050 samples, or 43
    // buffers, enough for the check below.
    ASSERT_EQ(runHelper({"sox", "-D", "-n", "-r", "11025", "-c", "1", "-b", "16", "-e", "signed-integer",
                         "-t", "raw", silence, "trim", "0", "2"})
                  .exitCode,
              0);
    const std::vector<json> quiet = micLines(silence);
    ASSERT_GT(quiet.size(), 30u);
    for (const json& l : quiet) {
        EXPECT_EQ(l["vowel"].get<int>(), -1) << l.dump();
        for (const char* n : kNames)
            EXPECT_EQ(l[n].get<double>(), 0.0) << l.dump();
    }
    // A held "sss" is breath through the teeth, no vowel: once it is under
    // way (the first buffers are the voice's onset) nothing is named.
    const std::string wav = dir.file("s.wav"), hiss = dir.file("s.raw");
    ASSERT_EQ(runHelper({"espeak-ng", "-v", "es+m4", "-p", "40", "-w", wav, "[[s::::::::]]"}).exitCode, 0);
    ASSERT_TRUE(toRaw(wav, hiss));
    const std::vector<json> s = micLines(hiss);
    int named = 0;
    for (const json& l : s)
        if (l["vowel"].get<int>() != -1) ++named;
    // One buffer is tolerated for the onset of the voice.
    EXPECT_LE(named, 1) << "buffers naming a vowel in a held sss, of " << s.size();
}

TEST_F(Vowels, TheModelCanBeChosenAndMustBeReadable) {
    const std::string silence = dir.file("silence.raw");
    // 4096 zero bytes are 2048 samples, four buffers.
    std::ofstream(silence, std::ios::binary) << std::string(4096, '\0');
    // Only a header is written, so the model is incomplete.
    std::ofstream(dir.file("bad.txt")) << "tovrel-vowels 1\nfeatures 3\n";
    const struct {
        std::vector<std::string> args;
        int exit;
        const char* says;
    } cases[] = {
        {{kMic, silence, "--vowels", "--model", dir.file("bad.txt")}, 1, "vowel model"},
        {{kMic, silence, "--vowels", "--model", dir.file("missing.txt")}, 1, "vowel model"},
        {{kMic, silence, "--model", dir.file("bad.txt")}, 64, "--vowels"},
        {{kMic, silence, "--vowels", "--model"}, 64, "--model"},
    };
    // An unreadable or incomplete model exits 1 and says "vowel model". Usage mistakes (`--model`
    // without `--vowels`, or `--model` without a path) exit 64 and name the offending option.
    for (const auto& c : cases) {
        const ProcessResult r = runProcess(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Empty standard output shows the model is read before any buffer is processed.
        EXPECT_EQ(r.out, "") << "nothing is printed before the model is read";
    }
    // Without --vowels the lines are as they always were.
    const ProcessResult plain = runProcess({kMic, silence});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find("vowel"), std::string::npos) << plain.out;
    // The plain output still carries the field "A1" with value 0 closing an object.
    EXPECT_NE(plain.out.find("\"A1\":0}"), std::string::npos) << plain.out;
}

// Looks up the weight of the head object's morph for the given channel in one dump frame. If it is
// absent, it records a nonfatal failure and returns -1.
double morphWeight(const json& frame, const char* channel) {
    for (const json& m : frame["morphs"])
        if (m["object"] == "head" && m["channel"] == channel) return m["weight"].get<double>();
    ADD_FAILURE() << "no morph head/" << channel;
    return -1.0;
}

TEST_F(Vowels, TheDemoMouthFollowsSpokenVowels) {
    // The demo's vowel performance on the puppet, rendered from a recording
    // of "a", "u" and "i" held one after the other with pauses between.
    ASSERT_EQ(writeDemoScene(dir.path), 0);
    {
        std::ifstream in(std::string(TOVREL_SOURCE_DIR) + "/demo/vowels.pde", std::ios::binary);
        ASSERT_TRUE(in) << "demo/vowels.pde";
        std::ofstream(dir.file("vowels.pde"), std::ios::binary) << in.rdbuf();
    }
    const char* const held[] = {"a", "u", "i"};
    for (const char* v : held) {
        const std::string wav = dir.file(std::string(v) + ".wav");
        ASSERT_EQ(runHelper({"espeak-ng", "-v", "it+f2", "-p", "55", "-s", "120", "-w", wav,
                             std::string("[[") + v + "::::::::]]"})
                      .exitCode,
                  0);
    }
    // Each recording, then a pause, at the microphone's rate.
    std::vector<std::string> parts;
    for (const char* v : held) {
        const std::string part = dir.file(std::string(v) + ".raw");
        // `pad 0 0.5` appends half a second of silence after each vowel.
        ASSERT_EQ(runHelper({"sox", "-D", dir.file(std::string(v) + ".wav"), "-r", "11025", "-c", "1", "-b",
                             "16", "-e", "signed-integer", "-t", "raw", part, "pad", "0", "0.5"})
                      .exitCode,
                  0);
        parts.push_back(part);
    }
    std::vector<int16_t> voice;
    std::vector<size_t> starts;
    for (const std::string& p : parts) {
        // starts[v] is the first sample of recording v. The final push below closes the last span,
        // so starts[v+1] bounds vowel v together with its pause.
        starts.push_back(voice.size());
        const std::vector<int16_t> s = readRaw(p);
        voice.insert(voice.end(), s.begin(), s.end());
    }
    starts.push_back(voice.size());
    {
        std::ofstream out(dir.file("voice.raw"), std::ios::binary);
        for (int16_t v : voice) {
            // The samples are written back little-endian, mirroring readRaw.
            const char b[2] = {static_cast<char>(static_cast<uint16_t>(v) & 0xff),
                               static_cast<char>(static_cast<uint16_t>(v) >> 8)};
            out.write(b, 2);
        }
    }
    const int fps = 30;
    // Integer truncation: 44100 samples at 30 fps give 120 frames.
    const int frames = static_cast<int>(voice.size() * fps / 11025);
    const ProcessResult r =
        runProcess({kTovrel, "--batch", dir.file("vowels.pde"), "--mic", dir.file("voice.raw"), "--frames",
                    std::to_string(frames), "--fps", std::to_string(fps), "--size", "64x48", "--dump",
                    dir.file("vowels.jsonl")},
                   300000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<json> dump = readJsonLines(dir.file("vowels.jsonl"));
    // The dump holds one line per rendered frame.
    ASSERT_EQ(dump.size(), static_cast<size_t>(frames));
    // While each vowel sounds its shape leads: "a" the open mouth, "u" the
    // rounded one, "i" the wide one. The frames judged are those whose
    // buffer lies inside the loud part of the vowel, after one buffer to
    // settle. In the last frames of the pause after each the mouth has closed.
    const char* const leading[] = {"MouthOpen", "Oo", "Ee"};
    for (int v = 0; v < 3; ++v) {
        double loudest = 0.0;
        std::vector<double> rms;
        // 512-sample windows step by 128 through the vowel's span, pause included, so rms[k]
        // covers samples starts[v]+128k onward.
        for (size_t at = starts[v]; at + 512 <= starts[v + 1]; at += 128) {
            double e = 0.0;
            for (size_t i = at; i < at + 512; ++i)
                e += std::pow(voice[i] / 32768.0, 2);
            rms.push_back(std::sqrt(e / 512.0));
            loudest = std::max(loudest, rms.back());
        }
        size_t first = 0, last = 0;
        bool seen = false;
        for (size_t k = 0; k < rms.size(); ++k)
            if (rms[k] >= 0.3 * loudest) {
                // `first` is the start of the first loud window and `last` the end of the last.
                // For k=3, first is starts[v]+384.
                if (!seen) first = starts[v] + k * 128;
                seen = true;
                last = starts[v] + k * 128 + 512;
            }
        int led = 0, frameCount = 0;
        for (int n = 0; n < frames; ++n) {
            // Frame n starts at sample n×367.5 at 30 fps.
            const double at = static_cast<double>(n) * 11025.0 / fps;
            // Frames within 1024 samples of the loud part's start, or past its end, are not
            // judged.
            if (at < static_cast<double>(first) + 1024.0 || at > static_cast<double>(last)) continue;
            ++frameCount;
            const double lead = morphWeight(dump[n], leading[v]);
            // The expected shape must exceed 30 and strictly beat both other shapes; a tie counts
            // against it.
            bool ahead = lead > 30.0;
            for (const char* other : leading)
                if (std::string(other) != leading[v] && morphWeight(dump[n], other) >= lead) ahead = false;
            if (ahead) ++led;
        }
        ASSERT_GT(frameCount, 3);
        // Integer division: 25 judged frames need 22 led.
        EXPECT_GE(led, frameCount * 9 / 10) << held[v] << ": " << led << " of " << frameCount << " frames";
        // This is the frame at the end of vowel v's pause, less two, which keeps it inside the
        // dump for the last vowel too. A span ending at sample 22050 gives frame 58.
        const int quiet = static_cast<int>(static_cast<double>(starts[v + 1]) * fps / 11025.0) - 2;
        for (const char* shape : leading)
            EXPECT_LT(morphWeight(dump[quiet], shape), 10.0) << held[v] << " pause, " << shape;
    }
}

} // namespace
