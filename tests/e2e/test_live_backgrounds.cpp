// A live performance in the real program on a private X server: the
// performance definition puts a picture behind the puppet, the performer
// starts the performance with Ctrl+G, a key moves the puppet and moving the
// mouse over the view changes the picture. Screenshots are kept in the build
// folder (e2e_live_*.png) to be looked at.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Solid TGA pictures made here: the background the script shows first and
// the one the mouse brings.
void writePicture(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    TgaFixture t;
    t.width = t.height = 8;
    for (int i = 0; i < 64; ++i)
        t.pixels.insert(t.pixels.end(), {b, g, r});
    t.writeTo(path);
}

class LiveBackgrounds : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"xdotool", "import"})
            ASSERT_TRUE(haveProgram(tool))
                << tool << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(x.start()) << x.error;
        env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    }

    std::string xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv, 5000, env).out;
    }

    bool findWindow(Geometry* g, std::string* id) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string found = xdo({"search", "--name", "^Tovrel$"});
            if (!found.empty()) {
                *id = found.substr(0, found.find('\n'));
                std::istringstream shell(xdo({"getwindowgeometry", "--shell", *id}));
                std::string line;
                while (std::getline(shell, line)) {
                    auto value = [&](const char* key) {
                        return std::stoi(line.substr(std::string(key).size()));
                    };
                    if (line.rfind("X=", 0) == 0) g->x = value("X=");
                    if (line.rfind("Y=", 0) == 0) g->y = value("Y=");
                    if (line.rfind("WIDTH=", 0) == 0) g->width = value("WIDTH=");
                    if (line.rfind("HEIGHT=", 0) == 0) g->height = value("HEIGHT=");
                }
                if (g->width > 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // RGB of one pixel of the window, from the window's top left corner.
    bool pixel(const Geometry& g, const int p[2], int rgb[3]) {
        ProcessResult r = runProcess({"import", "-window", "root", "-crop",
                                      "1x1+" + std::to_string(g.x + p[0]) + "+" + std::to_string(g.y + p[1]),
                                      "-depth", "8", "rgb:-"},
                                     10000, env);
        if (r.exitCode != 0 || r.out.size() < 3) return false;
        for (int i = 0; i < 3; ++i)
            rgb[i] = static_cast<unsigned char>(r.out[static_cast<size_t>(i)]);
        return true;
    }

    // Polls a pixel until it has the colour (or is no longer it, with
    // wanted false); a loaded machine takes a while.
    bool waitFor(const Geometry& g, const int p[2], const int colour[3], bool wanted, int rgb[3]) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            if (pixel(g, p, rgb) && isColour(rgb, colour) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    static bool isColour(const int rgb[3], const int colour[3]) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(rgb[i] - colour[i]) > 6) return false;
        return true;
    }

    // A screenshot of the window as a PNG in the build folder.
    std::string keep(const Geometry& g, const char* name) {
        const std::string path = std::string(TOVREL_BINARY_DIR) + "/e2e_live_" + name + ".png";
        runProcess({"import", "-window", "root", "-crop",
                    std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
                        "+" + std::to_string(g.y),
                    path},
                   10000, env);
        return path;
    }

    std::string appLog() { return runProcess({"cat", logs.file("tovrel.log")}).out; }

    XServer x;
    TempDir logs;
    std::vector<std::string> env;
};
} // namespace

TEST_F(LiveBackgrounds, KeyMovesThePuppetAndTheMouseChangesThePictureBehindIt) {
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    const int dawn[3] = {230, 140, 40}, night[3] = {30, 40, 150};
    writePicture(work.file("dawn.tga"), static_cast<uint8_t>(dawn[0]), static_cast<uint8_t>(dawn[1]),
                 static_cast<uint8_t>(dawn[2]));
    writePicture(work.file("night.tga"), static_cast<uint8_t>(night[0]), static_cast<uint8_t>(night[1]),
                 static_cast<uint8_t>(night[2]));
    {
        // Picture names are relative to the performance definition's folder;
        // the scene is named in full, as a bare name would be looked up in
        // the program's working folder.
        std::ofstream pde(work.file("live.pde"));
        pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
            << "');\nBFAdd('_BG_', 'sky', 'dawn.tga', 0, 0, 1, 1, '');\nendsub\n"
               "onevent KBD 0 press KEY_SPACE\nposeToFrame('puppet', 0, 110, '', 0);\nendonevent\n"
               "onevent MOUSE 0 move\nBFAdd('_BG_', 'sky', 'night.tga', 0, 0, 1, 1, '');\nendonevent\n";
    }
    BackgroundProcess app;
    ASSERT_TRUE(app.start({kTovrel, work.file("live.pde")}, env, logs.file("tovrel.log")));
    Geometry g;
    std::string window;
    ASSERT_TRUE(findWindow(&g, &window)) << appLog() << " running=" << app.running();

    // Points of the view from the window's top left corner: open background,
    // where the raised hand goes and the arm held out at rest.
    const int open[2] = {150, 200}, raised[2] = {477, 321}, resting[2] = {498, 357};
    int rgb[3];
    ASSERT_TRUE(waitFor(g, open, dawn, true, rgb))
        << "the background picture never showed: " << rgb[0] << "," << rgb[1] << "," << rgb[2] << "\n"
        << appLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string before = keep(g, "before");
    ASSERT_TRUE(pixel(g, raised, rgb));
    EXPECT_TRUE(isColour(rgb, dawn)) << before;
    ASSERT_TRUE(pixel(g, resting, rgb));
    EXPECT_FALSE(isColour(rgb, dawn)) << before;

    // Not performing: the key does nothing.
    xdo({"key", "--window", window, "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(pixel(g, raised, rgb));
    EXPECT_TRUE(isColour(rgb, dawn)) << before;

    xdo({"key", "--window", window, "ctrl+g"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdo({"key", "--window", window, "space"});
    EXPECT_TRUE(waitFor(g, raised, dawn, false, rgb)) << "the hand never rose; " << keep(g, "posed");
    EXPECT_TRUE(waitFor(g, resting, dawn, true, rgb)) << "the arm never left its rest; " << keep(g, "posed");
    const std::string posed = keep(g, "posed");
    // The picture behind stays until the mouse moves.
    ASSERT_TRUE(pixel(g, open, rgb));
    EXPECT_TRUE(isColour(rgb, dawn)) << posed;

    xdo({"mousemove", std::to_string(g.x + 300), std::to_string(g.y + 250)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdo({"mousemove", std::to_string(g.x + 320), std::to_string(g.y + 260)});
    EXPECT_TRUE(waitFor(g, open, night, true, rgb)) << "the picture never changed: " << rgb[0] << ","
                                                    << rgb[1] << "," << rgb[2] << " " << keep(g, "moved");
    const std::string moved = keep(g, "moved");
    // The pose held through the change of picture.
    ASSERT_TRUE(pixel(g, resting, rgb));
    EXPECT_TRUE(isColour(rgb, night)) << moved;
    ASSERT_TRUE(pixel(g, raised, rgb));
    EXPECT_FALSE(isColour(rgb, night)) << moved;

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0) << appLog();
}
