// A performance as a new user writes one: the demo puppet with a video
// playing behind it and a sound over it, in the real program on a private X
// server. The screenshot is kept in the build folder for a look.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DesktopSession.h"
#include "support/MediaFixtures.h"
#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class MediaPerformance : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"xdotool", "import", "gst-launch-1.0"})
            ASSERT_TRUE(haveProgram(tool))
                << tool << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(x.start()) << x.error;
        env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    }
    bool findWindow(Rect* g) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string id = runProcess({"xdotool", "search", "--name", "^Tovrel$"}, 5000, env).out;
            if (!id.empty()) {
                id = id.substr(0, id.find('\n'));
                std::istringstream shell(
                    runProcess({"xdotool", "getwindowgeometry", "--shell", id}, 5000, env).out);
                std::string line;
                while (std::getline(shell, line)) {
                    auto value = [&](const char* key) { return std::stoi(line.substr(std::strlen(key))); };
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
    // The window as raw RGB, and optionally as a PNG file.
    std::string screenshot(const Rect& g, const std::string& png = "") {
        const std::string crop = std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                                 std::to_string(g.x) + "+" + std::to_string(g.y);
        if (!png.empty()) runProcess({"import", "-window", "root", "-crop", crop, png}, 10000, env);
        return runProcess({"import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"}, 10000, env)
            .out;
    }
    static void rgbAt(const std::string& shot, const Rect& g, int px, int py, int rgb[3]) {
        const size_t i = (static_cast<size_t>(py) * g.width + px) * 3;
        for (int k = 0; k < 3; ++k)
            rgb[k] = i + 2 < shot.size() ? static_cast<unsigned char>(shot[i + k]) : -1;
    }
    static bool grey(const int rgb[3]) { return isBackgroundGrey(rgb); }
    std::string appLog() { return runProcess({"cat", logs.file("tovrel.log")}).out; }

    XServer x;
    TempDir logs;
    std::vector<std::string> env;
};

size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(MediaPerformance, AVideoPlaysBehindThePuppetAndASoundOverIt) {
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    // Ten seconds of moving colour bars, and a tone; both named relative to
    // the performance's own folder.
    ASSERT_TRUE(makeTestVideo(work.file("bars.avi"), "avi", 320, 240, 100, 10, "smpte"));
    ASSERT_TRUE(makeTestWav(work.file("tone.wav"), 5.0));
    {
        std::ofstream pde(work.file("show.pde"));
        pde << "sub OnLoad\n"
               "loadtvf('"
            << work.file("puppet.tvf")
            << "');\n"
               "MediaAddVideo('screen', 'bars.avi', 0, 0, 1, 1, 'vl0 loop noaud');\n"
               "MediaAddAudio('music', 'tone.wav', 'loop');\n"
               "MediaPlay('screen', 1);\n"
               "MediaPlay('music', 1);\n"
               "endsub\n";
    }
    BackgroundProcess app;
    ASSERT_TRUE(app.start({kTovrel, work.file("show.pde")}, env, logs.file("tovrel.log")));
    Rect g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string png = std::string(TOVREL_BINARY_DIR) + "/media_performance.png";
    const std::string first = screenshot(g, png);
    ASSERT_EQ(first.size(), static_cast<size_t>(g.width) * g.height * 3) << appLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::string second = screenshot(g);
    ASSERT_EQ(second.size(), first.size());

    // The hat and the floor of the puppet stay as they are in front of the
    // moving picture; the view's corners, grey without a video, show it.
    const int hat[2] = {446, 293}, floor[2] = {448, 476};
    int a[3], b[3];
    for (const int* p : {hat, floor}) {
        rgbAt(first, g, p[0], p[1], a);
        rgbAt(second, g, p[0], p[1], b);
        EXPECT_FALSE(grey(a));
        EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3)) << "the puppet is covered";
    }
    const int corners[][2] = {{230, 40}, {770, 40}, {230, 580}, {770, 580}};
    for (const auto& p : corners) {
        rgbAt(first, g, p[0], p[1], a);
        EXPECT_FALSE(grey(a)) << p[0] << "," << p[1] << " shows no video\n" << appLog();
    }
    // The bars move: the picture behind the puppet changes between the shots.
    size_t changed = 0;
    for (int y = 30; y < g.height; y += 5)
        for (int xx = 220; xx < g.width; xx += 5) {
            rgbAt(first, g, xx, y, a);
            rgbAt(second, g, xx, y, b);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++changed;
        }
    EXPECT_GT(changed, 100u) << "the video does not play";

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
    const std::string log = appLog();
    EXPECT_EQ(log.find("stopped:"), std::string::npos) << log;
    // Without a sound device the sound plays silently, and the program says so once.
    if (!std::ifstream("/dev/snd/controlC0").good() && !std::getenv("PULSE_SERVER"))
        EXPECT_EQ(count(log, "no audio device"), 1u) << log;
    else
        EXPECT_LE(count(log, "no audio device"), 1u) << log;
}
