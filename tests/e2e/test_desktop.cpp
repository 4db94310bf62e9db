// The real program in a real window on a private X server, driven by xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/DesktopSession.h"
#include "tvf/DemoScene.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

class Desktop : public DesktopSession {
  protected:
    // Runs the step and waits for the file dialog's list to change: a loaded
    // machine may take a while to show the next folder, and a click on the
    // old list picks the wrong row.
    template <typename Step> bool listChanges(const Geometry& g, Step step) {
        Geometry list{g.x + kListLeft, g.y + kListTop, 300, 4 * kListRow};
        Shot old, now;
        if (!grab(list, &old)) return false;
        step();
        return waitUntil([&] { return grab(list, &now) && now != old; });
    }
    static constexpr int kListLeft = 110, kListTop = 147, kListRow = 17;
    // A screenshot of the window's client area as raw RGB.
    std::string screenshot(const Geometry& g) {
        Shot s;
        if (!grab(g, &s)) return std::string();
        return std::string(s.rgb.begin(), s.rgb.end());
    }
};
} // namespace

namespace {
// Places in the 800 x 600 window (client coordinates, the menu bar at the top).
constexpr int kFileMenuX = 26, kMenuBarY = 9;
constexpr int kImportY = 50;                       // File > Import
constexpr int kLoadPerformanceY = 33;              // File > Load Performance Definition
constexpr int kSubmenuX = 270;                     // File > Import > .TVF File
constexpr int kFileListX = 170;                    // the file dialog's list
constexpr int kFileRowY0 = 155, kFileRowStep = 17; // its first row ("../") and the row height
constexpr int kLogoX = 520, kLogoY = 245;          // a pixel of the logo while no scene is loaded
constexpr int kShadeX = 790, kShadeY = 52;         // mid-grey beside the logo; shaded under a modal box

void copyDemo(const std::string& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(std::string(TOVREL_BINARY_DIR) + "/demo/scenes", to,
                          std::filesystem::copy_options::recursive);
}
} // namespace

TEST_F(Desktop, ShowsTheLogoAndExitsFromTheFileMenu) {
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    int rgb[3];
    // Mid-grey around the logo, the logo's own colours in the middle of the
    // view (right of the lists, above the play controls). The first frames
    // may take a while on a busy machine: wait for them.
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb,
                             [](int* c) { return std::abs(c[0] - 128) <= 2 && std::abs(c[2] - 128) <= 2; }))
        << "around the logo: " << rgb[0] << "," << rgb[1] << "," << rgb[2];
    EXPECT_TRUE(waitForPixel(g.x + kLogoX, g.y + kLogoY, rgb, [](int* c) {
        return !(std::abs(c[0] - 128) < 3 && std::abs(c[1] - 128) < 3 && std::abs(c[2] - 128) < 3);
    })) << "no logo in the view";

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
    // The shade over the view while the modal box is up (waited for: a
    // loaded machine takes a while to draw it).
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] < 110; }))
        << "no shade: " << rgb[0];
    click(g, 400, 346); // "OK"
    EXPECT_TRUE(
        waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return std::abs(c[0] - 128) <= 2; }))
        << "the shade stayed: " << rgb[0] << " " << keepPng(g, "e2e_about_stayed");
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

// Whether the process keeps working: it uses a third of a second of
// processor time within twenty seconds. On a machine busy with other work it
// gets only a share of a core, so how long that takes is no measure.
bool keepsWorking(pid_t pid) {
    const double from = cpuSeconds(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cpuSeconds(pid) - from < 0.34) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}
} // namespace

TEST_F(Desktop, MinimizedWindowStopsWorkingAndRestoringResumes) {
    // Iconifying needs a window manager.
    BackgroundProcess wm;
    std::string why;
    ASSERT_TRUE(startHelper(wm, {"twm"}, env, logs.file("twm.log"), &why)) << why;
    BackgroundProcess app;
    // Without vsync, so that a working loop shows as a busy processor.
    ASSERT_TRUE(startApp(app, {"--no-vsync"}));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::string id = xdo({"search", "--name", "^Tovrel$"});
    id = id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Shown with nothing that moves and no input, the window rests.
    const double resting = cpuOverOneSecond(app.pid);
    // The diagnostic read-outs change every frame: without vsync the loop
    // then never sleeps while the window is shown (on a machine busy with
    // other work it gets less than a whole core)...
    xdo({"key", "--window", id, "ctrl+d"});
    EXPECT_TRUE(keepsWorking(app.pid)) << "the diagnostics did not keep the loop working";
    xdo({"windowminimize", id});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // ...and waits for messages while it is minimized.
    double minimized = cpuOverOneSecond(app.pid);
    xdo({"windowmap", id});
    EXPECT_TRUE(keepsWorking(app.pid)) << "the restored window did not work again";
    EXPECT_LT(resting, 0.05);
    EXPECT_LT(minimized, 0.05);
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
    const std::string id = xdo({"search", "--name", "^Tovrel$"}).substr(0, 20);
    const std::string window = id.substr(0, id.find('\n'));
    // Points of the view, from the window's top left corner: the hat, the
    // floor, where the raised hand goes and the arm held out at rest. Each
    // state is waited for: a loaded machine takes a while to draw it.
    const int hat[2] = {554, 243}, floor[2] = {555, 375}, raised[2] = {576, 263}, resting[2] = {591, 289};
    auto grey = [](int* c) { return isBackgroundGrey(c); };
    auto notGrey = [](int* c) { return !isBackgroundGrey(c); };
    auto shows = [&](const int p[2], bool drawn) {
        int rgb[3];
        return drawn ? waitForPixel(g.x + p[0], g.y + p[1], rgb, notGrey)
                     : waitForPixel(g.x + p[0], g.y + p[1], rgb, grey);
    };
    EXPECT_TRUE(shows(hat, true));
    EXPECT_TRUE(shows(floor, true));
    EXPECT_TRUE(shows(raised, false));
    EXPECT_TRUE(shows(resting, true));

    // Not performing yet: the key reaches no script (its effect would show
    // within the time the performance's start takes below).
    xdo({"key", "--window", window, "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(shows(floor, true));

    xdo({"key", "--window", window, "ctrl+g"});
    // A loaded machine may take a while to start the performance, and a key
    // before it starts reaches no script: press until the floor goes (the
    // key's block does the same each time).
    EXPECT_TRUE(waitUntil([&] {
        xdo({"key", "--window", window, "space"});
        int rgb[3];
        return waitForPixel(g.x + floor[0], g.y + floor[1], rgb, grey, 1000);
    })) << "the space bar did not reach the performance";
    EXPECT_TRUE(shows(raised, true));
    EXPECT_TRUE(shows(resting, false));
    EXPECT_TRUE(shows(hat, true));

    click(g, kLogoX, kLogoY); // over the view
    EXPECT_TRUE(shows(hat, false));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, ImportMovesThroughFoldersWithTheMouseAndOpensTheScene) {
    TempDir top;
    copyDemo(top.file("deep/scenes"));
    std::filesystem::create_directories(top.file("another"));
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {}, top.path));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int before[3];
    ASSERT_TRUE(pixel(g.x + kLogoX, g.y + kLogoY, before));
    click(g, kFileMenuX, kMenuBarY);
    click(g, kFileMenuX, kImportY);
    click(g, kSubmenuX, kImportY);
    int rgb[3];
    auto shaded = [](int* c) { return c[0] < 110; };
    auto unshaded = [](int* c) { return c[0] >= 110; };
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, shaded)) << "the file dialog did not open";
    // Rows: "../", "another/", "deep/"; then in deep: "../", "scenes/";
    // then in scenes: "../", and the one scene file.
    // Into "deep/" with a double click, into "scenes/" by picking it and
    // pressing Enter, and the scene opened with a double click.
    EXPECT_TRUE(listChanges(g, [&] { doubleClick(g, kFileListX, kFileRowY0 + 2 * kFileRowStep); }))
        << "the double click did not open deep/";
    EXPECT_TRUE(listChanges(g, [&] { click(g, kFileListX, kFileRowY0 + 1 * kFileRowStep); }))
        << "scenes/ was not picked";
    EXPECT_TRUE(listChanges(g, [&] { key("Return"); })) << "Enter did not open scenes/";
    doubleClick(g, kFileListX, kFileRowY0 + 1 * kFileRowStep);
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, unshaded))
        << "the dialog is still open after the double click on the scene: "
        << keepPng(g, "e2e_import_dialog_stayed") << " running=" << app.running() << " log: " << appLog();
    int after[3];
    auto notTheLogo = [&](int* c) { return c[0] != before[0] || c[1] != before[1] || c[2] != before[2]; };
    EXPECT_TRUE(waitForPixel(g.x + kLogoX, g.y + kLogoY, after, notTheLogo))
        << "the logo still shows: no scene was loaded\n"
        << appLog();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, LoadPerformanceOpensTheChosenFileWithEnterAndLoadsItsSceneFromItsFolder) {
    TempDir top;
    copyDemo(top.file("show"));
    // The scene is named bare: it is found because the dialog makes the
    // performance definition's folder current.
    std::ofstream(top.file("show/show.pde")) << "sub OnLoad\n  loadtvf(\"puppet.tvf\");\nendsub\n";
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {}, top.path));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int before[3];
    ASSERT_TRUE(pixel(g.x + kLogoX, g.y + kLogoY, before));
    click(g, kFileMenuX, kMenuBarY);
    click(g, kFileMenuX + 20, kLoadPerformanceY);
    // Pick "show/" (the second row) and go into it with Enter; pick
    // "show.pde" (the second row there) and open it with Enter.
    int rgb[3];
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] < 110; }))
        << "the file dialog did not open";
    EXPECT_TRUE(listChanges(g, [&] { click(g, kFileListX, kFileRowY0 + kFileRowStep); }))
        << "show/ was not picked";
    EXPECT_TRUE(listChanges(g, [&] { key("Return"); })) << "Enter did not open show/";
    // The pointer already rests on that row, so picking it may not change
    // what the list shows: the Enter after it says whether it was picked.
    click(g, kFileListX, kFileRowY0 + kFileRowStep);
    key("Return");
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] >= 110; }))
        << "a dialog or message box is still up\n"
        << appLog();
    int after[3];
    auto notTheLogo = [&](int* c) { return c[0] != before[0] || c[1] != before[1] || c[2] != before[2]; };
    EXPECT_TRUE(waitForPixel(g.x + kLogoX, g.y + kLogoY, after, notTheLogo))
        << "the logo still shows: no scene was loaded\n"
        << appLog();
    // Loaded: no error box came up on the way.
    EXPECT_EQ(appLog().find("not found"), std::string::npos) << appLog();
    ASSERT_TRUE(pixel(g.x + kShadeX, g.y + kShadeY, rgb));
    EXPECT_GE(rgb[0], 110) << "a message box is up\n" << appLog();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, CommandLinePerformanceLoadsLikeTheMenuAndTheWheelDollies) {
    TempDir top;
    copyDemo(top.file("show"));
    std::ofstream(top.file("show/show.pde")) << "sub OnLoad\n  loadtvf(\"puppet.tvf\");\nendsub\n";
    std::filesystem::create_directories(top.file("elsewhere"));
    BackgroundProcess app;
    // Started in another folder, with a relative name.
    ASSERT_TRUE(startApp(app, {"../show/show.pde"}, top.file("elsewhere")));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    // The first frame drawn shows either the scene on mid-grey, or an error
    // box ("File [puppet.tvf] not found.") over a shaded view.
    int rgb[3];
    ASSERT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] > 40; }))
        << "nothing was drawn\n"
        << appLog();
    EXPECT_GE(rgb[0], 110) << "a message box is up (the scene was not found?)\n" << appLog();
    EXPECT_EQ(appLog().find("not found"), std::string::npos) << appLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string first = screenshot(g);
    ASSERT_FALSE(first.empty());
    hover(g, 400, 300);
    for (int i = 0; i < 4; ++i)
        xdo({"click", "4"}); // wheel away from the user
    // A loaded machine draws the moved view when it gets to it.
    EXPECT_TRUE(waitUntil([&] { return screenshot(g) != first; })) << "the wheel did not move the view";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, EscapeClosesTheMenuAndEnterPressesTheDefaultButton) {
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Under the menu: the lists' panel; under the submenu: the view.
    int rgb[3], under[3];
    ASSERT_TRUE(pixel(g.x + 60, g.y + kImportY, under));
    auto same = [&](const int* c) { return c[0] == under[0] && c[1] == under[1] && c[2] == under[2]; };
    ASSERT_TRUE(pixel(g.x + kSubmenuX, g.y + kImportY, rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb));
    // Each state is waited for: a loaded machine takes a while to draw it.
    auto grey = [](int* c) { return isBackgroundGrey(c); };
    click(g, kFileMenuX, kMenuBarY);
    click(g, kFileMenuX, kImportY); // the submenu opens too
    EXPECT_TRUE(waitForPixel(g.x + 60, g.y + kImportY, rgb, [&](int* c) { return !same(c); }))
        << "the File menu did not open";
    EXPECT_TRUE(waitForPixel(g.x + kSubmenuX, g.y + kImportY, rgb, [&](int* c) { return !grey(c); }))
        << "the submenu did not open";
    key("Escape");
    EXPECT_TRUE(waitForPixel(g.x + 60, g.y + kImportY, rgb, same)) << "Escape left the menu open";
    EXPECT_TRUE(waitForPixel(g.x + kSubmenuX, g.y + kImportY, rgb, grey)) << "Escape left the submenu open";

    click(g, 70, kMenuBarY); // "Help"
    click(g, 83, 33);        // "About ..."
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] < 110; }))
        << "the About box did not open";
    key("Return");
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, grey)) << "Enter did not close the About box";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_F(Desktop, WindowCarriesTheProgramsIcon) {
    ASSERT_TRUE(haveProgram("xprop")) << "xprop is not installed (scripts/install-deps.sh installs it)";
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::string id = xdo({"search", "--name", "^Tovrel$"});
    id = id.substr(0, id.find('\n'));
    // The icon may be set a moment after the window shows.
    ProcessResult r;
    EXPECT_TRUE(waitUntil([&] {
        r = runProcess({"xprop", "-id", id, "_NET_WM_ICON"}, 30000, env);
        return r.out.find("Icon (32 x 32)") != std::string::npos;
    })) << r.out.substr(0, 200)
        << r.err;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(30000), 0);
}

namespace {
// Places of the panels in the 800 x 600 window (client coordinates): the play
// controls along the bottom, the page switch and the lists at the left.
constexpr int kRowTransport = 504, kRowEdits = 530, kRowModes = 556;
constexpr int kPlayBack = 78, kPause = 108, kPlay = 138, kToStart = 18;
constexpr int kEndEditX = 425;
constexpr int kLoopX = 84, kPingPongX = 142, kNormalX = 14;
constexpr int kCameraArrowX = 574, kCameraItemX = 440, kCameraSideY = 523, kCameraDefaultY = 540;
constexpr int kTreeX = 118, kTreeY = 417, kHideX = 118, kHideY = 365;
constexpr int kListX = 90, kHeadRowY = 128, kHatRowY = 162; // rows of the tree
constexpr int kMorphTabX = 188, kTabsY = 32, kViewShapesX = 12, kViewShapesY = 349, kFirstShapeY = 123;
} // namespace

TEST_F(Desktop, PanelsPlayTheDemoPickACameraHideAnObjectAndViewAMouthShape) {
    TempDir work;
    copyDemo(work.path);
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {work.file("puppet.tvf")}));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto region = [&](int x, int y, int w, int h) {
        return runProcess({"import", "-window", "root", "-crop",
                           std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(g.x + x) + "+" +
                               std::to_string(g.y + y),
                           "-depth", "8", "rgb:-"},
                          10000, env)
            .out;
    };
    // The current frame's edit and the scroll bar's thumb move while playing.
    auto playing = [&] {
        std::string a = region(216, 495, 580, 45);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return region(216, 495, 580, 45) != a;
    };
    auto press = [&](int x, int y) { click(g, x, y); };

    // A range of three seconds, typed into "End".
    press(kEndEditX, kRowEdits);
    key("ctrl+a");
    xdo({"type", "90"});
    press(kToStart, kRowTransport);
    EXPECT_FALSE(playing());
    // Normal: plays forward and stops at the end.
    press(kPlay, kRowTransport);
    EXPECT_TRUE(playing()) << "\">\" did not start playing";
    // Three seconds of frames; a loaded machine may start late, so the end
    // is waited for rather than timed.
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!stopped && std::chrono::steady_clock::now() < deadline)
        stopped = !playing();
    EXPECT_TRUE(stopped) << "Normal did not stop at the end";
    // Loop: runs on past the end; "|||" stops it.
    press(kLoopX, kRowModes);
    press(kToStart, kRowTransport);
    press(kPlay, kRowTransport);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_TRUE(playing()) << "Loop stopped";
    press(kPause, kRowTransport);
    EXPECT_FALSE(playing());
    // Ping-pong, backward from where it stopped: turns at the start and keeps going.
    press(kPingPongX, kRowModes);
    press(kPlayBack, kRowTransport);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_TRUE(playing()) << "PingPong stopped";
    press(kPause, kRowTransport);
    press(kNormalX, kRowModes);
    press(kToStart, kRowTransport);

    // A camera from the list: the side camera shows a different picture.
    const std::string front = region(250, 50, 540, 400);
    press(kCameraArrowX, kRowModes);
    press(kCameraItemX, kCameraSideY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(region(250, 50, 540, 400), front) << "the camera did not change";
    press(kCameraArrowX, kRowModes);
    press(kCameraItemX, kCameraDefaultY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Hide the hat: its place in the view turns to the background.
    const int hat[2] = {554, 243};
    int rgb[3];
    ASSERT_TRUE(pixel(g.x + hat[0], g.y + hat[1], rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb)) << "no hat before hiding it";
    press(kTreeX, kTreeY);
    press(kListX, kHatRowY);
    press(kHideX, kHideY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pixel(g.x + hat[0], g.y + hat[1], rgb));
    EXPECT_TRUE(isBackgroundGrey(rgb)) << "the hat is still shown";

    // The head's first shape (the open mouth) viewed alone changes the face.
    press(kListX, kHeadRowY);
    press(kMorphTabX, kTabsY);
    const std::string face = region(530, 255, 40, 35);
    press(kViewShapesX, kViewShapesY);
    press(kListX, kFirstShapeY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(region(530, 255, 40, 35), face) << "the mouth did not open";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}
