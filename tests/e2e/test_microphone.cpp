// The microphone end to end: sounds made with espeak-ng and sox are fed to
// the program as its microphone through SDL's disk audio driver, and to the
// tovrel-mic tool as recordings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "platform/Modal.h"
#include "scene/GeomObj.h"
#include "scene/MorphChannel.h"
#include "support/Process.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"

using nlohmann::json;

namespace {

// Output options for a headerless file of signed 16-bit mono samples at 11025 Hz. Every path in
// makeSound ends with these options, so all test sounds share one format.
const char* const kRaw[] = {"-r", "11025", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw"};

// Builds the argv "sox -D <head> <kRaw> <out> <tail>". The head names the input, either a file or
// -n for a generated one, and the tail holds the effects. For example, soxArgs({"-n"}, raw,
// {"trim","0","3"}) gives "sox -D -n -r 11025 … -t raw <raw> trim 0 3".
std::vector<std::string> soxArgs(std::initializer_list<std::string> head, const std::string& out,
                                 std::initializer_list<std::string> tail) {
    // No dither: silence must stay all zero.
    std::vector<std::string> a{"sox", "-D"};
    a.insert(a.end(), head);
    // The format options go between the input and the output name because sox applies options to
    // the file that follows them, here the output.
    for (const char* r : kRaw)
        a.push_back(r);
    a.push_back(out);
    a.insert(a.end(), tail);
    return a;
}

// Makes the named sound in dir as raw S16LE mono at 11025 Hz; an empty path
// (and a failed test, with the helper's reason) when a helper fails.
std::string makeSound(const TempDir& dir, const std::string& what) {
    // The raw file is named after the sound, so different sounds in one folder do not clash.
    // Asking twice for the same sound overwrites the file.
    const std::string raw = dir.file(what + ".raw");
    auto ok = [](const ProcessResult& r) { return r.exitCode == 0; };
    if (what == "silence") {
        // The null input trimmed to three seconds gives pure zeros. The silence test's exact 0.0
        // comparisons depend on that, together with -D.
        if (!ok(runHelper(soxArgs({"-n"}, raw, {"trim", "0", "3"})))) return "";
    } else if (what == "sine440") {
        // Three seconds of a 440 Hz tone at half volume, so its peak is about 0.5. The tool tests
        // expect that peak.
        if (!ok(runHelper(soxArgs({"-n"}, raw, {"synth", "3", "sine", "440", "vol", "0.5"})))) return "";
    } else if (what == "formants") {
        // Equal sines at the "Ee" formants, mixed.
        std::vector<std::string> mix{"sox", "-D", "-m"};
        // Each formant is first written as its own three-second WAV at the test rate; -m then
        // mixes the three inputs.
        for (const char* f : {"280", "2250", "2900"}) {
            const std::string wav = dir.file(std::string("sine") + f + ".wav");
            if (!ok(runHelper(
                    {"sox", "-D", "-n", "-r", "11025", "-c", "1", "-b", "16", wav, "synth", "3", "sine", f})))
                return "";
            mix.push_back(wav);
        }
        // The raw options come after every input, so they describe the mixed output, not the last
        // sine.
        for (const char* r : kRaw)
            mix.push_back(r);
        mix.push_back(raw);
        if (!ok(runHelper(mix))) return "";
    } else {
        // Speech: a long "oo", a long "ee", or a sentence, slowly spoken.
        std::string text = what == "oo"   ? "[[u::::::::::::::::::]]"
                           : what == "ee" ? "[[i::::::::::::::::::]]"
                                          : "The quick brown fox jumps over the lazy dog, and sings a song.";
        const std::string wav = dir.file(what + ".wav");
        // espeak-ng speaks at 90 words a minute into a WAV. sox then converts that WAV to the
        // shared raw format, changing its rate and width as needed.
        if (!ok(runHelper({"espeak-ng", "-s", "90", "-w", wav, text}))) return "";
        if (!ok(runHelper(soxArgs({wav}, raw, {})))) return "";
    }
    // The path is returned only when every helper exited with 0.
    return raw;
}

// A started Engine whose microphone is SDL's disk driver reading file.
struct CaptureEngine {
    // Holds the script written by loadScript and any scene a test writes beside it, such as
    // face.tvf.
    TempDir dir;
    Engine e;
    // Records each call a script makes to note(). The tests read its calls to tell whether a MIC
    // event handler ran.
    scripttest::RecordingProvider notes;

    // The SDL variables are set before startUp so the disk driver reads soundFile as its capture
    // input. The modal responder answers every dialog with IDOK so nothing waits for a click.
    explicit CaptureEngine(const std::string& soundFile) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", soundFile.c_str(), 1);
        platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
        e.startUp(nullptr, nullptr);
        notes.add("note", "S");
        e.scriptManager.addProvider(&notes);
    }
    // The engine is shut down before the responder is cleared. The driver is then set back to
    // dummy so later tests in the same process do not capture from a file.
    ~CaptureEngine() {
        e.shutDown();
        platform::setModalResponder(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    bool loadScript(const std::string& text) {
        // Each call overwrites the same perf.pde. Success needs both a 0 from loadScript and no
        // script errors, so a script that loads with errors still fails.
        const std::string path = dir.file("perf.pde");
        std::ofstream(path) << text;
        return e.loadScript(path.c_str()) == 0 && e.scriptManager.errorCount() == 0;
    }
    // Runs frames until the microphone measured `buffers` more buffers (or
    // 30 s went by); after each frame calls check.
    template <typename Check> int run(int buffers, Check check) {
        // The target is counted from the current total, so run can be called again. For example,
        // after run(3) has reached 3 buffers, run(3) waits for 6.
        const int target = e.micInput.buffersMeasured + buffers;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The 30-second bound ends the loop when the device delivers nothing. Callers compare the
        // returned total against what they asked for.
        while (e.micInput.buffersMeasured < target && std::chrono::steady_clock::now() < end) {
            const int before = e.micInput.buffersMeasured;
            e.process();
            // check runs only after frames that measured a new buffer, so it sees each new level
            // once.
            if (e.micInput.buffersMeasured != before) check();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return e.micInput.buffersMeasured;
    }
    int run(int buffers) {
        return run(buffers, [] {});
    }
};

class MicrophoneCapture : public testing::Test {
  protected:
    void SetUp() override {
        // A missing tool fails the test instead of skipping it, and FAIL in SetUp keeps the test
        // body from running.
        if (!haveProgram("sox")) FAIL() << "sox is needed to make the test sounds";
        if (!haveProgram("espeak-ng")) FAIL() << "espeak-ng is needed to make the test sounds";
    }
    std::string sound(const std::string& what) {
        // EXPECT records the failure but still returns the empty path. Callers then stop with
        // ASSERT_FALSE(file.empty()).
        const std::string path = makeSound(sounds, what);
        EXPECT_FALSE(path.empty()) << "could not make the sound " << what;
        return path;
    }
    // One folder per test holds every sound the test makes.
    TempDir sounds;
};

TEST_F(MicrophoneCapture, SilenceRaisesNoVolchange) {
    const std::string file = sound("silence");
    ASSERT_FALSE(file.empty());
    CaptureEngine c(file);
    ASSERT_TRUE(c.loadScript("onevent MIC 0 volchange\nnote('changed');\nendonevent\n"));
    c.e.micSource.enable(1);
    ASSERT_TRUE(c.e.micInput.captureOpen());
    // Twenty buffers of zeros. The handler must never note, and the level and votes must stay
    // exactly zero.
    ASSERT_GE(c.run(20), 20);
    EXPECT_TRUE(c.notes.calls.empty());
    EXPECT_EQ(c.e.micInput.peakLevel, 0.0f);
    EXPECT_EQ(c.e.micSource.currentLevel(), 0.0f);
    // Nothing voted either.
    EXPECT_EQ(c.e.micInput.analyzer.value("Oo"), 0.0f);
    EXPECT_EQ(c.e.micInput.analyzer.value("Ee"), 0.0f);
}

TEST_F(MicrophoneCapture, MouthOpenMorphFollowsTheLevelInAPerformance) {
    const std::string file = sound("sentence");
    ASSERT_FALSE(file.empty());
    CaptureEngine c(file);
    TvfWriter w;
    w.object(kTypeGeom, "face");
    // A single triangle is enough: the test reads only the weight of morph channel 0, not the
    // shape.
    w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    w.morph("open", 3, {{1, {1, 2, 0}, 0}});
    const std::string scene = c.dir.file("face.tvf");
    {
        // Binary mode keeps the TVF bytes exactly as the writer produced them.
        std::ofstream out(scene, std::ios::binary);
        const auto& bytes = w.bytes();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(c.e.loadTvf(scene.c_str()), 0);
    // On each volume change the handler sets the morph weight to level × 100, so a level of 0.3
    // gives a weight of 30.
    ASSERT_TRUE(c.loadScript("onevent MIC 0 volchange\n"
                             "w = mic(0, 'vol') * 100;\n"
                             "MorphToShape('face', 'open', w, '', 0);\n"
                             "note('changed');\n"
                             "endonevent\n"));
    auto* face = static_cast<GeomObj*>(c.e.sceneSet->findObject(&c.e.sceneSet->root, "face"));
    ASSERT_NE(face, nullptr);
    ASSERT_GT(face->morphChannelCount(), 0);
    // Ctrl+G starts the performance. The assertion below confirms the engine is performing before
    // capture starts.
    c.e.handleKey(0, 7, 0); // Ctrl+G: perform
    ASSERT_EQ(c.e.performing, 1);
    c.e.micSource.enable(1);
    ASSERT_TRUE(c.e.micInput.captureOpen());
    std::set<int> weights;
    float loudest = 0.0f;
    int mismatches = 0;
    c.run(40, [&] {
        const float level = c.e.micSource.currentLevel();
        const float weight = face->morphChannel(0)->weight;
        loudest = std::max(loudest, level);
        weights.insert(static_cast<int>(std::lround(weight)));
        // Once the voice has moved it, the mouth is where the level says.
        if (!c.notes.calls.empty() && std::fabs(weight - level * 100.0f) > 0.01f) ++mismatches;
    });
    EXPECT_GT(c.notes.calls.size(), 10u);
    EXPECT_GT(loudest, 0.2f);
    // More than five distinct rounded weights shows the mouth moved through several positions, not
    // just between two.
    EXPECT_GT(weights.size(), 5u) << "the mouth hardly moved";
    EXPECT_EQ(mismatches, 0);
}

// A sound name, the voice group its capture must raise above 0.25, and a group that must stay
// below it.
struct VoteCase {
    const char* sound;
    const char* grows;
    const char* stays;
};

// Inherits the fixture so parameterised cases get the same tool checks and the sound() helper.
class MicrophoneVotes : public MicrophoneCapture, public testing::WithParamInterface<VoteCase> {};

TEST_P(MicrophoneVotes, CapturedSoundGrowsItsGroup) {
    const VoteCase& v = GetParam();
    const std::string file = sound(v.sound);
    ASSERT_FALSE(file.empty());
    CaptureEngine c(file);
    c.e.micSource.enable(1);
    ASSERT_TRUE(c.e.micInput.captureOpen());
    // Twelve buffers are measured before the votes are read. run's result is not checked here, so
    // a short capture shows up as low votes.
    c.run(12);
    const VoiceAnalyzer& a = c.e.micInput.analyzer;
    EXPECT_GT(a.value(v.grows), 0.25f) << v.sound;
    EXPECT_LT(a.value(v.stays), a.value(v.grows)) << v.sound;
    EXPECT_GT(a.value("mouthopen"), 0.0f);
}

// With the cosine-only transform the spectrum of a voice is flattened, so
// every spoken vowel, "ee" too, votes for the "Oo" group; pure tones at the
// formants are told apart.
const VoteCase kVotes[] = {
    {"sine440", "Oo", "Ee"}, {"formants", "Ee", "Oo"}, {"oo", "Oo", "Ee"},
    {"ee", "Oo", "Ee"},      {"sentence", "Oo", "Ee"},
};

// Tests are named after their sound. Each name in kVotes is distinct and alphanumeric, as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Microphone, MicrophoneVotes, testing::ValuesIn(kVotes),
                         [](const testing::TestParamInfo<VoteCase>& i) {
                             return std::string(i.param.sound);
                         });

TEST_F(MicrophoneCapture, NoDeviceLeavesASilentMicrophoneSaidOnce) {
    const std::string file = sounds.file("missing.raw"); // the disk driver cannot open it
    CaptureEngine c(file);
    // Stderr is captured around the enable, disable and enable calls. The message must appear once
    // even though capture is attempted twice.
    testing::internal::CaptureStderr();
    c.e.micSource.enable(1);
    c.e.micSource.enable(0);
    c.e.micSource.enable(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(c.e.micInput.captureOpen());
    EXPECT_EQ(c.e.micInput.startCapture(), -1);
    size_t said = 0;
    // Counts every occurrence by restarting the search one character past the last match.
    for (size_t at = err.find("no microphone"); at != std::string::npos;
         at = err.find("no microphone", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << err;
    // Frames go on without a level or an event.
    c.e.process();
    // With no device, a frame measures no buffer, so no level is produced and no event fires.
    EXPECT_EQ(c.e.micInput.buffersMeasured, 0);
}

TEST_F(MicrophoneCapture, ABufferStillWithTheDeviceChangesNothing) {
    const std::string file = sound("sine440");
    ASSERT_FALSE(file.empty());
    // The device waits two seconds before it hands over anything.
    setenv("SDL_DISKAUDIODELAY", "2000", 1);
    CaptureEngine c(file);
    ASSERT_TRUE(c.loadScript("onevent MIC 0 volchange\nnote('changed');\nendonevent\n"));
    c.e.micSource.enable(1);
    ASSERT_TRUE(c.e.micInput.captureOpen());
    for (int i = 0; i < 5; ++i)
        c.e.process();
    unsetenv("SDL_DISKAUDIODELAY");
    // One buffer is outstanding with the device, yet none has been measured. Five frames inside
    // the delay therefore leave the level at 0 and raise no event.
    EXPECT_EQ(c.e.micInput.pending.load(), 1);
    EXPECT_EQ(c.e.micInput.buffersMeasured, 0);
    EXPECT_EQ(c.e.micSource.currentLevel(), 0.0f);
    EXPECT_TRUE(c.notes.calls.empty());
}

TEST_F(MicrophoneCapture, DeviceSwitchingRestartsCapture) {
    const std::string file = sound("sine440");
    ASSERT_FALSE(file.empty());
    CaptureEngine c(file);
    ASSERT_GE(c.e.micInput.deviceCount(), 2) << "the disk driver lists one capture device";
    c.e.micSource.enable(1);
    ASSERT_GE(c.run(3), 3);
    // Switching devices reopens capture. The peak is reset at once, and the next three buffers of
    // the 0.5 tone raise it again above 0.4.
    c.e.micInput.selectDevice(1);
    EXPECT_TRUE(c.e.micInput.captureOpen());
    EXPECT_EQ(c.e.micInput.peakLevel, 0.0f); // a new start measures afresh
    const int before = c.e.micInput.buffersMeasured;
    EXPECT_GE(c.run(3), before + 3);
    EXPECT_GT(c.e.micInput.peakLevel, 0.4f);
}

// ---------------------------------------------------------------------------
// tovrel-mic

std::string tool() {
    return std::string(TOVREL_BIN_DIR) + "/tovrel-mic";
}

// Each output line must be one JSON object. json::parse throws on any other line, which fails the
// test.
std::vector<json> lines(const std::string& out) {
    std::vector<json> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        v.push_back(json::parse(line));
    return v;
}

TEST_F(MicrophoneCapture, ToolPrintsOneObjectPerFullBuffer) {
    const std::string file = sound("sine440");
    ASSERT_FALSE(file.empty());
    // 3 s at 11025 Hz: 33075 samples, 64 full buffers and a partial one.
    ProcessResult r = runProcess({tool(), file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> v = lines(r.out);
    // The trailing partial buffer prints nothing, so the count is the number of full buffers.
    ASSERT_EQ(v.size(), 64u);
    const std::vector<std::string> keys{"buffer", "peak", "current", "volchange", "mouthopen",
                                        "Oo",     "Ee",   "S",       "A0",        "A1"};
    for (size_t i = 0; i < v.size(); ++i) {
        // Exactly ten keys are required, and the size check rejects any extra key.
        ASSERT_EQ(v[i].size(), keys.size()) << v[i].dump();
        for (const std::string& k : keys)
            ASSERT_TRUE(v[i].contains(k)) << k;
        EXPECT_EQ(v[i]["buffer"].get<int>(), static_cast<int>(i));
        EXPECT_EQ(v[i]["S"].get<double>(), 0.0);
        EXPECT_EQ(v[i]["mouthopen"].get<double>(), v[i]["current"].get<double>());
    }
    EXPECT_NEAR(v[0]["peak"].get<double>(), 0.5, 0.01);
    EXPECT_EQ(v[0]["volchange"].get<int>(), 1);
    // Every buffer votes "Oo" in steps of 0.1.
    EXPECT_NEAR(v.back()["Oo"].get<double>(), 6.4, 1e-3);
    EXPECT_EQ(v.back()["Ee"].get<double>(), 0.0);
    EXPECT_GT(v.back()["A0"].get<double>(), v.back()["A1"].get<double>());
}

TEST_F(MicrophoneCapture, ToolSettingsShapeTheLevel) {
    const std::string file = sound("sine440"); // peak about 0.5
    ASSERT_FALSE(file.empty());
    struct {
        std::vector<std::string> options;
        double current;
    } cases[] = {
        {{}, 0.5},
        {{"--threshold", "0.25", "--maximum", "0.75"}, 0.5},
        {{"--threshold", "0.5", "--maximum", "0.5"}, 0.0},
        {{"--maximum", "0.25"}, 1.0},
        {{"--threshold", "0.9", "--filter", "0", "--maximum", "0.95"}, 0.5}, // raw peak
    };
    // The expected values fit a clamped linear map of the 0.5 peak. For example, (0.5 −
    // 0.25)/(0.75 − 0.25) = 0.5, and with a maximum of 0.25 the result rises past 1 and is held at
    // 1.0.
    for (const auto& c : cases) {
        std::vector<std::string> argv{tool(), file};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        ProcessResult r = runProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<json> v = lines(r.out);
        ASSERT_FALSE(v.empty());
        // Buffer 10 is read so that the level has settled past the first buffers.
        EXPECT_NEAR(v[10]["current"].get<double>(), c.current, 0.01) << testing::PrintToString(c.options);
    }
    // A filter averages: with eight buffers the first is an eighth of the level.
    ProcessResult r = runProcess({tool(), file, "--filter", "8"});
    ASSERT_EQ(r.exitCode, 0);
    std::vector<json> v = lines(r.out);
    // With an eight-buffer filter, the first output averages one real peak with seven empty slots,
    // giving peak/8. By buffer 9 the window is full and the level reaches 0.5.
    EXPECT_NEAR(v[0]["current"].get<double>(), v[0]["peak"].get<double>() / 8.0, 1e-6);
    EXPECT_NEAR(v[9]["current"].get<double>(), 0.5, 0.01);
}

TEST_F(MicrophoneCapture, ToolOnSilenceRaisesNothing) {
    const std::string file = sound("silence");
    ASSERT_FALSE(file.empty());
    ProcessResult r = runProcess({tool(), file});
    ASSERT_EQ(r.exitCode, 0);
    for (const json& j : lines(r.out)) {
        EXPECT_EQ(j["volchange"].get<int>(), 0);
        EXPECT_EQ(j["Oo"].get<double>(), 0.0);
        EXPECT_EQ(j["Ee"].get<double>(), 0.0);
    }
}

TEST_F(MicrophoneCapture, ToolExitCodes) {
    const std::string empty = sounds.file("empty.raw");
    // A zero-byte file, which holds no sample.
    std::ofstream(empty).close();
    // A file without one sample, or one that claims a format it does not
    // hold, is an error, not an empty analysis.
    const std::string notWav = sounds.file("words.wav");
    std::ofstream(notWav) << "these are words, not sound\n";
    struct {
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {{empty}, 1},
        {{notWav}, 1},
        {{sounds.file("nosuch.raw")}, 1},
        {{sounds.path}, 1}, // a folder
        {{}, 64},
        {{empty, "--filter", "31"}, 64},
        {{empty, "--filter", "-1"}, 64},
        {{empty, "--threshold"}, 64},
        {{empty, "--maximum", "loud"}, 64},
        {{empty, "--loud"}, 64},
        {{empty, empty}, 64},
        {{"--help"}, 0},
    };
    // Exit 1 means an input that cannot be read, exit 64 means a bad command line, and --help
    // gives 0.
    for (const auto& c : cases) {
        std::vector<std::string> argv{tool()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = runProcess(argv);
        EXPECT_EQ(r.exitCode, c.exit) << testing::PrintToString(c.args) << r.err;
        // A read failure must print nothing on stdout and must say "cannot read" on stderr.
        if (c.exit == 1) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
        }
    }
}

} // namespace
