// The panels and the menu bar worked from the keyboard alone, typed by xdotool
// into the real program: quickly, and slowly with pauses between the keys.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/DesktopSession.h"
#include "support/TakeFile.h"
#include "support/ViewText.h"
#include "tvf/DemoScene.h"

namespace {
// Places in the 800 x 600 window (client coordinates, the menu bar at the top).
constexpr int kMenuBarY = 9;
constexpr int kUnderFileMenu[2] = {60, 50};                 // the lists' panel, under the open File menu
constexpr int kUnderHelpMenu[2] = {100, 33};                // under the open Help menu's first item
constexpr int kShadeX = 790, kShadeY = 52;                  // beside the view; shaded under a modal box
constexpr int kEndEdit[2] = {425, 530};                     // the play controls' "End" field
constexpr int kLightingBox[2] = {13, 582};                  // inside the "Lighting" tick box
constexpr int kObjectList[2] = {90, 128};                   // a row of the Objects list
constexpr int kHat[2] = {554, 243}, kFloor[2] = {555, 375}; // points of the puppet in the view
constexpr int kViewSpot[2] = {520, 245};                    // a place in the view to click

struct Typing {
    const char* name;
    int delayMs; // between keys, as xdotool's --delay
};

class PanelKeys : public DesktopSession, public ::testing::WithParamInterface<Typing> {
  protected:
    // Keys typed one after another at the test's pace.
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"key", "--delay", std::to_string(GetParam().delayMs)};
        args.insert(args.end(), names.begin(), names.end());
        xdo(args);
    }
    std::vector<std::string> times(const std::string& name, int n) {
        return std::vector<std::string>(n, name);
    }

    // Starts the program on the demo puppet (a performance definition when
    // given), and waits until the puppet is drawn.
    void start(BackgroundProcess& app, const std::string& pde = "") {
        ASSERT_EQ(writeDemoScene(work.path), 0);
        std::string file = work.file("puppet.tvf");
        if (!pde.empty()) {
            std::ofstream(work.file("live.pde"))
                << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf") << "');\nendsub\n"
                << pde;
            file = work.file("live.pde");
        }
        ASSERT_TRUE(startApp(app, {file}));
        ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
        int rgb[3];
        ASSERT_TRUE(
            waitForPixel(g.x + kHat[0], g.y + kHat[1], rgb, [](int* c) { return !isBackgroundGrey(c); }))
            << "no puppet: " << keepPng(g, "e2e_keys_no_puppet");
    }
    Geometry area(int x, int y, int w, int h) const { return Geometry{g.x + x, g.y + y, w, h}; }
    // Waits until a part of the window looks different from before (or,
    // with same, the same again).
    bool waitForChange(const Geometry& a, const Shot& before, bool same = false) {
        return waitUntil([&] {
            Shot now;
            return grab(a, &now) && (now == before) == same;
        });
    }
    // A part of the window once it stays the same for a moment (the first
    // frames of a loaded machine come late).
    bool settled(const Geometry& a, Shot* shot) {
        Shot last;
        return waitUntil([&] {
            if (!grab(a, shot)) return false;
            const bool same = *shot == last;
            last = *shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return same;
        });
    }
    std::string keep(const std::string& what) {
        return keepPng(g, std::string("e2e_keys_") + GetParam().name + "_" + what);
    }

    TempDir work;
    Geometry g;
};

void PrintTo(const Typing& t, std::ostream* os) {
    *os << t.name;
}

const Typing kTypings[] = {{"fast", 0}, {"slow", 250}};
std::string typingName(const ::testing::TestParamInfo<Typing>& info) {
    return info.param.name;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Typing, PanelKeys, ::testing::ValuesIn(kTypings), typingName);

TEST_P(PanelKeys, AltAndALetterOpenTheMenusArrowsAndEnterChooseAndEscCloses) {
    BackgroundProcess app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    const Geometry underFile = area(kUnderFileMenu[0] - 20, kUnderFileMenu[1] - 8, 40, 16);
    Shot closed;
    ASSERT_TRUE(settled(underFile, &closed));
    keys({"alt+f"});
    ASSERT_TRUE(waitForChange(underFile, closed))
        << "Alt+F did not open the File menu: " << keep("no_file_menu");
    keep("file_menu");
    keys({"Escape"});
    ASSERT_TRUE(waitForChange(underFile, closed, true))
        << "Esc left the File menu open: " << keep("file_open");

    // Alt+H, the arrows and Enter: Help > About opens its box, Esc closes it.
    const Geometry underHelp = area(kUnderHelpMenu[0] - 20, kUnderHelpMenu[1] - 8, 40, 16);
    Shot helpClosed;
    ASSERT_TRUE(settled(underHelp, &helpClosed));
    keys({"alt+h"});
    ASSERT_TRUE(waitForChange(underHelp, helpClosed))
        << "Alt+H did not open the Help menu: " << keep("no_help");
    keys({"Down", "Up", "Return"});
    int rgb[3];
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return c[0] < 110; }))
        << "Enter in the Help menu opened no About box: " << keep("no_about");
    keys({"Escape"});
    EXPECT_TRUE(waitForPixel(g.x + kShadeX, g.y + kShadeY, rgb, [](int* c) { return isBackgroundGrey(c); }))
        << "Esc left the About box up: " << keep("about_stayed");

    // A field being typed into lets Alt+F open the menu too, and the F is
    // not typed into it. (Compared with the pointer resting on it both times.)
    const Geometry endField = area(kEndEdit[0] - 22, kEndEdit[1] - 8, 44, 16);
    hover(g, kEndEdit[0], kEndEdit[1]);
    Shot endBefore;
    ASSERT_TRUE(settled(endField, &endBefore));
    click(g, kEndEdit[0], kEndEdit[1]);
    keys({"alt+f"});
    ASSERT_TRUE(waitForChange(underFile, closed))
        << "Alt+F in a field did not open the menu: " << keep("field_menu");
    keys({"Escape"});
    ASSERT_TRUE(waitForChange(underFile, closed, true)) << keep("field_menu_open");
    // Tab on: the field shows its text without the caret.
    keys({"Tab"});
    EXPECT_TRUE(waitForChange(endField, endBefore, true))
        << "the field got a character: " << keep("field_typed");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_P(PanelKeys, TabReachesTheTickBoxesAndTheCameraListSpaceTicksAndTheArrowsChoose) {
    BackgroundProcess app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    const Geometry view = area(250, 50, 540, 400);
    const Geometry box = area(kLightingBox[0] - 4, kLightingBox[1] - 4, 8, 8);
    Shot frontView, unticked;
    ASSERT_TRUE(settled(view, &frontView));
    ASSERT_TRUE(settled(box, &unticked));

    // Into the play controls' "End" field with a click; then Tab: FPS, Speed,
    // the play modes, "Reset Frame Info", the camera list.
    click(g, kEndEdit[0], kEndEdit[1]);
    keys(times("Tab", 5));
    // Up picks the camera above the view's own (the last one): the picture
    // changes as a click in the list would change it; Down brings it back.
    keys({"Up"});
    ASSERT_TRUE(waitForChange(view, frontView))
        << "Up in the camera list changed nothing: " << keep("camera");
    keep("camera_up");
    keys({"Down"});
    EXPECT_TRUE(waitForChange(view, frontView, true))
        << "Down did not bring the camera back: " << keep("camera_down");

    // On: "Reset View", "Fit All", "Lighting"; Space flips its tick.
    keys(times("Tab", 3));
    keys({"space"});
    ASSERT_TRUE(waitForChange(box, unticked)) << "Space did not flip the box: " << keep("not_flipped");
    EXPECT_TRUE(waitForChange(view, frontView)) << "the lighting did not change the view: " << keep("unlit");
    keep("ticked");
    // Enter flips it back; Shift+Tab and Tab come back to it first.
    keys({"shift+Tab", "Tab", "Return"});
    EXPECT_TRUE(waitForChange(box, unticked, true))
        << "Enter did not flip the box back: " << keep("not_back");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_P(PanelKeys, FromTheViewTabGoesIntoTheObjectsListWhereALetterPicksAndEnterHides) {
    BackgroundProcess app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    click(g, kViewSpot[0], kViewSpot[1]);
    // Tab from the view: the page switch, then the Objects list; H picks the
    // hat; Tab on to "Hide" (past "Select All", "Unselect All", "Invert",
    // "Show") and Enter presses it.
    keys({"Tab", "Tab", "h"});
    keys(times("Tab", 5));
    keys({"Return"});
    int rgb[3];
    EXPECT_TRUE(waitForPixel(g.x + kHat[0], g.y + kHat[1], rgb, [](int* c) { return isBackgroundGrey(c); }))
        << "the hat is still shown: " << keep("hat");
    keep("hat_hidden");
    // Shift+Tab back to "Show", Space shows it again.
    keys({"shift+Tab", "space"});
    EXPECT_TRUE(waitForPixel(g.x + kHat[0], g.y + kHat[1], rgb, [](int* c) { return !isBackgroundGrey(c); }))
        << "the hat did not come back: " << keep("no_hat");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_P(PanelKeys, KeysTheListTakesDoNotReachThePerformanceAndTheViewGetsThemBackOnAClick) {
    BackgroundProcess app;
    // Space hides the floor; Down hides the hat.
    ASSERT_NO_FATAL_FAILURE(start(app,
                                  "onevent KBD 0 press KEY_SPACE\nshowobject('floor', 0, 0);\nendonevent\n"
                                  "onevent KBD 0 press KEY_DOWN\nshowobject('hat', 0, 0);\nendonevent\n"));
    // The view asks for Ctrl+G until the performance runs.
    const Geometry hintLine = area(236, 40, 800 - 236, 24);
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && findViewText(s, "Press Ctrl+G to start the performance");
    })) << "the performance did not load: "
        << keep("not_loaded");
    keys({"ctrl+g"});
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && !findViewText(s, "Press Ctrl+G to start the performance");
    })) << "Ctrl+G did not start the performance: "
        << keep("not_started");
    // A click in the list gives it the keyboard.
    const Geometry list = area(4, 40, 232, 220);
    Shot listBefore;
    click(g, kObjectList[0], kObjectList[1]);
    ASSERT_TRUE(settled(list, &listBefore));
    keys({"space", "Down", "Down"});
    ASSERT_TRUE(waitForChange(list, listBefore)) << "Down did not move in the list: " << keep("list");
    int rgb[3];
    ASSERT_TRUE(pixel(g.x + kFloor[0], g.y + kFloor[1], rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb)) << "the list's Space reached the performance: " << keep("floor");
    ASSERT_TRUE(pixel(g.x + kHat[0], g.y + kHat[1], rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb)) << "the list's Down reached the performance: " << keep("hat");

    // Back in the view the keys are the performance's again.
    click(g, kViewSpot[0], kViewSpot[1]);
    EXPECT_TRUE(waitUntil([&] {
        keys({"space"});
        return waitForPixel(
            g.x + kFloor[0], g.y + kFloor[1], rgb, [](int* c) { return isBackgroundGrey(c); }, 1000);
    })) << "the space bar did not reach the performance: "
        << keep("view_space");
    keys({"Down"});
    EXPECT_TRUE(waitForPixel(g.x + kHat[0], g.y + kHat[1], rgb, [](int* c) { return isBackgroundGrey(c); }))
        << "Down did not reach the performance: " << keep("view_down");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_P(PanelKeys, F6GoesOnToTheRecordWindowWhereTabAndSpaceTickABox) {
    BackgroundProcess app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    // Ctrl+R opens the Record window at the top left, over the lists.
    const Geometry recordWindow = area(0, 20, 420, 280);
    Shot before;
    ASSERT_TRUE(settled(recordWindow, &before));
    keys({"ctrl+r"});
    ASSERT_TRUE(waitForChange(recordWindow, before))
        << "Ctrl+R showed no Record window: " << keep("no_record");
    const Geometry kbdBox = area(25, 105, 8, 8); // inside the "Kbd" box under "Rec."
    Shot unticked;
    ASSERT_TRUE(settled(kbdBox, &unticked));
    // From the view into the docked panels, F6 on to the Record window (its
    // "Play" first), Tab past "Pause", "Stop", "Reset" and "Render" to "Kbd".
    click(g, kViewSpot[0], kViewSpot[1]);
    keys({"Tab", "F6"});
    keys(times("Tab", 5));
    keys({"space"});
    EXPECT_TRUE(waitForChange(kbdBox, unticked)) << "Space did not tick Kbd: " << keep("kbd");
    keep("kbd_ticked");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}

TEST_P(PanelKeys, CtrlTabTakesAPerformerToTheRecordWindowAndNeitherTheScriptNorTheTakeGetsIt) {
    BackgroundProcess app;
    // Tab hides the hat, Space the floor: both are the performance's keys.
    ASSERT_NO_FATAL_FAILURE(start(app,
                                  "onevent KBD 0 press KEY_TAB\nshowobject('hat', 0, 0);\nendonevent\n"
                                  "onevent KBD 0 press KEY_SPACE\nshowobject('floor', 0, 0);\nendonevent\n"));
    const Geometry hintLine = area(236, 40, 800 - 236, 24);
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && findViewText(s, "Press Ctrl+G to start the performance");
    })) << "the performance did not load: "
        << keep("chord_not_loaded");
    keys({"ctrl+g"});
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && !findViewText(s, "Press Ctrl+G to start the performance");
    })) << "Ctrl+G did not start the performance: "
        << keep("chord_not_started");
    const Geometry recordWindow = area(0, 20, 420, 280);
    Shot before;
    ASSERT_TRUE(settled(recordWindow, &before));
    keys({"ctrl+r"});
    ASSERT_TRUE(waitForChange(recordWindow, before))
        << "Ctrl+R showed no Record window: " << keep("chord_no_record");
    const Geometry kbdBox = area(25, 105, 8, 8);      // inside the "Kbd" box under "Rec."
    const Geometry timeField = area(54, 162, 72, 18); // the take's "Time"
    Shot unticked;
    ASSERT_TRUE(settled(kbdBox, &unticked));

    // Ctrl+Tab into the docked panels, F6 on to the Record window (its
    // "Play" first), Tab on to "Kbd", Space ticks it.
    keys({"ctrl+Tab", "F6"});
    keys(times("Tab", 5));
    keys({"space"});
    ASSERT_TRUE(waitForChange(kbdBox, unticked)) << "Space did not tick Kbd: " << keep("chord_kbd");
    // Back to "Play": Space starts recording, and the take's time runs.
    Shot stopped;
    ASSERT_TRUE(settled(timeField, &stopped));
    keys(times("shift+Tab", 5));
    keys({"space"});
    ASSERT_TRUE(waitForChange(timeField, stopped)) << "Space did not start recording: " << keep("chord_rec");
    // Esc gives the view the keys back: Space is the performance's again
    // (pressed until the view has it; the panels drop it meanwhile).
    keys({"Escape"});
    int rgb[3];
    EXPECT_TRUE(waitUntil([&] {
        keys({"space"});
        return waitForPixel(
            g.x + kFloor[0], g.y + kFloor[1], rgb, [](int* c) { return isBackgroundGrey(c); }, 1000);
    })) << "the space bar did not reach the performance: "
        << keep("chord_view_space");

    // Ctrl+Tab again while recording; on to "Stop" and press it; back
    // around to "Save" and save the take through the file dialog.
    keys({"ctrl+Tab", "F6", "Tab", "Tab", "space"});
    ASSERT_TRUE(settled(timeField, &stopped));
    keys(times("shift+Tab", 3));
    keys({"space"});
    const int nameField[2] = {306, 409}; // the file dialog's name field, white while it is up
    ASSERT_TRUE(waitForPixel(g.x + nameField[0], g.y + nameField[1], rgb,
                             [](int* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; }))
        << "Space on Save opened no file dialog: " << keep("chord_no_dialog");
    const std::string takeFile = work.file("performed.txt");
    xdo({"type", "--delay", "60", takeFile});
    holdKey("Return");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(takeFile); }))
        << "no take was saved: " << keep("chord_not_saved") << appLog();

    // The take has the performer's space bar and no Tab of the chord.
    const std::vector<TakeEvent> take = readTake(takeFile);
    int spaces = 0, tabs = 0;
    for (const TakeEvent& e : take) {
        if (e.mouse) continue;
        if (e.type == 1 && e.code == 32) ++spaces;
        if (e.code == 9) ++tabs;
    }
    std::ifstream in(takeFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(spaces, 1) << text;
    EXPECT_EQ(tabs, 0) << text;
    // Nor did the script hear a Tab: the hat is still there.
    ASSERT_TRUE(pixel(g.x + kHat[0], g.y + kHat[1], rgb));
    EXPECT_FALSE(isBackgroundGrey(rgb)) << "Ctrl+Tab reached the performance: " << keep("chord_hat");

    // Esc back to the view, where Tab alone is the performance's key.
    keys({"Escape"});
    EXPECT_TRUE(waitUntil([&] {
        keys({"Tab"});
        return waitForPixel(
            g.x + kHat[0], g.y + kHat[1], rgb, [](int* c) { return isBackgroundGrey(c); }, 1000);
    })) << "Tab did not reach the performance: "
        << keep("chord_view_tab");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
}
