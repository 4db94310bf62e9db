// `tovrel --batch`: a performance with a take rendered without a screen, its
// video checked by GStreamer's own discoverer and its per-frame dump read back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/VideoReader.h"
#include "platform/VideoWriter.h"
#include "support/JsonLines.h"
#include "support/MediaFixtures.h"
#include "support/MediaReport.h"
#include "support/Process.h"
#include "support/PuppetShow.h"
#include "support/TgaFixture.h"

using nlohmann::json;

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// The demo puppet whose performance raises an arm and hides the floor on the
// space bar; a take presses it at one second.
struct Show : PuppetShow {
    Show()
        : PuppetShow("show.pde", std::string(kLoadPuppet) + kSpaceBarPose,
                     "    0    1.00  KBD  0 1 32 0\n    1    1.50  KBD  0 2 32 0\n") {}
};

const json* object(const json& frame, const std::string& name) {
    for (const json& o : frame["objects"])
        if (o["name"] == name) return &o;
    return nullptr;
}

// What an AVI file's movie data holds: its video frames and its sound, read
// from the RIFF chunks themselves.
struct AviContents {
    int videoFrames = 0;
    std::vector<int16_t> sound; // the audio chunks' samples, in file order
    bool ok = false;
};

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Walks the chunks in [begin, end); false on a chunk that runs past its list.
bool walkChunks(const std::string& b, size_t begin, size_t end, bool inMovie, AviContents* out) {
    size_t at = begin;
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        const size_t size = le32(b, at + 4);
        const size_t data = at + 8;
        if (size > end - data) return false;
        if (id == "RIFF" || id == "LIST") {
            if (size < 4) return false;
            const bool movie = inMovie || b.compare(data, 4, "movi") == 0;
            if (!walkChunks(b, data + 4, data + size, movie, out)) return false;
        } else if (inMovie && id.size() == 4 &&
                   (id.compare(2, 2, "dc") == 0 || id.compare(2, 2, "db") == 0)) {
            ++out->videoFrames;
        } else if (inMovie && id.compare(2, 2, "wb") == 0) {
            for (size_t i = 0; i + 1 < size; i += 2)
                out->sound.push_back(static_cast<int16_t>(static_cast<uint16_t>(
                    static_cast<uint8_t>(b[data + i]) | static_cast<uint8_t>(b[data + i + 1]) << 8)));
        }
        at = data + size + (size & 1);
    }
    return true;
}

AviContents readAvi(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string b = ss.str();
    AviContents c;
    c.ok = b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "AVI ") == 0 &&
           walkChunks(b, 0, b.size(), false, &c);
    return c;
}

// Writes samples as a raw microphone recording (S16LE mono 11025 Hz).
void writeRaw(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    for (int16_t v : samples) {
        const uint16_t u = static_cast<uint16_t>(v);
        const char bytes[2] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
        out.write(bytes, 2);
    }
}

// The demo puppet, whose mouth opens with the microphone's level and whose
// performance totals the voice analysis's votes every frame.
struct MicShow : PuppetShow {
    MicShow()
        : PuppetShow("mic.pde", std::string(kLoadPuppet) +
                                    "sub OnProcess\n  heard = mic(0, 'Oo') + mic(0, 'Ee');\nendsub\n"
                                    "onevent MIC 0 volchange\n"
                                    "  level = mic(0, 'vol');\n"
                                    "  MorphToShape('head', 'MouthOpen', level * 100, '', 0);\n"
                                    "endonevent\n") {}
};
} // namespace

TEST(Batch, RendersAPerformanceWithATakeIntoAVideoAndADump) {
    Show show;
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("show.pde"), "--take", show.file("take.txt"),
                                  "--frames", "60", "--size", "160x120", "--avi", show.file("out.avi"),
                                  "--dump", show.file("out.jsonl")},
                                 120000, {"SDL_VIDEODRIVER=", "DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("frame 60 of 60"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frames per second"), std::string::npos) << r.err;

    MediaReport d = discoverMedia(show.file("out.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "160") << d.text;
    EXPECT_EQ(d.field("Height"), "120") << d.text;
    EXPECT_EQ(d.field("Frame rate"), "30/1") << d.text;
    // 60 frames at 30 per second.
    EXPECT_EQ(d.field("Duration"), "0:00:02.000000000") << d.text;

    std::vector<json> dump = readJsonLines(show.file("out.jsonl"));
    ASSERT_EQ(dump.size(), 60u);
    for (size_t n = 0; n < dump.size(); ++n) {
        const json& f = dump[n];
        EXPECT_EQ(f["frame"], static_cast<int>(n));
        EXPECT_NEAR(f["time"].get<double>(), static_cast<double>(n) / 30.0, 1e-8);
        for (const char* key : {"camera", "objects", "morphs", "vars"})
            EXPECT_TRUE(f.contains(key)) << key;
    }
    // The press falls on frame 30 (1.0 s): the floor goes then, not before.
    for (size_t n : {0u, 29u, 30u, 59u}) {
        const json* floor = object(dump[n], "floor");
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ((*floor)["visible"], n < 30 ? 1 : 0) << "frame " << n;
    }
    // The pose changes after the press: some part of the puppet moves.
    auto pose = [&](size_t n) {
        json parts = json::array();
        for (const char* name : {"armL", "armR", "shoulderR", "head", "body", "puppet"})
            if (const json* o = object(dump[n], name)) parts.push_back({(*o)["pos"], (*o)["rot"]});
        return parts;
    };
    EXPECT_EQ(pose(0), pose(29));
    EXPECT_NE(pose(29), pose(59));
    // The head's morph channels are listed with their weights.
    ASSERT_FALSE(dump[0]["morphs"].empty());
    EXPECT_TRUE(dump[0]["morphs"][0].contains("weight"));
}

TEST(Batch, TheTakeSetsTheLengthAndRawVideoIsTheDefaultSize) {
    Show show;
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("show.pde"), "--take", show.file("take.txt"),
                                  "--avi", show.file("raw.avi"), "--codec", "raw", "--fps", "10"},
                                 120000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The last event at 1.5 s: frames 0 to 15 at 10 per second.
    EXPECT_NE(r.err.find("frame 16 of 16"), std::string::npos) << r.err;
    MediaReport d = discoverMedia(show.file("raw.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "640") << d.text;
    EXPECT_EQ(d.field("Height"), "480") << d.text;
    EXPECT_EQ(d.field("Frame rate"), "10/1") << d.text;
    EXPECT_EQ(d.field("Duration"), "0:00:01.600000000") << d.text;
}

TEST(Batch, ATelevisionRateIsKeptAsAFraction) {
    Show show;
    ProcessResult r =
        runProcess({kTovrel, "--batch", show.file("show.pde"), "--take", show.file("take.txt"), "--avi",
                    show.file("ntsc.avi"), "--codec", "raw", "--fps", "29.97", "--size", "64x48"},
                   120000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The last event at 1.5 s is in frame 45 (1.5 x 29.97 = 44.96, rounded up).
    EXPECT_NE(r.err.find("frame 46 of 46"), std::string::npos) << r.err;
    MediaReport d = discoverMedia(show.file("ntsc.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Frame rate"), "30000/1001") << d.text;
    // 46 frames of 1001/30000 s.
    EXPECT_EQ(d.field("Duration"), "0:00:01.534866666") << d.text;
}

TEST(Batch, ASignalStopsTheRunAndLeavesAFinishedVideo) {
    Show show;
    const std::string log = show.file("batch.log");
    BackgroundProcess batch;
    ASSERT_TRUE(batch.start({kTovrel, "--batch", show.file("show.pde"), "--frames", "1000000", "--size",
                             "64x48", "--avi", show.file("long.avi"), "--codec", "raw"},
                            {}, log))
        << "tovrel cannot start";
    auto logText = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Frames first, so that the signal finds the video open and written to.
    bool rendering = false;
    for (int i = 0; i < 600 && !rendering && batch.running(); ++i) {
        rendering = logText().find("frame ") != std::string::npos;
        if (!rendering) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(rendering) << logText();
    batch.signal(SIGTERM);
    EXPECT_EQ(batch.wait(60000), 1) << logText();
    EXPECT_NE(logText().find("stopped by a signal"), std::string::npos) << logText();
    MediaReport d = discoverMedia(show.file("long.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "64") << d.text;
}

TEST(Batch, FailuresEndWithAClearMessage) {
    Show show;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    std::ofstream(show.file("noscene.pde")) << "sub OnLoad\n  loadtvf('nosuch.tvf');\nendsub\n";
    std::ofstream(show.file("latescene.pde"))
        << "sub OnLoad\n  loadtvf('puppet.tvf');\nendsub\n"
           "onevent KBD 0 press KEY_SPACE\n  loadtvf('later.tvf');\nendonevent\n";
    const Case cases[] = {
        {"a definition that cannot be read", {show.file("none.pde")}, 1, "cannot read"},
        {"a scene that the definition cannot load",
         {show.file("noscene.pde")},
         1,
         "File [nosuch.tvf] not found."},
        {"a scene that a key's block cannot load",
         {show.file("latescene.pde"), "--take", show.file("take.txt")},
         1,
         "File [later.tvf] not found."},
        {"a take that cannot be read",
         {show.file("show.pde"), "--take", show.file("none.txt")},
         1,
         "cannot read"},
        {"a video that cannot be written",
         {show.file("show.pde"), "--frames", "2", "--avi", show.file("no/such/out.avi")},
         1,
         "Cannot write"},
        {"a dump that cannot be written",
         {show.file("show.pde"), "--frames", "2", "--dump", show.file("no/such/out.jsonl")},
         1,
         "cannot write"},
        {"an unknown codec", {show.file("show.pde"), "--codec", "h264"}, 64, "--codec"},
        {"a size out of range", {show.file("show.pde"), "--size", "8x8"}, 64, "--size"},
        {"a size that is no size", {show.file("show.pde"), "--size", "large"}, 64, "--size"},
        {"no frames", {show.file("show.pde"), "--frames", "0"}, 64, "--frames"},
        {"a rate of none", {show.file("show.pde"), "--fps", "0"}, 64, "--fps"},
        {"a rate that is no number", {show.file("show.pde"), "--fps", "29.9.7"}, 64, "--fps"},
        {"a rate too high", {show.file("show.pde"), "--fps", "1000.5"}, 64, "--fps"},
        {"a microphone recording that cannot be read",
         {show.file("show.pde"), "--mic", show.file("voice.raw")},
         1,
         "voice.raw"},
        {"a microphone recording that is a folder",
         {show.file("show.pde"), "--mic", show.file("")},
         1,
         "folder"},
        {"no microphone recording", {show.file("show.pde"), "--mic"}, 64, "--mic"},
        {"no definition", {}, 64, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {kTovrel, "--batch"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = runProcess(argv, 60000);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Frames at 30 per second, frame n at sample round(n x 367.5). The recording
// reaches the microphone as a device delivers it: buffer k (samples 512k to
// 512k + 511) is measured by the first frame whose time has passed its end,
// and never again. A tone starts one sample before buffer 14's last sample
// and ends with buffer 27, so buffers 14 to 27 are loud and no others: a
// buffer a sample early or late, or measured twice, moves an edge or a total.
// The recording (1.5 s) is shorter than the video (50 frames), whose sound
// track is padded with silence.
TEST(Batch, TheMicrophoneRecordingActsOnTheFramesThatHearItAndIsTheSoundTrack) {
    MicShow show;
    const int toneStart = 15 * 512 - 1, toneEnd = 28 * 512;
    std::vector<int16_t> recording(16537, 0);
    for (int i = toneStart; i < toneEnd; ++i)
        recording[static_cast<size_t>(i)] = ((i - toneStart) / 12) % 2 == 0 ? 16384 : -16384;
    writeRaw(show.file("voice.raw"), recording);

    ProcessResult r =
        runProcess({kTovrel, "--batch", show.file("mic.pde"), "--mic", show.file("voice.raw"), "--frames",
                    "50", "--size", "64x48", "--avi", show.file("mic.avi"), "--dump", show.file("mic.jsonl")},
                   120000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("frame 50 of 50"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no microphone"), std::string::npos) << "no device is opened: " << r.err;

    std::vector<json> dump = readJsonLines(show.file("mic.jsonl"));
    ASSERT_EQ(dump.size(), 50u);
    const double loud = 16384.0 / 32767.0;
    int nextBuffer = 0; // the first buffer no frame has measured yet
    double level = 0.0;
    int loudBuffers = 0;
    for (size_t n = 0; n < dump.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        // The buffers whose end this frame's time has passed.
        const int64_t now = (2 * static_cast<int64_t>(n) * 11025 + 30) / 60;
        int loudHere = 0;
        while ((nextBuffer + 1) * 512 <= now) {
            const bool isLoud = nextBuffer >= 14 && nextBuffer <= 27;
            level = isLoud ? loud : 0.0;
            loudHere += isLoud ? 1 : 0;
            ++nextBuffer;
        }
        loudBuffers += loudHere;
        EXPECT_NEAR(dumpVar(dump[n], "level"), level, 1e-6);
        EXPECT_NEAR(morphWeight(dump[n], "head", "MouthOpen"), level * 100.0, 1e-3);
        // The analysis votes once a buffer: silence votes for neither group,
        // every buffer with the tone for one.
        const double votes = dumpVar(dump[n], "heard");
        const double before = n > 0 ? dumpVar(dump[n - 1], "heard") : 0.0;
        EXPECT_NEAR(votes - before, 0.1 * loudHere, 1e-4);
    }
    EXPECT_EQ(loudBuffers, 14);

    MediaReport d = discoverMedia(show.file("mic.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "64") << d.text;
    EXPECT_EQ(d.field("Height"), "48") << d.text;
    EXPECT_EQ(d.field("Sample rate"), "11025") << d.text;
    const std::string channels = d.field("Channels"); // "1 (unknown layout)"
    EXPECT_TRUE(channels == "1" || channels.rfind("1 ", 0) == 0) << d.text;
    // 50 frames at 30 per second, the sound as long as the frames.
    EXPECT_EQ(d.field("Duration"), "0:00:01.666666666") << d.text;

    // The file holds every frame, and exactly the recording as its sound
    // from time 0 on, silence after its end, up to the last frame's end.
    AviContents avi = readAvi(show.file("mic.avi"));
    ASSERT_TRUE(avi.ok);
    EXPECT_EQ(avi.videoFrames, 50);
    std::vector<int16_t> expected = recording;
    expected.resize(18375, 0); // round(50 x 367.5)
    EXPECT_EQ(avi.sound.size(), expected.size());
    EXPECT_TRUE(avi.sound == expected) << "the sound track is not the recording";
}

TEST(Batch, MicrophoneRecordingsWithoutASampleAreRefusedAndHalfASampleIsSaid) {
    MicShow show;
    struct Case {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"an empty file", ""},
        {"a single byte", std::string("\x7f", 1)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::ofstream(show.file("odd.raw"), std::ios::binary) << c.bytes;
        ProcessResult r =
            runProcess({kTovrel, "--batch", show.file("mic.pde"), "--mic", show.file("odd.raw"), "--frames",
                        "3", "--size", "32x32", "--codec", "raw", "--avi", show.file("odd.avi")},
                       60000);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("holds no sound"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(show.file("odd.avi"))) << "nothing is written";
    }
    // A loud sample and a half: the sample is the start of the first buffer,
    // which frame 2 (sample 735) is the first to have heard to its end.
    std::ofstream(show.file("odd.raw"), std::ios::binary) << std::string("\xff\x7f\x01", 3);
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("mic.pde"), "--mic", show.file("odd.raw"),
                                  "--frames", "3", "--size", "32x32", "--codec", "raw", "--avi",
                                  show.file("odd.avi"), "--dump", show.file("odd.jsonl")},
                                 60000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("half a sample"), std::string::npos) << r.err;
    std::vector<json> dump = readJsonLines(show.file("odd.jsonl"));
    ASSERT_EQ(dump.size(), 3u);
    EXPECT_NEAR(dumpVar(dump[0], "level"), 0.0, 1e-6);
    EXPECT_NEAR(dumpVar(dump[1], "level"), 0.0, 1e-6);
    EXPECT_NEAR(dumpVar(dump[2], "level"), 1.0, 1e-6);
    AviContents avi = readAvi(show.file("odd.avi"));
    ASSERT_TRUE(avi.ok);
    EXPECT_EQ(avi.videoFrames, 3);
    std::vector<int16_t> expected(1103, 0); // round(3 x 367.5)
    expected[0] = 32767;
    EXPECT_TRUE(avi.sound == expected) << avi.sound.size() << " samples";
}

TEST(Batch, WithoutAMicrophoneRecordingTheVideoHasNoSound) {
    Show show;
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("show.pde"), "--frames", "4", "--size",
                                  "32x32", "--avi", show.file("quiet.avi")},
                                 60000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    AviContents avi = readAvi(show.file("quiet.avi"));
    ASSERT_TRUE(avi.ok);
    EXPECT_EQ(avi.videoFrames, 4);
    EXPECT_TRUE(avi.sound.empty());
    MediaReport d = discoverMedia(show.file("quiet.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Sample rate"), "") << d.text;
}

namespace {
// A 30 fps clip whose frame number is its colour: frame n is red 3n, green
// 255 - 3n, blue 40 all over (n below 85).
bool writeNumberedClip(const std::string& path, int frames) {
    platform::VideoWriter w;
    const int width = 32, height = 24;
    if (w.open(path.c_str(), width, height, 30, platform::VideoCodec::Raw) != 0) return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int n = 0; n < frames; ++n) {
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = 40;                                    // B
            pixels[i + 1] = static_cast<uint8_t>(255 - 3 * n); // G
            pixels[i + 2] = static_cast<uint8_t>(3 * n);       // R
        }
        if (w.write(n, pixels.data(), pixels.size()) != 0) return false;
    }
    return w.close() == 0;
}
} // namespace

TEST(Batch, AClipInARenderShowsItsFrameNAtVideoFrameN) {
    Show show;
    ASSERT_TRUE(writeNumberedClip(show.file("numbers.avi"), 80));
    // The clip covers the view in front of the scene and starts in the first frame.
    std::ofstream(show.file("clip.pde"))
        << "sub OnLoad\n  loadtvf('puppet.tvf');\n"
           "  MediaAddVideo('n', 'numbers.avi', 0, 0, 1, 1, 'vl3');\nendsub\n"
           "sub OnProcess\n  if (started == 0)\n    MediaPlay('n', 1);\n"
           "    started = 1;\n  endif\nendsub\n";
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("clip.pde"), "--frames", "75", "--size",
                                  "64x48", "--codec", "raw", "--avi", show.file("clip.avi")},
                                 600000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    platform::VideoReader reader;
    ASSERT_EQ(reader.open(show.file("clip.avi").c_str()), 0);
    ASSERT_EQ(reader.frameCount(), 75);
    for (int n = 0; n < 75; ++n) {
        const uint8_t* frame = reader.frame(n);
        ASSERT_NE(frame, nullptr) << n;
        // The middle of the picture: bottom row first, B, G, R.
        const size_t at = static_cast<size_t>(24) * reader.rowPitch() + 32 * 3;
        const int shown = (frame[at + 2] + 1) / 3; // within one step of the colour
        EXPECT_EQ(shown, n) << "video frame " << n << " shows clip frame " << shown;
    }
}

TEST(Batch, ASoundOnlyClipOfAVideoFileRendersWithoutCrashing) {
    Show show;
    // A video with sound, played for its sound only in both ways a script can
    // ask for that, and through a media command string.
    ASSERT_TRUE(makeTestVideo(show.file("film.ogg"), "ogg", 64, 48, 30, 30, "smpte", true));
    std::ofstream(show.file("sound.pde"))
        << "sub OnLoad\n  loadtvf('puppet.tvf');\n"
           "  MediaAddVideo('v', 'film.ogg', 0, 0, 0.5, 0.5, 'novid');\n"
           "  MediaAddAudio('a', 'film.ogg', '');\n"
           "  MCICmd('open film.ogg alias c', '');\nendsub\n"
           "sub OnPerform\n  MediaPlay('v', 1);\n  MediaPlay('a', 1);\n  MCICmd('play c', '');\nendsub\n";
    ProcessResult r = runProcess({kTovrel, "--batch", show.file("sound.pde"), "--frames", "20", "--size",
                                  "64x48", "--avi", show.file("sound.avi")},
                                 600000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    MediaReport d = discoverMedia(show.file("sound.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "64") << d.text;
}
