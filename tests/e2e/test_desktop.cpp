// The real program in a real window on a private X server, driven by xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/Process.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(x.start());
        env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    }

    std::string xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv, 5000, env).out;
    }

    // Waits for the main window and returns its geometry.
    bool findWindow(Geometry* g) {
        // Generous: a loaded machine takes a while to start the program.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string id = xdo({"search", "--name", "^Tovrel$"});
            if (!id.empty()) {
                id = id.substr(0, id.find('\n'));
                std::istringstream shell(xdo({"getwindowgeometry", "--shell", id}));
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

    void click(const Geometry& g, int x, int y) {
        xdo({"mousemove", std::to_string(g.x + x), std::to_string(g.y + y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xdo({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // RGB of one screen pixel, read from a screenshot.
    bool pixel(int x, int y, int rgb[3]) {
        ProcessResult r =
            runProcess({"import", "-window", "root", "-crop",
                        "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "rgb:-"},
                       10000, env);
        if (r.exitCode != 0 || r.out.size() < 3) return false;
        for (int i = 0; i < 3; ++i)
            rgb[i] = static_cast<unsigned char>(r.out[static_cast<size_t>(i)]);
        return true;
    }

    // Starts the program with its output in a log file that failures show.
    bool startApp(BackgroundProcess& app, const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {kTovrel};
        argv.insert(argv.end(), args.begin(), args.end());
        return app.start(argv, env, logs.file("tovrel.log"));
    }
    std::string appLog() { return runProcess({"cat", logs.file("tovrel.log")}).out; }

    XServer x;
    TempDir logs;
    std::vector<std::string> env;
};
} // namespace

TEST_F(Desktop, ShowsTheLogoAndExitsFromTheFileMenu) {
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int rgb[3];
    // Mid-grey around the logo, the logo's own colours in the middle of the view.
    ASSERT_TRUE(pixel(g.x + 20, g.y + 300, rgb));
    EXPECT_NEAR(rgb[0], 128, 2);
    EXPECT_NEAR(rgb[2], 128, 2);
    ASSERT_TRUE(pixel(g.x + 400, g.y + 10 + 290, rgb));
    EXPECT_FALSE(std::abs(rgb[0] - 128) < 3 && std::abs(rgb[1] - 128) < 3 && std::abs(rgb[2] - 128) < 3);

    click(g, 26, 9);  // "File"
    click(g, 25, 88); // "Exit"
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, ClosingTheWindowEndsWithStatusZero) {
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    // The window system's close request arrives the same way a termination
    // request does.
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, AboutBoxOpensAndCloses) {
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(g, 70, 9);  // "Help"
    click(g, 83, 33); // "About ..."
    int rgb[3];
    // The shade over the view while the modal box is up.
    ASSERT_TRUE(pixel(g.x + 20, g.y + 300, rgb));
    EXPECT_LT(rgb[0], 110);
    click(g, 400, 346); // "OK"
    ASSERT_TRUE(pixel(g.x + 20, g.y + 300, rgb));
    EXPECT_NEAR(rgb[0], 128, 2);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

namespace {
// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuOverOneSecond(pid_t pid) {
    double a = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return cpuSeconds(pid) - a;
}
} // namespace

TEST_F(Desktop, MinimizedWindowStopsWorkingAndRestoringResumes) {
    if (!haveProgram("twm")) GTEST_SKIP() << "twm is not installed";
    // Iconifying needs a window manager.
    BackgroundProcess wm;
    ASSERT_TRUE(wm.start({"twm"}, env));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::string id = xdo({"search", "--name", "^Tovrel$"});
    id = id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The idle loop never sleeps while the window is shown...
    EXPECT_GT(cpuOverOneSecond(app.pid), 0.3);
    xdo({"windowminimize", id});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // ...and waits for messages while it is minimized.
    EXPECT_LT(cpuOverOneSecond(app.pid), 0.1);
    xdo({"windowmap", id});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(cpuOverOneSecond(app.pid), 0.3);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
    wm.signal(SIGTERM);
}

TEST(NoDisplay, ProgramSaysSoAndFails) {
    ProcessResult r = runProcess({kTovrel}, 20000, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

namespace {
bool isBackgroundGrey(const int rgb[3]) {
    return std::abs(rgb[0] - 128) < 3 && std::abs(rgb[1] - 128) < 3 && std::abs(rgb[2] - 128) < 3;
}
} // namespace

TEST_F(Desktop, PerformanceAnswersAKeyAndAClickOverTheView) {
    // The demo puppet with a performance definition that loads it: the space
    // bar raises the arm and hides the floor, a left click hides the hat.
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    {
        std::ofstream pde(work.file("live.pde"));
        // A bare name would be looked up in the program's working folder.
        pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
            << "');\nendsub\n"
               "onevent KBD 0 press KEY_SPACE\nposeToFrame('puppet', 0, 110, '', 0);\n"
               "showobject('floor', 0, 0);\nendonevent\n"
               "onevent MOUSE 0 lbuttondown\nshowobject('hat', 0, 0);\nendonevent\n";
    }
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {work.file("live.pde")}));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string id = xdo({"search", "--name", "^Tovrel$"}).substr(0, 20);
    const std::string window = id.substr(0, id.find('\n'));
    // Points of the view, from the window's top left corner: the hat, the
    // floor, where the raised hand goes and the arm held out at rest.
    const int hat[2] = {446, 293}, floor[2] = {448, 476}, raised[2] = {477, 321}, resting[2] = {498, 357};
    auto at = [&](const int p[2], int rgb[3]) { return pixel(g.x + p[0], g.y + p[1], rgb); };
    int rgb[3];
    ASSERT_TRUE(at(hat, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(floor, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(raised, rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(resting, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));

    // Not performing yet: the key reaches no script.
    xdo({"key", "--window", window, "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(at(floor, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));

    xdo({"key", "--window", window, "ctrl+g"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdo({"key", "--window", window, "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(at(floor, rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(raised, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(resting, rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb));
    ASSERT_TRUE(at(hat, rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb));

    click(g, 200, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(at(hat, rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}
