// The bundled demo performance and its recorded take, rendered the way a user
// would render them with `tovrel --batch`: the dump must show each key of the
// take acting on the frame it falls on, the mouse turning the head and the
// blink alarm keeping the period the script gives it; the video must hold
// every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/JsonLines.h"
#include "support/TakeFile.h"
#include "support/MediaReport.h"
#include "support/Process.h"
#include "support/TgaFixture.h"

using nlohmann::json;

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";
const std::string kDemo = std::string(TOVREL_BINARY_DIR) + "/demo/scenes";
constexpr int kFps = 30;
// The take's first 14.5 seconds press every kind of key once or twice and
// sweep the mouse: enough to check them all at a CI-sized cost.
constexpr int kFrames = 435;

// Virtual-key codes of the demo's keys.
constexpr int kKeyB = 66, kKeyC = 67, kKeyH = 72, kKeyL = 76, kKeyR = 82, kKeyS = 83, kKeyV = 86, kKeyW = 87,
              kSpace = 32;

const json& object(const json& frame, const std::string& name) {
    for (const json& o : frame["objects"])
        if (o["name"] == name) return o;
    ADD_FAILURE() << "no object " << name << " in frame " << frame["frame"];
    static const json none = {{"pos", {0, 0, 0}}, {"rot", {0, 0, 0}}, {"visible", -1}};
    return none;
}

double weight(const json& frame, const std::string& channel) {
    for (const json& m : frame["morphs"])
        if (m["object"] == "head" && m["channel"] == channel) return m["weight"].get<double>();
    ADD_FAILURE() << "no morph channel " << channel << " in frame " << frame["frame"];
    return -1;
}

double headTurn(const json& frame) {
    return object(frame, "head")["rot"][2].get<double>();
}

// The recorder plays an event in the first frame whose clock has reached the
// event's time; the dump's own clock says which frame that is. -1 when the
// event falls after the last frame.
int frameOf(const std::vector<json>& dump, float time) {
    for (size_t n = 0; n < dump.size(); ++n)
        if (static_cast<float>(dump[n]["time"].get<double>()) >= time) return static_cast<int>(n);
    return -1;
}

// Frames, in the render, of the take's events of one key and type.
std::vector<int> keyFrames(const std::vector<TakeEvent>& take, const std::vector<json>& dump, int code,
                           int type) {
    std::vector<int> frames;
    for (const TakeEvent& e : take)
        if (!e.mouse && e.type == type && e.code == code)
            if (int n = frameOf(dump, e.time); n >= 0) frames.push_back(n);
    return frames;
}

struct DemoRender {
    TempDir dir;
    std::vector<TakeEvent> take;
    std::vector<json> dump;
    ProcessResult run;

    explicit DemoRender(bool video) {
        take = readTake(kDemo + "/show.take.txt");
        std::vector<std::string> argv = {kTovrel,
                                         "--batch",
                                         kDemo + "/show.pde",
                                         "--take",
                                         kDemo + "/show.take.txt",
                                         "--frames",
                                         std::to_string(kFrames),
                                         "--size",
                                         "160x120",
                                         "--dump",
                                         dir.file("demo.jsonl")};
        if (video) {
            argv.insert(argv.end(), {"--avi", dir.file("demo.avi"), "--codec", "mjpeg"});
        }
        run = runProcess(argv, 120000, {"SDL_VIDEODRIVER=", "DISPLAY="});
        if (run.exitCode == 0) dump = readJsonLines(dir.file("demo.jsonl"));
    }
};
} // namespace

TEST(DemoTake, KeysAndMouseOfTheTakeActOnTheirFramesAndTheVideoHoldsEveryFrame) {
    DemoRender r(true);
    ASSERT_GT(r.take.size(), 100u) << "the demo's take is missing or nearly empty";
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r.dump.size(), static_cast<size_t>(kFrames));
    const std::vector<json>& dump = r.dump;
    for (int n = 0; n < kFrames; ++n)
        ASSERT_NEAR(dump[n]["time"].get<double>(), static_cast<double>(n) / kFps, 1e-6) << "frame " << n;

    // Switches the script flips at once, in the handler's own frame: the state
    // of every frame follows from the presses up to and including it.
    struct Toggle {
        const char* what;
        int key;
        bool startsOn;
        std::function<bool(const json&)> on;
    };
    const Toggle toggles[] = {
        {"C: the side camera", kKeyC, false,
         [](const json& f) { return f["camera"] == "camSide" && f["vars"]["side"] == 1; }},
        {"H: the hat", kKeyH, true,
         [](const json& f) { return object(f, "hat")["visible"] == 1 && f["vars"]["hat"] == 1; }},
        {"L: the stage lights", kKeyL, true, [](const json& f) { return f["vars"]["lights"] == 1; }},
        {"V: the video clip", kKeyV, false, [](const json& f) { return f["vars"]["video"] == 1; }},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.what);
        std::vector<int> presses = keyFrames(r.take, dump, t.key, 1);
        ASSERT_FALSE(presses.empty()) << "the take's first seconds press the key";
        size_t done = 0;
        for (int n = 0; n < kFrames; ++n) {
            while (done < presses.size() && presses[done] <= n)
                ++done;
            bool expected = t.startsOn != (done % 2 == 1);
            EXPECT_EQ(t.on(dump[n]), expected) << "frame " << n;
        }
    }

    // Morph animations and blends start in the handler's frame from where the
    // face was, so the face moves from the next frame on: not a frame sooner,
    // not a frame later.
    struct Move {
        const char* what;
        int key;
        int type;
        const char* channel;
        int direction; // +1 rises, -1 falls, 0 alternates starting with a rise
    };
    const Move moves[] = {
        {"B: a blink", kKeyB, 1, "Blink", +1},
        {"Space down: the mouth opens", kSpace, 1, "MouthOpen", +1},
        {"Space up: the mouth closes", kSpace, 2, "MouthOpen", -1},
        {"S: a smile, then none, in turn", kKeyS, 1, "Smile", 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        std::vector<int> frames = keyFrames(r.take, dump, m.key, m.type);
        ASSERT_FALSE(frames.empty()) << "the take's first seconds press the key";
        for (size_t i = 0; i < frames.size(); ++i) {
            const int n = frames[i];
            if (n + 1 >= kFrames) continue;
            // A timeline programmed in a frame starts at the pass before
            // it, so the key's own frame already shows the first step.
            if (n < 2) continue;
            int direction = m.direction != 0 ? m.direction : (i % 2 == 0 ? +1 : -1);
            double before = weight(dump[n - 1], m.channel), at = weight(dump[n], m.channel);
            if (direction > 0) {
                EXPECT_LT(before, 1.0) << "frame " << n - 1;
                EXPECT_GT(at, before + 5.0) << "frame " << n;
                EXPECT_LT(weight(dump[n - 2], m.channel), 1.0) << "frame " << n - 2;
            } else {
                EXPECT_LT(at, before - 5.0) << "frame " << n;
            }
        }
    }
    // The smile is the select's: full after the first S, gone after the second.
    std::vector<int> smiles = keyFrames(r.take, dump, kKeyS, 1);
    ASSERT_GE(smiles.size(), 2u);
    ASSERT_LT(smiles[1] + 15, kFrames);
    EXPECT_GT(weight(dump[smiles[0] + 15], "Smile"), 99.0);
    EXPECT_LT(weight(dump[smiles[1] + 15], "Smile"), 1.0);

    // R picks a mood at random, a smile, an "oo" or a wave: whichever it
    // picks shows within half a second.
    std::vector<int> moods = keyFrames(r.take, dump, kKeyR, 1);
    ASSERT_FALSE(moods.empty());
    for (int n : moods) {
        if (n + 15 >= kFrames) continue;
        const json& later = dump[n + 15];
        bool smile = weight(later, "Smile") > weight(dump[n], "Smile") + 50.0;
        bool oo = weight(later, "Oo") > weight(dump[n], "Oo") + 50.0;
        bool wave = object(later, "shoulderR")["rot"] != object(dump[n], "shoulderR")["rot"];
        EXPECT_TRUE(smile || oo || wave) << "no mood after the press at frame " << n;
    }

    // W waves: the right shoulder, still before the press, rises from the
    // press's own frame (its timeline starts at the pass before).
    std::vector<int> waves = keyFrames(r.take, dump, kKeyW, 1);
    ASSERT_FALSE(waves.empty());
    const json rest = object(dump[0], "shoulderR")["rot"];
    for (int n = 0; n < waves[0]; ++n)
        EXPECT_EQ(object(dump[n], "shoulderR")["rot"], rest) << "frame " << n;
    EXPECT_NE(object(dump[waves[0] + 1], "shoulderR")["rot"], rest);

    // The mouse turns the head toward the pointer: untouched until the first
    // move, then turned further to the viewer's left (a negative turn about
    // z, the face swinging toward -x, the front camera's left) the further
    // left the pointer was at that frame (the last move played), over a wide
    // range.
    int firstMove = -1;
    std::vector<float> pointer(kFrames, -1.0f);
    for (const TakeEvent& e : r.take) {
        if (!e.mouse) continue;
        int n = frameOf(dump, e.time);
        if (n < 0) break;
        if (firstMove < 0) firstMove = n;
        for (int k = n; k < kFrames; ++k)
            pointer[static_cast<size_t>(k)] = e.x;
    }
    ASSERT_GT(firstMove, 0) << "the take's first seconds move the mouse";
    std::vector<double> turn;
    for (const json& f : dump)
        turn.push_back(headTurn(f));
    for (int n = 0; n < firstMove; ++n)
        ASSERT_EQ(turn[n], 0.0) << "frame " << n;
    double most = -1e9, least = 1e9;
    for (int a = firstMove; a < kFrames; ++a) {
        most = std::max(most, turn[a]);
        least = std::min(least, turn[a]);
        for (int b = firstMove; b < kFrames; ++b)
            if (pointer[a] + 0.01f < pointer[b]) {
                ASSERT_LT(turn[a], turn[b]) << "frame " << a << " (pointer at " << pointer[a]
                                            << ") and frame " << b << " (pointer at " << pointer[b] << ")";
            }
    }
    EXPECT_GT(most - least, 20.0) << "the head turns only a little";

    // The video holds every frame at the size asked for.
    MediaReport d = discoverMedia(r.dir.file("demo.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "160") << d.text;
    EXPECT_EQ(d.field("Height"), "120") << d.text;
    EXPECT_EQ(d.field("Frame rate"), "30/1") << d.text;
    // 435 frames at 30 a second; the sound track (the chime) ends within a
    // sample of the last frame.
    EXPECT_EQ(d.field("Duration").substr(0, 10), "0:00:14.50") << d.text;
}

TEST(DemoTake, TheBlinkAlarmKeepsThePeriodTheScriptSets) {
    // The script arms the alarm when the performance starts and re-arms it
    // from its handler, a whole random number of seconds in a range.
    std::ifstream script(kDemo + "/show.pde");
    std::stringstream text;
    text << script.rdbuf();
    std::smatch first, again;
    const std::string source = text.str();
    ASSERT_TRUE(std::regex_search(source, first, std::regex(R"(setAlarm\(0, "blink", ([0-9.]+)\);)")));
    ASSERT_TRUE(std::regex_search(
        source, again, std::regex(R"(setAlarm\(0, "blink", ([0-9.]+) \+ randF\(([0-9.]+), ([0-9.]+)\)\);)")));
    const double firstDelay = std::stod(first[1]);
    const double shortest = std::stod(again[1]) + std::stod(again[2]);
    const double longest = std::stod(again[1]) + std::stod(again[3]);

    DemoRender r(false);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r.dump.size(), static_cast<size_t>(kFrames));
    const std::vector<json>& dump = r.dump;

    // A blink starts in a frame where the eyes are still open and closes them
    // from the next. Those the take's B key starts are not the alarm's.
    // Either way the blink's timeline starts at the pass before the frame
    // that starts it, so the eyes close from that frame on.
    std::vector<int> pressed = keyFrames(r.take, dump, kKeyB, 1);
    std::vector<int> alarms;
    for (int n = 0; n + 1 < kFrames; ++n) {
        bool starts = weight(dump[n], "Blink") < 1.0 && weight(dump[n + 1], "Blink") > 5.0;
        if (starts && std::find(pressed.begin(), pressed.end(), n + 1) == pressed.end()) alarms.push_back(n);
    }
    ASSERT_FALSE(alarms.empty()) << "the puppet never blinks by itself";
    EXPECT_EQ(alarms[0] + 1, frameOf(dump, static_cast<float>(firstDelay)));
    for (size_t i = 1; i < alarms.size(); ++i) {
        double gap = static_cast<double>(alarms[i] - alarms[i - 1]) / kFps;
        EXPECT_GE(gap, shortest - 1e-6) << "blinks at frames " << alarms[i - 1] << " and " << alarms[i];
        EXPECT_LE(gap, longest + 1e-6) << "blinks at frames " << alarms[i - 1] << " and " << alarms[i];
    }
    // And it keeps blinking to the end.
    EXPECT_LE(static_cast<double>(kFrames - 1 - alarms.back()) / kFps, longest)
        << "the last blink of its own is at frame " << alarms.back();
    EXPECT_GE(alarms.size(), 2u);
}

TEST(DemoTake, TheMouthFollowsTheVoiceAndTheVowelShapesStayInRange) {
    // A second of silence, two seconds of a 440 Hz "voice" whose loudness
    // rises and falls four times a second like syllables, then silence again,
    // fed to the demo as its microphone.
    TempDir dir;
    const std::string raw = dir.file("voice.raw");
    {
        constexpr int kRate = 11025;
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 4 * kRate; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double v = 0.0;
            if (t >= 1.0 && t < 3.0)
                v = 0.5 * (0.55 + 0.45 * std::sin(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 440 * t);
            const int16_t s = static_cast<int16_t>(v * 32767);
            const char bytes[2] = {static_cast<char>(s & 0xff), static_cast<char>((s >> 8) & 0xff)};
            out.write(bytes, 2);
        }
    }
    const int frames = 4 * kFps;
    ProcessResult run =
        runProcess({kTovrel, "--batch", kDemo + "/show.pde", "--mic", raw, "--frames", std::to_string(frames),
                    "--size", "64x48", "--dump", dir.file("voice.jsonl")},
                   120000, {"SDL_VIDEODRIVER=", "DISPLAY="});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> dump = readJsonLines(dir.file("voice.jsonl"));
    ASSERT_EQ(dump.size(), static_cast<size_t>(frames));

    // Silence leaves the mouth shut.
    for (int n = 0; n < kFps - 1; ++n)
        EXPECT_EQ(weight(dump[n], "MouthOpen"), 0.0) << "frame " << n;
    // The voice moves the mouth with nearly every buffer the microphone
    // measures (one each 512 samples, as a device delivers them), wide and
    // narrow with the syllables, instead of holding a value while blends
    // restart.
    const int buffers = static_cast<int>((3 * kFps - (kFps + 2)) * 11025.0 / kFps / 512);
    int changes = 0;
    double widest = 0, narrowest = 100;
    for (int n = kFps + 2; n < 3 * kFps; ++n) {
        const double w = weight(dump[n], "MouthOpen");
        if (w != weight(dump[n - 1], "MouthOpen")) ++changes;
        widest = std::max(widest, w);
        narrowest = std::min(narrowest, w);
    }
    EXPECT_GE(changes, buffers * 9 / 10) << "the mouth held still while the voice went on";
    EXPECT_GT(widest, 40.0);
    EXPECT_LT(narrowest, widest / 2);
    // The vowel shapes are weights of a shape, 0 to 100, however long the
    // voice goes on: the microphone's vowel values are running totals.
    double roundest = 0;
    for (const json& f : dump) {
        for (const char* channel : {"Oo", "Ee"}) {
            const double w = weight(f, channel);
            EXPECT_GE(w, 0.0) << channel << " in frame " << f["frame"];
            EXPECT_LE(w, 100.0 + 1e-3) << channel << " in frame " << f["frame"];
        }
        roundest = std::max(roundest, weight(f, "Oo"));
    }
    EXPECT_GT(roundest, 50.0) << "a low voice never rounded the mouth";
    EXPECT_LT(weight(dump.back(), "Oo"), 5.0) << "the mouth stayed round after the voice stopped";
}
