// Work a performer must not lose, in the real program on a private X server
// with a window manager: file dialogs take the whole name however fast it is
// typed, refuse a name that is not there without closing, the program asks
// before a take that was never saved goes, and the program's own Ctrl keys
// stay out of the performance.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/ViewText.h"
#include "tvf/DemoScene.h"

namespace {

// Places in the 800 x 600 window (client coordinates). The Record panel
// opens in the top left corner below the menu bar; its controls are at their
// dialog's places plus kDialogTop.
constexpr int kDialogTop = 38;
constexpr int kRecPlay[2] = {42, 22}, kRecStop[2] = {182, 22}, kRecKbd[2] = {30, 72};
constexpr int kTakeLoad[2] = {52, 216}, kTakeSave[2] = {192, 216};
constexpr int kFileName[2] = {306, 409}; // the file dialog's name field, white while it is up
constexpr int kShade[2] = {790, 52};     // beside the view; shaded under a modal box
constexpr int kFileMenu[2] = {26, 9}, kExit[2] = {25, 88};
const char* const kHint = "Press Ctrl+G to start the performance";

bool isWhite(const int rgb[3]) {
    return rgb[0] > 235 && rgb[1] > 235 && rgb[2] > 235;
}

// Pixels that differ clearly between two shots of the same place.
int differing(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int i = 0; i < 3; ++i)
                if (std::abs(a.at(x, y)[i] - b.at(x, y)[i]) > 24) {
                    ++n;
                    break;
                }
    return n;
}

class DesktopWork : public DesktopSession {
  protected:
    // Starts the window manager and the program in a work folder holding the
    // puppet and a performance whose R key raises the arm and lowers it again
    // in turn; waits until the performance is loaded.
    void start() {
        ASSERT_EQ(writeDemoScene(work.path), 0);
        {
            std::ofstream pde(work.file("live.pde"));
            pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
                << "');\nendsub\n"
                   "sub OnPerform\nup = 0;\nendsub\n"
                   "onevent KBD 0 press KEY_R\nup = 1 - up;\nif (up == 1)\n"
                   "poseToFrame('puppet', 0, 110, '', 0);\nelse\nposeToFrame('puppet', 0, 0, '', 0);\n"
                   "endif\nendonevent\n";
        }
        std::string why;
        ASSERT_TRUE(startHelper(wm, {"twm"}, env, logs.file("twm.log"), &why)) << why;
        ASSERT_TRUE(startApp(app, {work.file("live.pde")}, work.path));
        ASSERT_TRUE(findWindow(&g, &window)) << appLog() << " running=" << app.running();
        // Loading the scene and compiling the script takes a busy machine a
        // while: the first frame with the hint is waited for generously.
        ASSERT_TRUE(waitUntil([&] { return hintShown(); }, 60000))
            << "no performance: " << keepPng(g, "e2e_work_load");
    }
    void TearDown() override {
        if (app.running()) app.signal(SIGTERM);
        app.wait(10000);
        wm.signal(SIGTERM);
    }

    bool hintShown() {
        Shot s;
        return grab(area(236, 40, 800 - 236, 24), &s) && findViewText(s, kHint);
    }
    void press(const int p[2]) { click(g, p[0], kDialogTop + p[1]); }
    Geometry area(int x0, int y0, int w, int h) const { return {g.x + x0, g.y + y0, w, h}; }
    bool shaded() {
        int rgb[3];
        return pixel(g.x + kShade[0], g.y + kShade[1], rgb) && rgb[0] < 110;
    }
    void waitForDialog(const char* what) {
        int rgb[3];
        ASSERT_TRUE(
            waitForPixel(g.x + kFileName[0], g.y + kFileName[1], rgb, [&](int* c) { return isWhite(c); }))
            << "no file dialog for " << what << ": " << keepPng(g, "e2e_work_no_dialog")
            << " running=" << app.running() << " log: " << appLog();
    }
    void waitForDialogGone(const char* what) {
        int rgb[3];
        ASSERT_TRUE(
            waitForPixel(g.x + kFileName[0], g.y + kFileName[1], rgb, [&](int* c) { return !isWhite(c); }))
            << "the file dialog stayed after " << what << ": " << keepPng(g, "e2e_work_dialog_stayed")
            << " running=" << app.running() << " log: " << appLog();
    }
    // Starts the performance and opens the Record panel.
    void perform() {
        xdo({"key", "--window", window, "ctrl+g"});
        ASSERT_TRUE(waitUntil([&] { return !hintShown(); })) << "Ctrl+G did not start the performance";
        Shot before;
        const Geometry panel = area(0, kDialogTop, 420, 250);
        ASSERT_TRUE(grab(panel, &before));
        xdo({"key", "--window", window, "ctrl+r"});
        ASSERT_TRUE(waitUntil([&] {
            Shot now;
            return grab(panel, &now) && differing(now, before) > 1000;
        })) << "Ctrl+R showed no Record panel: "
            << keepPng(g, "e2e_work_no_panel");
    }
    // The "# Keys" read-out, once it holds still.
    Shot keyCount() { return settledShot(area(197, kDialogTop + 124, 76, 18)); }

    TempDir work;
    BackgroundProcess wm, app;
    Geometry g;
    std::string window;
};

} // namespace

TEST_F(DesktopWork, FileDialogsTakeTheWholeNameHoweverFastItIsTyped) {
    ASSERT_NO_FATAL_FAILURE(start());
    perform();
    // Save writes even an empty take; Enter comes right after the last key.
    for (const char* delay : {"0", "20", "70"}) {
        SCOPED_TRACE(std::string("typed at ") + delay + " ms a key");
        const std::string name = std::string("take") + delay + ".txt";
        press(kTakeSave);
        ASSERT_NO_FATAL_FAILURE(waitForDialog("Save"));
        xdo({"type", "--delay", delay, name});
        xdo({"key", "Return"});
        ASSERT_NO_FATAL_FAILURE(waitForDialogGone("Enter"));
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(work.file(name)); }))
            << "no " << name << " in the folder";
    }
    // Typed ahead: Save pressed by keyboard (Ctrl+Tab into the panels, F6
    // to the Record window's "Play", Shift+Tab back to "Save") and the name
    // typed at once, before the dialog is drawn: none of it is lost to the
    // field not yet taking it.
    xdo({"key", "--window", window, "ctrl+Tab", "F6", "shift+Tab"});
    xdo({"key", "--window", window, "space", "type", "--delay", "0", "takeahead.txt"});
    ASSERT_NO_FATAL_FAILURE(waitForDialog("Save typed ahead"));
    xdo({"key", "Return"});
    ASSERT_NO_FATAL_FAILURE(waitForDialogGone("Enter typed ahead"));
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(work.file("takeahead.txt")); }))
        << "no takeahead.txt in the folder";
    // Nothing was saved under a name cut short.
    std::vector<std::string> takes;
    for (const auto& entry : std::filesystem::directory_iterator(work.path)) {
        const std::string n = entry.path().filename().string();
        if (n.rfind("ta", 0) == 0) takes.push_back(n);
    }
    std::sort(takes.begin(), takes.end());
    EXPECT_EQ(takes, (std::vector<std::string>{"take0.txt", "take20.txt", "take70.txt", "takeahead.txt"}));
}

TEST_F(DesktopWork, ANameThatIsNotThereKeepsTheLoadDialogOpenAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::ofstream(work.file("present.txt")) << "    0    0.05  KBD  0 1 72 0\n    1    0.05  KBD  0 2 72 0\n";
    perform();
    const Shot empty = keyCount();
    press(kTakeLoad);
    ASSERT_NO_FATAL_FAILURE(waitForDialog("Load"));
    xdo({"type", "--delay", "20", "missing.txt"});
    holdKey("Return");
    // The dialog says why in red beside its buttons, and stays.
    const Geometry buttonRow = area(132, 420, 536, 40);
    auto saysWhy = [&] {
        Shot s;
        if (!grab(buttonRow, &s)) return false;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint8_t* p = s.at(x, y);
                if (p[0] > 130 && p[1] < 60 && p[2] < 60) return true;
            }
        return false;
    };
    ASSERT_TRUE(waitUntil(saysWhy)) << "no word on the missing file: " << keepPng(g, "e2e_work_missing");
    keepPng(g, "e2e_work_missing_said");
    int rgb[3];
    ASSERT_TRUE(pixel(g.x + kFileName[0], g.y + kFileName[1], rgb));
    EXPECT_TRUE(isWhite(rgb)) << "the dialog closed: " << keepPng(g, "e2e_work_missing_closed");
    // The name is selected again: a right one typed over it loads.
    xdo({"type", "--delay", "20", "present.txt"});
    holdKey("Return");
    ASSERT_NO_FATAL_FAILURE(waitForDialogGone("a right name"));
    EXPECT_TRUE(waitUntil([&] { return keyCount() != empty; })) << "the take was not loaded";
}

TEST_F(DesktopWork, ExitAsksBeforeATakeThatWasNeverSavedGoes) {
    ASSERT_NO_FATAL_FAILURE(start());
    perform();
    const Shot empty = keyCount();
    press(kRecKbd);
    press(kRecPlay);
    xdo({"key", "--window", window, "w"});
    ASSERT_TRUE(waitUntil([&] { return keyCount() != empty; })) << "nothing recorded";
    press(kRecStop);

    // Cancel (Esc) keeps the program and the take.
    click(g, kFileMenu[0], kFileMenu[1]);
    click(g, kExit[0], kExit[1]);
    ASSERT_TRUE(waitUntil([&] { return shaded(); })) << "Exit did not ask: " << keepPng(g, "e2e_work_no_ask");
    keepPng(g, "e2e_work_asked");
    holdKey("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shaded(); })) << "Esc left the question up";
    EXPECT_TRUE(app.running()) << appLog();

    // Save (Enter) asks for a name, saves the take there, then ends.
    click(g, kFileMenu[0], kFileMenu[1]);
    click(g, kExit[0], kExit[1]);
    ASSERT_TRUE(waitUntil([&] { return shaded(); })) << "Exit did not ask again";
    holdKey("Return");
    ASSERT_NO_FATAL_FAILURE(waitForDialog("Save"));
    xdo({"type", "--delay", "20", "kept.txt"});
    holdKey("Return");
    EXPECT_EQ(app.wait(20000), 0) << appLog();
    std::ifstream kept(work.file("kept.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(kept, line)) << "the take was not saved";
    EXPECT_NE(line.find("KBD"), std::string::npos) << line;
}

TEST_F(DesktopWork, CtrlROpensTheRecordPanelWithoutReachingTheScript) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Geometry puppet = area(480, 220, 240, 160);
    Shot rest, previous;
    ASSERT_TRUE(waitUntil([&] {
        if (!grab(puppet, &rest)) return false;
        const bool still = !previous.rgb.empty() && rest == previous;
        previous = rest;
        return still;
    }));
    perform();
    // R raises the arm and lowers it in turn: had Ctrl+R reached the script,
    // this R would lower it.
    xdo({"key", "--window", window, "r"});
    Shot now;
    EXPECT_TRUE(waitUntil([&] { return grab(puppet, &now) && differing(now, rest) > 200; }))
        << "R did not raise the arm: " << keepPng(g, "e2e_work_ctrl_r");
}

TEST_F(DesktopWork, FullScreenThatTheWindowManagerRefusesShowsTheWholeViewInTheWindow) {
    // twm keeps the window at 800 x 600 whatever the program asks; the view
    // must then fill that window, the logo in its middle, not be laid out at
    // the screen's size with a corner of it showing.
    std::string why;
    ASSERT_TRUE(startHelper(wm, {"twm"}, env, logs.file("twm.log"), &why)) << why;
    ASSERT_TRUE(startApp(app));
    ASSERT_TRUE(findWindow(&g, &window)) << appLog();
    auto grey = [](const uint8_t* p) {
        return std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4;
    };
    // The middle of what is not mid-grey (the logo), relative to the window's
    // middle; false when nothing or a cut logo shows.
    auto logoCentred = [&](int* dx, int* dy) {
        Geometry now;
        Shot s;
        if (!findWindow(&now) || !grab(now, &s)) return false;
        int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
        // The logo sits in the view; the menu bar (when shown) is left out.
        for (int y = 30; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (!grey(s.at(x, y))) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0 || x0 == 0 || y1 == s.height - 1 || x1 == s.width - 1) return false;
        *dx = (x0 + x1) / 2 - s.width / 2;
        *dy = (y0 + y1) / 2 - s.height / 2;
        return std::abs(*dx) <= 12 && std::abs(*dy) <= 12;
    };
    int rgb[3];
    ASSERT_TRUE(waitForPixel(g.x + 520, g.y + 245, rgb, [](int* c) {
        return !(std::abs(c[0] - 128) < 3 && std::abs(c[1] - 128) < 3 && std::abs(c[2] - 128) < 3);
    })) << "no logo";
    xdo({"key", "--window", window, "ctrl+f"});
    int dx = 0, dy = 0;
    EXPECT_TRUE(waitUntil([&] { return logoCentred(&dx, &dy); }))
        << "the logo is off the window's middle by " << dx << ", " << dy << ": "
        << keepPng(g, "e2e_work_fullscreen");
}

TEST_F(DesktopWork, PanelsAreDraggedByTheirCaptionStayInTheWindowAndReopenWhereTheyWereLeft) {
    ASSERT_NO_FATAL_FAILURE(start());
    perform();
    // The Record window: its caption below the menu bar, its dialog below that.
    const int width = 420, height = 268;
    Shot panel;
    ASSERT_TRUE(grab(area(0, kDialogTop, width, height), &panel));
    auto drag = [&](int x0, int y0, int x1, int y1) {
        xdo({"mousemove", std::to_string(g.x + x0), std::to_string(g.y + y0)});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xdo({"mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int step = 1; step <= 4; ++step) {
            xdo({"mousemove", std::to_string(g.x + x0 + (x1 - x0) * step / 4),
                 std::to_string(g.y + y0 + (y1 - y0) * step / 4)});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        xdo({"mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    // The panel shows at (x, y), give or take a frame's border, when its
    // dialog there looks as it did at the start.
    auto shownAt = [&](int x, int y) {
        const int slack = 4;
        return waitUntil([&] {
            Shot now;
            if (!grab(area(x - slack, y + kDialogTop - slack, width + 2 * slack, height + 2 * slack), &now))
                return false;
            for (int dy = 0; dy <= 2 * slack; ++dy)
                for (int dx = 0; dx <= 2 * slack; ++dx) {
                    Shot part;
                    part.width = width;
                    part.height = height;
                    for (int row = 0; row < height; ++row) {
                        const uint8_t* from = now.at(dx, dy + row);
                        part.rgb.insert(part.rgb.end(), from, from + width * 3);
                    }
                    if (differing(part, panel) < 400) return true;
                }
            return false;
        });
    };
    drag(200, 28, 500, 208);
    EXPECT_TRUE(shownAt(300, 180)) << "the caption did not move the window: " << keepPng(g, "e2e_work_drag");
    // Dragged far past the right edge, it stops at the edge, whole.
    drag(500, 208, 1000, 208);
    EXPECT_TRUE(shownAt(800 - width, 180))
        << "the window left the screen: " << keepPng(g, "e2e_work_drag_edge");
    // Closed and opened again, it is where it was left.
    click(g, 800 - 12, 180 + 28);
    ASSERT_TRUE(waitUntil([&] {
        Shot now;
        return grab(area(800 - width, 180 + kDialogTop, width, height), &now) && differing(now, panel) > 2000;
    })) << "the close box did not close it: "
        << keepPng(g, "e2e_work_drag_close");
    xdo({"key", "--window", window, "ctrl+r"});
    EXPECT_TRUE(shownAt(800 - width, 180)) << "it opened elsewhere: " << keepPng(g, "e2e_work_drag_reopen");
}
