// MIDI and OSC reaching a performance from outside: liblo's oscsend talking to
// a batch run over UDP, a Standard MIDI File played by `--midi`, and a take
// recorded live with MIDI and OSC events that a batch run replays into the
// same poses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/StateDump.h"
#include "support/JsonLines.h"
#include "support/LiveEngine.h"
#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

using nlohmann::json;

namespace {

const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// The puppet: a knob (controller 1) bends the smile, a pad (note 36) raises
// the arm, a face tracker's mouth value opens the mouth, "/hat" hides the hat.
const char kShow[] = R"(sub OnLoad
  loadtvf("puppet.tvf");
endsub
sub OnPerform
  knob = 0;
  pads = 0;
  mouth = 0;
  hat = 1;
endsub
onevent MIDI 0 cc 1
  knob = midi(0, "cc1");
  MorphToShape("head", "Smile", 100 * knob, "", 0);
endonevent
onevent MIDI 0 noteon 36
  pads = pads + 1;
  poseToFrame("shoulderR", 0, 110, "", 0);
endonevent
onevent OSC 0 apply
  mouth = osc(0, "blend:MouthOpen");
  MorphToShape("head", "MouthOpen", 100 * mouth, "", 0);
endonevent
onevent OSC 0 "/hat"
  hat = osc(0, "/hat");
  showobject("hat", 0, hat);
endonevent
)";

struct Show {
    TempDir dir;
    Show() {
        EXPECT_EQ(writeDemoScene(dir.path), 0);
        std::ofstream(dir.file("show.pde")) << kShow;
    }
    std::string file(const char* name) const { return dir.file(name); }
};

// A UDP port of the loopback that was free a moment ago.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename Test> bool waitUntil(Test done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

const json* morph(const json& frame, const std::string& object, const std::string& shape) {
    for (const json& m : frame["morphs"])
        if (m.value("object", "") == object && m.value("channel", "") == shape) return &m;
    return nullptr;
}

// A Standard MIDI File of one track at 480 ticks a beat and the default
// tempo (half a second a beat); events are (ticks after the last, bytes).
std::string midiFile(const std::vector<std::pair<int, std::vector<unsigned char>>>& events) {
    std::string track;
    for (const auto& [delta, bytes] : events) {
        // Variable-length delta time.
        unsigned value = static_cast<unsigned>(delta);
        std::string vlq(1, static_cast<char>(value & 0x7F));
        while (value >>= 7)
            vlq.insert(vlq.begin(), static_cast<char>((value & 0x7F) | 0x80));
        track += vlq;
        track.append(bytes.begin(), bytes.end());
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    auto be32 = [](size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return std::string("MThd", 4) + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
           be32(track.size()) + track;
}

} // namespace

TEST(OscToBatch, MessagesFromOscsendReachTheRunningBatchPerformance) {
    ASSERT_TRUE(haveProgram("oscsend")) << "oscsend (liblo-tools) is needed: scripts/install-deps.sh";
    Show show;
    const int port = freePort();
    BackgroundProcess batch;
    const std::string log = show.file("batch.log");
    ASSERT_TRUE(batch.start({kTovrel, "--batch", show.file("show.pde"), "--osc-listen", std::to_string(port),
                             "--fps", "10", "--frames", "150", "--dump", show.file("dump.jsonl")},
                            {}, log))
        << "tovrel cannot start";
    ASSERT_TRUE(waitUntil(
        [&] { return readFile(log).find("listening for OSC on 127.0.0.1:") != std::string::npos; }, 60000))
        << readFile(log);
    const std::string host = "127.0.0.1", to = std::to_string(port);
    for (const std::vector<std::string>& message :
         {std::vector<std::string>{"/VMC/Ext/Blend/Val", "sf", "MouthOpen", "0.75"},
          std::vector<std::string>{"/VMC/Ext/Blend/Apply"}, std::vector<std::string>{"/hat", "i", "0"}}) {
        std::vector<std::string> argv = {"oscsend", host, to};
        argv.insert(argv.end(), message.begin(), message.end());
        ProcessResult sent = runProcess(argv);
        ASSERT_EQ(sent.exitCode, 0) << sent.err;
    }
    ASSERT_EQ(batch.wait(120000), 0) << readFile(log);
    const std::vector<json> frames = readJsonLines(show.file("dump.jsonl"));
    ASSERT_EQ(frames.size(), 150u);
    const json& last = frames.back();
    EXPECT_FLOAT_EQ(last["vars"].value("mouth", -1.0f), 0.75f);
    const json* mouth = morph(last, "head", "MouthOpen");
    ASSERT_NE(mouth, nullptr) << last.dump();
    EXPECT_NEAR(mouth->value("weight", -1.0), 75.0, 0.01);
    for (const json& o : last["objects"])
        if (o["name"] == "hat") {
            EXPECT_EQ(o["visible"], 0);
        }
}

TEST(OscToBatch, APortAlreadyTakenEndsTheRunWithTheReason) {
    Show show;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("show.pde"), "--osc-listen",
                                  std::to_string(ntohs(a.sin_port)), "--frames", "2"});
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot listen for OSC on port"), std::string::npos) << r.err;
    EXPECT_EQ(runProcess({kTovrel, "--batch", show.file("show.pde"), "--osc-listen", "0"}).exitCode, 64);
}

TEST(MidiFileBatch, TheFilesNotesAndKnobsArriveAtTheirOwnTimes) {
    Show show;
    // At one second the knob goes full up; at 1.5 s the pad is hit twice
    // (on, off, on); at two seconds the knob comes back to 0.
    std::ofstream(show.file("pads.mid"), std::ios::binary) << midiFile({{960, {0xB0, 1, 127}},
                                                                        {480, {0x99, 36, 100}},
                                                                        {0, {0x89, 36, 0}},
                                                                        {0, {0x99, 36, 90}},
                                                                        {240, {0xB0, 1, 0}}});
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("show.pde"), "--midi", show.file("pads.mid"),
                                  "--fps", "10", "--dump", show.file("dump.jsonl")},
                                 120000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<json> frames = readJsonLines(show.file("dump.jsonl"));
    // The default length runs to the last message, at 1.75 s.
    ASSERT_EQ(frames.size(), 19u);
    auto knob = [&](size_t f) { return frames[f]["vars"].value("knob", -1.0f); };
    auto pads = [&](size_t f) { return frames[f]["vars"].value("pads", -1.0f); };
    EXPECT_FLOAT_EQ(knob(9), 0.0f) << "nothing before one second";
    EXPECT_FLOAT_EQ(knob(10), 1.0f);
    EXPECT_FLOAT_EQ(pads(14), 0.0f);
    EXPECT_FLOAT_EQ(pads(15), 2.0f);
    EXPECT_FLOAT_EQ(knob(17), 1.0f);
    EXPECT_FLOAT_EQ(knob(18), 0.0f);
    const json* smile = morph(frames[12], "head", "Smile");
    ASSERT_NE(smile, nullptr);
    EXPECT_NEAR(smile->value("weight", -1.0), 100.0, 0.01);
}

// Files that are no MIDI, and a damaged one on which libsmf stops its process
// with an assertion: each ends the run with exit 1 and a message naming it.
TEST(MidiFileBatch, AFileThatIsNoMidiIsNamed) {
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"not.mid", "hello", "not a Standard MIDI File"},
        {"damaged.mid",
         std::string("MThd\0\0\0\6\0\1\0\2\1\xe0MTrk\0\0\0\x0b\0\xffQ\3\7\0\2\1\xe0MTMTrk\0Trk\0\0\0\x10\0"
                     "\x91@Z\x87@\x81\5\0\xff/\0",
                     57),
         "crashed"},
    };
    Show show;
    for (const auto& c : cases) {
        std::ofstream(show.file(c.name), std::ios::binary) << c.bytes;
        ProcessResult r =
            runProcess({kTovrel, "--batch", show.file("show.pde"), "--midi", show.file(c.name)});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Performed live (MIDI and OSC fed into the running Engine while the Record
// panel records), saved, and replayed by a batch run: the same poses, frame
// by frame.
TEST(MidiOscTake, ALiveTakeReplaysInABatchRunIntoTheSamePoses) {
    scripttest::LiveEngine live;
    ASSERT_EQ(writeDemoScene(live.dir.path), 0);
    Engine& e = live.e;
    e.midiSource.setFedInput(true);
    e.oscSource.setFedInput(true);
    e.midiSource.enable(1);
    e.oscSource.enable(1);
    // The live engine works in the test's folder, not the script's: the
    // scene is named by its full path.
    std::string script = kShow;
    script.replace(script.find("puppet.tvf"), 10, live.dir.file("puppet.tvf"));
    ASSERT_TRUE(live.load(script));
    ASSERT_NE(e.sceneSet->root.child(0), nullptr) << "the scene did not load";
    live.togglePerformance();
    Recorder& r = e.recorder;
    r.setRecordKbd(1);
    r.running = 1;
    live.frame(0.1);
    r.stop();
    r.play();
    StateDump dump;
    const std::string liveDump = live.dir.file("live.jsonl");
    ASSERT_EQ(dump.open(liveDump.c_str()), 0);
    auto osc = [&](const char* address, const char* text, std::vector<float> numbers) {
        platform::OscMessage m;
        std::snprintf(m.address, sizeof m.address, "%s", address);
        std::snprintf(m.text, sizeof m.text, "%s", text);
        for (float n : numbers)
            m.numbers[m.numberCount++] = n;
        e.oscSource.receive(m);
    };
    auto midi = [&](unsigned char a, unsigned char b, unsigned char c) {
        const unsigned char bytes[3] = {a, b, c};
        e.midiSource.feed(bytes, 3);
    };
    constexpr int kFrames = 30;
    for (int f = 0; f < kFrames; ++f) {
        if (f == 3) midi(0xB0, 1, 64);
        if (f == 7) {
            osc("/VMC/Ext/Blend/Val", "MouthOpen", {0.4f});
            osc("/VMC/Ext/Blend/Apply", "", {});
            midi(0x99, 36, 100);
        }
        if (f == 12) osc("/hat", "", {0.0f});
        if (f == 20) {
            midi(0xB0, 1, 127);
            osc("/VMC/Ext/Blend/Val", "MouthOpen", {0.9f});
            osc("/VMC/Ext/Blend/Apply", "", {});
            osc("/hat", "", {1.0f});
        }
        if (f > 0) live.frame(0.1);
        ASSERT_EQ(dump.writeFrame(e, f), 0);
    }
    ASSERT_EQ(dump.close(), 0);
    ASSERT_EQ(r.eventCount(), 9);
    const std::string take = live.dir.file("take.txt");
    ASSERT_EQ(r.save(take.c_str()), 0);
    std::ofstream(live.dir.file("show.pde")) << kShow;

    const std::string batchDump = live.dir.file("batch.jsonl");
    ProcessResult run = runProcess({kTovrel, "--batch", live.dir.file("show.pde"), "--take", take, "--fps",
                                    "10", "--frames", std::to_string(kFrames), "--dump", batchDump},
                                   120000);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> performed = readJsonLines(liveDump), replayed = readJsonLines(batchDump);
    ASSERT_EQ(performed.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(replayed.size(), static_cast<size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_EQ(performed[f]["objects"], replayed[f]["objects"]) << "frame " << f;
        EXPECT_EQ(performed[f]["morphs"], replayed[f]["morphs"]) << "frame " << f;
    }
    // The events did change the poses (the comparison is not of two idle runs).
    EXPECT_NE(performed[2]["morphs"], performed[25]["morphs"]);
    EXPECT_NE(performed[2]["objects"], performed[25]["objects"]);
}
