// `tovrel --batch`: a performance with a take rendered without a screen, its
// video checked by GStreamer's own discoverer and its per-frame dump read back.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

using nlohmann::json;

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// The demo puppet whose performance raises an arm and hides the floor on the
// space bar; a take presses it at one second.
struct Show {
    TempDir dir;
    Show() {
        EXPECT_EQ(writeDemoScene(dir.path), 0);
        std::ofstream(dir.file("show.pde")) << "sub OnLoad\n  loadtvf('puppet.tvf');\nendsub\n"
                                               "onevent KBD 0 press KEY_SPACE\n"
                                               "  poseToFrame('puppet', 0, 110, '', 0);\n"
                                               "  showobject('floor', 0, 0);\nendonevent\n";
        std::ofstream(dir.file("take.txt")) << "    0    1.00  KBD  0 1 32 0\n    1    1.50  KBD  0 2 32 0\n";
    }
    std::string file(const char* name) const { return dir.file(name); }
};

std::vector<json> readDump(const std::string& path) {
    std::ifstream in(path);
    std::vector<json> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(json::parse(line));
    return lines;
}

const json* object(const json& frame, const std::string& name) {
    for (const json& o : frame["objects"])
        if (o["name"] == name) return &o;
    return nullptr;
}

// One "Name: value" of gst-discoverer's report.
std::string discovered(const std::string& report, const std::string& name) {
    std::smatch m;
    std::regex re(name + ": ([^\\n]*)");
    return std::regex_search(report, m, re) ? m[1].str() : std::string();
}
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

    ASSERT_TRUE(haveProgram("gst-discoverer-1.0")) << "gst-discoverer-1.0 is not installed "
                                                      "(scripts/install-deps.sh installs it)";
    ProcessResult d = runProcess({"gst-discoverer-1.0", "-v", show.file("out.avi")}, 60000);
    ASSERT_EQ(d.exitCode, 0) << d.out << d.err;
    EXPECT_EQ(discovered(d.out, "Width"), "160") << d.out;
    EXPECT_EQ(discovered(d.out, "Height"), "120") << d.out;
    EXPECT_EQ(discovered(d.out, "Frame rate"), "30/1") << d.out;
    // 60 frames at 30 per second.
    EXPECT_EQ(discovered(d.out, "Duration"), "0:00:02.000000000") << d.out;

    std::vector<json> dump = readDump(show.file("out.jsonl"));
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
    ProcessResult d = runProcess({"gst-discoverer-1.0", "-v", show.file("raw.avi")}, 60000);
    ASSERT_EQ(d.exitCode, 0) << d.out << d.err;
    EXPECT_EQ(discovered(d.out, "Width"), "640") << d.out;
    EXPECT_EQ(discovered(d.out, "Height"), "480") << d.out;
    EXPECT_EQ(discovered(d.out, "Frame rate"), "10/1") << d.out;
    EXPECT_EQ(discovered(d.out, "Duration"), "0:00:01.600000000") << d.out;
}

TEST(Batch, FailuresEndWithAClearMessage) {
    Show show;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"a definition that cannot be read", {show.file("none.pde")}, 1, "cannot read"},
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
        {"the microphone, not available yet", {show.file("show.pde"), "--mic", "voice.raw"}, 64, "--mic"},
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
