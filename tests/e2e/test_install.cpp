// `cmake --install` into a fresh prefix gives a working program: the tools
// run from there on the installed demo, and the desktop files are in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ImageFixtures.h"
#include "support/Process.h"
#include "support/TgaFixture.h"

namespace fs = std::filesystem;

namespace {
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Installs the build tree into prefix; the test fails with cmake's own words.
bool install(const std::string& prefix, std::string* why) {
    ProcessResult r = runProcess({"cmake", "--install", TOVREL_BINARY_DIR, "--prefix", prefix}, 120000);
    if (r.exitCode == 0) {
        // Each file is installed once: a second line for it means a rule twice.
        std::istringstream lines(r.out);
        std::vector<std::string> seen;
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            const std::string file = line.substr(colon + 2);
            for (const std::string& s : seen)
                if (s == file) {
                    *why = "installed twice: " + file;
                    return false;
                }
            seen.push_back(file);
        }
        return true;
    }
    *why = "cmake --install failed: " + r.err + r.out;
    return false;
}
} // namespace

TEST(Install, PrefixHoldsProgramToolsDataDemoAndDesktopFiles) {
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    std::string why;
    ASSERT_TRUE(install(prefix, &why)) << why;

    for (const char* file :
         {"bin/tovrel", "bin/tovrel-check", "bin/tvf-info", "bin/tovrel-take", "bin/make-demo",
          "share/tovrel/ui/fonts/_fontTex.tga", "share/tovrel/demo/scenes/puppet.tvf",
          "share/tovrel/demo/scenes/show.pde", "share/tovrel/demo/scenes/show.take.txt",
          "share/applications/tovrel.desktop", "share/mime/packages/tovrel.xml",
          "share/icons/hicolor/32x32/apps/tovrel.png", "share/icons/hicolor/128x128/apps/tovrel.png"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file));
    }
    // Tools that only serve the build stay out of bin.
    for (const char* file : {"bin/make-fonts", "bin/image_seeds", "bin/tvf-samples"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(fs::exists(prefix + "/" + file));
    }

    const std::string desktop = readAll(prefix + "/share/applications/tovrel.desktop");
    EXPECT_NE(desktop.find("Exec=tovrel %f"), std::string::npos) << desktop;
    const std::string mime = readAll(prefix + "/share/mime/packages/tovrel.xml");
    for (const char* type : {"application/x-tovrel-scene", "text/x-tovrel-performance"}) {
        // Every type the desktop entry claims is one the MIME file defines.
        EXPECT_NE(desktop.find(type), std::string::npos) << type;
        EXPECT_NE(mime.find(std::string("type=\"") + type + "\""), std::string::npos) << type;
    }
    if (haveProgram("desktop-file-validate")) {
        ProcessResult v =
            runProcess({"desktop-file-validate", prefix + "/share/applications/tovrel.desktop"});
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    }
}

TEST(Install, MovedInstallationStillRunsOnItsOwnDemo) {
    TempDir dir;
    std::string why;
    ASSERT_TRUE(install(dir.file("first"), &why)) << why;
    // The tree finds everything relative to itself, so it can be moved whole.
    fs::rename(dir.file("first"), dir.file("moved"));
    const std::string prefix = dir.file("moved");

    ProcessResult info =
        runProcess({prefix + "/bin/tvf-info", prefix + "/share/tovrel/demo/scenes/puppet.tvf"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_FALSE(info.out.empty());

    writeText(dir.file("show.pde"), "sub OnLoad\n  loadtvf(\"puppet.tvf\");\nendsub\n");
    ProcessResult check = runProcess({prefix + "/bin/tovrel-check", dir.file("show.pde")});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    // The installed demo and its take render from the moved tree: the take's
    // first key (W, a wave) raises the right arm within its first two seconds.
    const std::string demo = prefix + "/share/tovrel/demo/scenes";
    ProcessResult batch =
        runProcess({prefix + "/bin/tovrel", "--batch", demo + "/show.pde", "--take", demo + "/show.take.txt",
                    "--frames", "60", "--size", "64x48", "--dump", dir.file("demo.jsonl")},
                   120000, {"SDL_VIDEODRIVER=", "DISPLAY="});
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    std::ifstream dump(dir.file("demo.jsonl"));
    std::vector<nlohmann::json> frames;
    for (std::string line; std::getline(dump, line);)
        frames.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(frames.size(), 60u);
    auto shoulder = [](const nlohmann::json& frame) {
        for (const nlohmann::json& o : frame["objects"])
            if (o["name"] == "shoulderR") return o["rot"];
        return nlohmann::json();
    };
    ASSERT_FALSE(shoulder(frames[0]).is_null());
    EXPECT_NE(shoulder(frames[59]), shoulder(frames[0]));

    ProcessResult version = runProcess({prefix + "/bin/tovrel", "--version"}, 20000, {"DISPLAY="});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "tovrel 0.1\n");
}
