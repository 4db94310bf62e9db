// A take recorded live with its voice: the microphone is SDL's disk audio
// driver reading a spoken sentence, the Engine records the take as the Record
// window does, and the take is saved with its voice and rendered by a batch
// run. The render's mouth must move as the live mouth moved.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "platform/Modal.h"
#include "scene/GeomObj.h"
#include "scene/MorphChannel.h"
#include "support/JsonLines.h"
#include "support/Process.h"
#include "support/PuppetShow.h"
#include "support/TgaFixture.h"

using nlohmann::json;

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// What the mouth did at one moment of the take.
struct MouthAt {
    double time;
    double weight;
};

// The weights of `wanted` that no moment of `among` within `window` seconds
// shows (to 1e-3), as "time: weight" texts. Moments for which `skip` says
// yes are left out; `compared` counts the others.
template <typename Skip>
std::vector<std::string> unmatched(const std::vector<MouthAt>& wanted, const std::vector<MouthAt>& among,
                                   double window, Skip skip, int* compared) {
    std::vector<std::string> missing;
    *compared = 0;
    for (const MouthAt& w : wanted) {
        if (skip(w.time)) continue;
        ++*compared;
        bool found = false;
        for (const MouthAt& a : among)
            if (std::fabs(a.time - w.time) <= window && std::fabs(a.weight - w.weight) <= 1e-3) found = true;
        if (!found) missing.push_back(std::to_string(w.time) + ": " + std::to_string(w.weight));
    }
    return missing;
}

class LiveVoice : public testing::Test {
  protected:
    void SetUp() override {
        if (!haveProgram("sox")) FAIL() << "sox is needed to make the test sounds";
        if (!haveProgram("espeak-ng")) FAIL() << "espeak-ng is needed to make the test sounds";
    }
    void TearDown() override {
        platform::setModalResponder(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(LiveVoice, ARenderOfTheTakeMovesTheMouthAsItMovedWhileRecording) {
    // The handler opens the mouth as wide as the buffer it was raised for.
    const PuppetShow show("voice.pde",
                          std::string(kLoadPuppet) +
                              "onevent MIC 0 volchange\n"
                              "  MorphToShape('head', 'MouthOpen', mic(0, 'mouthopen') * 100, '', 0);\n"
                              "endonevent\n");
    const TempDir& dir = show.dir;
    // A sentence between a second of silence before and after it, raw at the
    // microphone's rate for the disk driver.
    const std::string spoken = dir.file("spoken.wav"), raw = dir.file("heard.raw");
    ASSERT_EQ(runHelper({"espeak-ng", "-s", "110", "-w", spoken, "Hello there, how are you?"}).exitCode, 0);
    ASSERT_EQ(runHelper({"sox", "-D", spoken, "-r", "11025", "-c", "1", "-b", "16", "-e", "signed", "-t",
                         "raw", raw, "pad", "1", "1"})
                  .exitCode,
              0);
    std::ifstream sized(raw, std::ios::binary | std::ios::ate);
    const int buffersInFile = static_cast<int>(sized.tellg() / 2 / 512);
    ASSERT_GT(buffersInFile, 60);

    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
    const std::string take = dir.file("live.txt");
    std::vector<MouthAt> live;
    // Where on the take's time line the live analysis missed a buffer of the
    // device: a frame came later than the buffer after it.
    std::vector<double> misses;
    {
        // The script's scene is found in its folder, as the program finds it
        // once the command line's file has made its folder the current one.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        struct Back {
            std::filesystem::path to;
            ~Back() { std::filesystem::current_path(to); }
        } back{before};
        Engine e;
        ASSERT_EQ(e.startUp(nullptr, nullptr), 0);
        ASSERT_EQ(e.loadScript(dir.file("voice.pde").c_str()), 0);
        ASSERT_EQ(e.scriptManager.errorCount(), 0);
        auto* head = static_cast<GeomObj*>(e.sceneSet->findObject(&e.sceneSet->root, "head"));
        ASSERT_NE(head, nullptr);
        MorphChannel* mouth = head->findMorphChannel("MouthOpen");
        ASSERT_NE(mouth, nullptr);

        e.handleKey(0, 7, 0); // Ctrl+G: perform
        ASSERT_EQ(e.performing, 1);
        // As the Record window does: "Mic" under "Rec." ticked, then Play.
        e.recorder.voice.recordOn = 1;
        e.recorder.setRecordKbd(1);
        e.recorder.running = 1;
        e.recorder.play();
        e.micSource.enable(1);
        ASSERT_TRUE(e.micInput.captureOpen());
        const int first = e.micInput.buffersMeasured;
        int64_t missed = e.micInput.buffersMissed();
        // The mouth as the take begins: on a busy machine the first frame
        // may come well after it.
        live.push_back({e.recorder.position, mouth->weight});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (e.micInput.buffersMeasured - first + e.micInput.buffersMissed() < buffersInFile &&
               std::chrono::steady_clock::now() < end) {
            e.process();
            live.push_back({e.recorder.position, mouth->weight});
            for (; missed < e.micInput.buffersMissed(); ++missed)
                misses.push_back(e.recorder.position);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(e.micInput.buffersMeasured - first + e.micInput.buffersMissed(), buffersInFile)
            << "the disk driver stopped delivering";
        e.recorder.running = 0;
        e.recorder.stop();
        ASSERT_FALSE(e.recorder.voice.empty());
        ASSERT_EQ(e.recorder.save(take.c_str()), 0) << e.recorder.lastError();
        ASSERT_EQ(e.recorder.voice.save(take.c_str()), 0) << e.recorder.voice.error();
        e.shutDown();
    }
    double widest = 0.0;
    for (const MouthAt& m : live)
        widest = std::max(widest, m.weight);
    ASSERT_GT(widest, 20.0) << "the live mouth hardly opened";

    ProcessResult r = runProcess({kTovrel, "--batch", dir.file("voice.pde"), "--take", take, "--dump",
                                  dir.file("render.jsonl"), "--size", "64x48"},
                                 300000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<MouthAt> rendered;
    const std::vector<json> dump = readJsonLines(dir.file("render.jsonl"));
    for (size_t n = 0; n < dump.size(); ++n)
        rendered.push_back({static_cast<double>(n) / 30.0, morphWeight(dump[n], "head", "MouthOpen")});
    ASSERT_GT(rendered.size(), 60u);

    // Frame for frame, within one buffer of the microphone (512 samples):
    // every weight of the render was the live mouth's at about that moment of
    // the take, and every weight the live mouth took is in the render. A
    // buffer the live analysis missed (a frame came late: the device holds
    // one buffer at a time) is measured by the render, and the level is the
    // mean of the last `filter length` buffers, so for that many buffers
    // after a miss the two may differ; the machine's load decides how many
    // misses there are, and the test compares everything else.
    const double buffer = 512.0 / 11025.0;
    const double settle = (1 + 2) * buffer;   // the filter's length (1) and a frame either side
    const double recorded = live.back().time; // the live recording ended there
    auto nearMiss = [&](double t) {
        if (t > recorded) return true;
        for (double m : misses)
            if (t >= m - 2 * buffer && t <= m + settle) return true;
        return false;
    };
    int compared = 0;
    const std::vector<std::string> notLive = unmatched(rendered, live, buffer, nearMiss, &compared);
    EXPECT_TRUE(notLive.empty()) << notLive.size() << " rendered frames, first " << notLive.front();
    EXPECT_GT(compared, static_cast<int>(rendered.size()) / 3) << misses.size() << " buffers missed live";
    // The render samples the take 30 times a second, so a weight the live
    // mouth held for less than a frame may fall between two rendered frames.
    std::vector<MouthAt> held;
    for (size_t i = 0; i < live.size(); ++i) {
        size_t j = i;
        while (j + 1 < live.size() && live[j + 1].weight == live[i].weight)
            ++j;
        if (live[j].time - live[i].time >= 1.0 / 30.0 && live[i].time >= 0.0 &&
            live[j].time < rendered.back().time)
            held.push_back(live[i]);
        i = j;
    }
    const std::vector<std::string> notRendered =
        unmatched(held, rendered, buffer + 1.0 / 30.0, nearMiss, &compared);
    EXPECT_TRUE(notRendered.empty()) << notRendered.size() << " live weights, first " << notRendered.front();
    EXPECT_GT(compared, 10) << misses.size() << " buffers missed live";
}

} // namespace
