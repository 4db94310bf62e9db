// "Aux": the view in a window of its own beside the main window, in the real
// program on a private X server wide enough for both, with a window manager.
// The performer puts that window on a second screen or hands it to a screen
// capture, and keeps working with the panels of the main window.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/DesktopSession.h"
#include "support/ViewText.h"
#include "tvf/DemoScene.h"

namespace {

// Places in the 800 x 600 main window (client coordinates): the row of
// display options of the play controls, and the view's place right of the
// lists and above the play controls.
constexpr int kOptionsRow = 582;
constexpr int kWireframe[2] = {100, kOptionsRow}, kGo[2] = {626, kOptionsRow}, kAux[2] = {771, kOptionsRow};
constexpr int kDocked[4] = {250, 30, 540, 450};
const char* const kViewTitle = "^Tovrel View$";
const char* const kHint = "Press Ctrl+G to start the performance";

// The view's mid-grey background, within a screenshot's rounding.
bool viewGrey(const uint8_t* p) {
    return std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4;
}
// The main window's own background, where no panel is.
bool windowGrey(const uint8_t* p) {
    return std::abs(p[0] - 240) < 4 && std::abs(p[1] - 240) < 4 && std::abs(p[2] - 240) < 4;
}

template <typename Test> int counting(const Shot& s, Test test) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (test(s.at(x, y))) ++n;
    return n;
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

class DesktopAux : public DesktopSession {
  protected:
    DesktopAux() {
        // Room for both windows side by side: the main one is centred.
        screenWidth = 2500;
        screenHeight = 800;
    }

    // Starts the window manager and the program on the puppet with a
    // performance whose R key raises the arm and lowers it again, and whose
    // mouse turns the head; waits until the view shows it.
    void start() {
        ASSERT_EQ(writeDemoScene(work.path), 0);
        {
            std::ofstream pde(work.file("live.pde"));
            pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
                << "');\nendsub\n"
                   "sub OnPerform\nup = 0;\nendsub\n"
                   "onevent KBD 0 press KEY_R\nup = 1 - up;\nif (up == 1)\n"
                   "poseToFrame('puppet', 0, 110, '', 0);\nelse\nposeToFrame('puppet', 0, 0, '', 0);\n"
                   "endif\nendonevent\n"
                   "onevent MOUSE 0 move\n"
                   "poseToRange('head', 1, 42, 21, '', 0.0, 1.0, mouse(0, 'horiz'), 'clipall', 0);\n"
                   "endonevent\n";
        }
        std::string why;
        ASSERT_TRUE(startHelper(wm, {"twm"}, env, logs.file("twm.log"), &why)) << why;
        ASSERT_TRUE(startApp(app, {work.file("live.pde")}, work.path));
        ASSERT_TRUE(findWindow(&g, &window)) << appLog() << " running=" << app.running();
        Shot docked;
        ASSERT_TRUE(waitUntil([&] {
            return grab(dockedView(), &docked) && counting(docked, viewGrey) > 10000;
        })) << "no view in the main window: "
            << keepPng(g, "e2e_aux_start");
    }
    void TearDown() override {
        if (app.running()) app.signal(SIGTERM);
        app.wait(10000);
        wm.signal(SIGTERM);
    }

    Geometry dockedView() const { return {g.x + kDocked[0], g.y + kDocked[1], kDocked[2], kDocked[3]}; }
    void press(const int p[2]) { click(g, p[0], p[1]); }
    // The whole screen, to be looked at when a window is not where it should be.
    std::string keepScreen(const std::string& name) {
        return keepPng({0, 0, screenWidth, screenHeight}, name);
    }
    // Pixels of the view's window that changed from a shot, once they do.
    bool changes(const Geometry& view, const Shot& from, int atLeast, Shot* now) {
        return waitUntil([&] { return grab(view, now) && differing(*now, from) >= atLeast; });
    }
    TempDir work;
    BackgroundProcess wm, app;
    Geometry g;
    std::string window;
};

} // namespace

TEST_F(DesktopAux, TheViewGetsAWindowOfItsOwnBesideThePanelsAndComesBackWhenItCloses) {
    ASSERT_NO_FATAL_FAILURE(start());
    press(kAux);
    Geometry v;
    std::string viewId;
    ASSERT_TRUE(findWindowNamed(kViewTitle, &v, &viewId, 20000))
        << "no window titled \"Tovrel View\": " << keepScreen("e2e_aux_none");
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    EXPECT_TRUE(v.x >= g.x + g.width || v.x + v.width <= g.x)
        << "the view's window covers the main one: at " << v.x << " beside " << g.x << ".." << g.x + g.width;

    // Its pixels are the view: the puppet on the view's grey, and the hint
    // the view shows before the performance starts.
    Shot shown;
    ASSERT_TRUE(waitUntil([&] {
        return grab(v, &shown) && viewGrey(shown.at(10, 300)) && counting(shown, viewGrey) > 100000 &&
               counting(shown, viewGrey) < 800 * 600 - 5000;
    })) << "the view's window does not show the view: "
        << keepPng(v, "e2e_aux_view");
    EXPECT_TRUE(findViewText(shown, kHint)) << keepPng(v, "e2e_aux_hint");
    // The main window keeps its panels; the view has left its place there.
    Shot emptied;
    EXPECT_TRUE(waitUntil([&] {
        return grab(dockedView(), &emptied) && counting(emptied, windowGrey) == 540 * 450;
    })) << "the main window still shows a view: "
        << keepPng(g, "e2e_aux_main");

    // A panel of the main window works on the view in its window: "Wireframe"
    // draws the puppet's edges only, and unticked brings the faces back.
    const Shot solid = settledShot(v);
    press(kWireframe);
    Shot now;
    EXPECT_TRUE(changes(v, solid, 2000, &now))
        << "Wireframe did not change the view's window: " << keepPng(v, "e2e_aux_wireframe") << " "
        << keepPng(g, "e2e_aux_wireframe_main");
    press(kWireframe);
    EXPECT_TRUE(waitUntil([&] { return grab(v, &now) && differing(now, solid) < 50; }))
        << "the faces did not come back: " << keepPng(v, "e2e_aux_solid");

    // "Go" in the main window starts the performance; keys over the view's
    // window reach it: R raises the arm.
    press(kGo);
    EXPECT_TRUE(waitUntil([&] { return grab(v, &now) && !findViewText(now, kHint); }))
        << "Go did not start the performance: " << keepPng(v, "e2e_aux_go");
    hover(v, 400, 560);
    const Shot rest = settledShot(v);
    xdo({"key", "r"});
    EXPECT_TRUE(changes(v, rest, 200, &now))
        << "R over the view's window did not reach the performance: " << keepPng(v, "e2e_aux_key");

    // Ctrl+Tab over it takes the keyboard to the main window's panels (the
    // page switch at their top shows it): R is theirs then and leaves the arm
    // up. Esc gives the keyboard back to the view, where R lowers the arm.
    const Geometry pageSwitch{g.x, g.y + 20, 240, 40};
    const Shot raised = settledShot(v), unfocused = settledShot(pageSwitch);
    xdo({"key", "ctrl+Tab", "r"});
    EXPECT_TRUE(waitUntil([&] { return grab(pageSwitch, &now) && now != unfocused; }))
        << "Ctrl+Tab over the view's window left the panels without the keyboard: "
        << keepPng(g, "e2e_aux_chord");
    xdo({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return grab(pageSwitch, &now) && now == unfocused; }))
        << "Esc left the keyboard with the panels: " << keepPng(g, "e2e_aux_chord_esc");
    xdo({"key", "r"});
    EXPECT_TRUE(changes(v, raised, 200, &now))
        << "R reached the performance while the panels had the keyboard, or not after Esc: "
        << keepPng(v, "e2e_aux_chord_key");

    // The mouse over it is the performance's too, in the window's own
    // coordinates: the head follows the pointer from one side to the other.
    hover(v, 40, 300);
    const Shot left = settledShot(v);
    hover(v, 760, 300);
    EXPECT_TRUE(changes(v, left, 100, &now))
        << "the head did not follow the pointer over the view's window: " << keepPng(v, "e2e_aux_mouse");

    // The close box brings the view back into the main window.
    ASSERT_TRUE(askToClose(viewId));
    EXPECT_TRUE(waitUntil([&] { return !windowNamed(kViewTitle); }))
        << "the view's window stayed: " << keepScreen("e2e_aux_stayed");
    Shot back;
    EXPECT_TRUE(waitUntil([&] { return grab(dockedView(), &back) && counting(back, viewGrey) > 10000; }))
        << "the view did not come back: " << keepPng(g, "e2e_aux_back");

    // "Aux" opens the window again, and a second press closes it.
    press(kAux);
    ASSERT_TRUE(findWindowNamed(kViewTitle, &v, &viewId, 20000)) << keepScreen("e2e_aux_again");
    press(kAux);
    EXPECT_TRUE(waitUntil([&] { return !windowNamed(kViewTitle); }))
        << "a second Aux left the window open: " << keepScreen("e2e_aux_toggle");
    EXPECT_TRUE(app.running()) << appLog();
}
