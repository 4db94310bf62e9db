// The desktop panels driven as a person drives them: controls pressed, typed
// into and scrolled by id, and read back, with an Engine that has no GL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "input/EventSource.h"
#include "panels/ControllerPanel.h"
#include "panels/MorphPanel.h"
#include "panels/ObjectPanel.h"
#include "panels/PlayPanel.h"
#include "panels/TabsPanel.h"
#include "panels/ViewPanel.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "scene/GeomObj.h"
#include "scene/MorphChannel.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {

LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// "Bravo" (animated) holds the hidden, animated mesh "Alpha" with six morph
// shapes; "Delta" stands alone; "camA" is a camera of the file. Keys run one
// second.
TvfWriter deskScene() {
    // The keys span one second, and loading reads this as 30 frames at 30 frames a second. Each
    // morph shape moves vertex i % 3 along z by i + 1. Bravo's keys run x from 0 to 30, which
    // later tests read back past the last key.
    TvfWriter w;
    w.object(kTypeGroup, "Bravo");
    w.object(kTypeGeom, "Alpha", "Bravo");
    w.flags(1);
    w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 6; ++i)
        w.morph("shape" + std::to_string(i), 1, {{i % 3, {0, 0, static_cast<float>(i + 1)}, 0}});
    w.object(kTypeGroup, "Delta");
    w.object(kTypeCamera, "camA");
    w.camera(40.0f, kFovVertical, 1);
    w.vec3Keys("Bravo", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}});
    w.vec3Keys("Alpha", kChannelRotation, {{0.0f, {0, 0, 0}}, {1.0f, {0, 90, 0}}});
    return w;
}

// Installs the manual clock for the guard's lifetime and removes it on destruction, so time moves
// only when a test sets or advances it.
struct ClockGuard {
    ManualClock clock;
    ClockGuard() { clockSetManual(&clock); }
    ~ClockGuard() { clockSetManual(nullptr); }
};

// An Engine whose panels live in a stand-in main window of the given client size.
struct Desk {
    TempDir dir;
    ClockGuard clock;
    // Declared after the clock guard and temp dir, so the engine is destroyed first, while the
    // manual clock is still installed.
    Engine e;
    WindowHandle main = nullptr;
    // Every modal request is answered IDOK, so no dialog waits for a person. The main window is
    // set as mainWindow before createPanels, which lays the panels out in it. 800 × 581 is the
    // client size the panel templates are built for.
    explicit Desk(int width = 800, int height = 581) {
        setModalResponder([](const ModalRequest&) { return IDOK; });
        main = createChildWindow(nullptr, "desk", plainProc, 0, 0, width, height, false);
        e.mainWindow = main;
        e.createPanels();
    }
    // The engine shuts down before its main window goes, and the responder is cleared so no later
    // test inherits it.
    ~Desk() {
        e.shutDown();
        destroyWindow(main);
        setModalResponder(nullptr);
    }
    // The scene goes through a file so the real loader runs. clearAll drops any earlier scene, and
    // dispatching afterwards finishes the panel updates from the load before controls are read.
    bool load(const TvfWriter& w = deskScene()) {
        const std::string path = dir.file("desk.tvf");
        if (w.save(path) != 0) return false;
        e.clearAll();
        const int rc = e.loadTvf(path.c_str());
        dispatchPendingMessages();
        return rc == 0;
    }
    Dialog* play() const { return panelsOf(e).playPanel.dialog; }
    Dialog* objects() const { return panelsOf(e).objectPanel.dialog; }
    Dialog* controllers() const { return panelsOf(e).controllerPanel.dialog; }
    Dialog* morph() const { return panelsOf(e).morphPanel.dialog; }
    // Each helper dispatches pending messages after acting, so engine and panel state has settled
    // when the test checks it.
    void press(Dialog* d, int id) {
        pressControl(d, id);
        dispatchPendingMessages();
    }
    void type(Dialog* d, int id, const char* text) {
        typeIntoControl(d, id, text);
        dispatchPendingMessages();
    }
    void scroll(unsigned code, int position = 0) {
        scrollControl(play(), IDC_PLAY_SCROLL, code, position);
        dispatchPendingMessages();
    }
    void select(Dialog* d, int id, int index) {
        selectListItem(d, id, index);
        dispatchPendingMessages();
    }
    // Text longer than the 255 characters the buffer holds is cut.
    static std::string text(const Dialog* d, int id) {
        char buf[256];
        getDlgItemText(d, id, buf, sizeof buf);
        return buf;
    }
    static std::vector<std::string> items(const Dialog* d, int id) {
        std::vector<std::string> out;
        char buf[256];
        for (int i = 0; i < listCount(d, id); ++i) {
            listGetText(d, id, i, buf, sizeof buf);
            out.push_back(buf);
        }
        return out;
    }
    // Matches whole entries only; -1 when no entry is equal.
    static int indexOf(const Dialog* d, int id, const std::string& entry) {
        std::vector<std::string> all = items(d, id);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == entry) return static_cast<int>(i);
        return -1;
    }
    // Sets the play range and frame through the edits, as typed.
    void range(int start, int end, int current) {
        // Start is first set to 0 so the new end can never fall below the old start and be
        // ignored. Then start and current are typed inside the range already set. For range(10,
        // 40, 20) the edits go start 0, end 40, start 10, current 20.
        type(play(), IDC_PLAY_START, "0");
        type(play(), IDC_PLAY_END, std::to_string(end).c_str());
        type(play(), IDC_PLAY_START, std::to_string(start).c_str());
        type(play(), IDC_PLAY_CURRENT, std::to_string(current).c_str());
    }
};

// Reads the window's rectangle for its left, top, width and height.
Rect windowRect(WindowHandle w) {
    Rect r;
    getWindowRect(w, &r);
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// Layout

struct LayoutCase {
    const char* what;
    int areaW, areaH; // the view's area: W - wt + 1 by H - hp
    // Mode 0 keeps the view beside the panels, 1 covers the window, and 2 is the 800 × 600 view at
    // the corner.
    int mode;
    // Whether the area leaves room for the view beside the tabs and above the play panel.
    bool fits;
    int x0, y0, w, h; // x0 relative to the tabs' width
};

// The window passed to computeViewLayout is the area plus the tab width less one, and the play
// height, undoing the area formula in the fields' comments. A tall area keeps its width and
// centres a 4:3 height: 400 wide gives 300 high, lowered by (600 - 300) / 2 = 150. When nothing
// fits, mode 0 returns zero size at the tabs' edge, but full screen still fills in its cover
// rectangle.
TEST(PanelLayout, ViewKeepsFourToThreeAndDetachedModesIgnoreThePanels) {
    const int hp = 110, wt = 240, ht = 28, screenW = 1920, screenH = 1080;
    const LayoutCase cases[] = {
        {"wide area: narrowed and centred sideways", 1000, 500, 0, true, (1000 - 665) / 2, 0, 665, 500},
        {"tall area: lowered and centred", 400, 600, 0, true, 0, 150, 400, 300},
        {"exactly 4:3 stays", 400, 300, 0, true, 0, 0, 399, 300},
        // (The window, which a window manager may keep smaller than the screen.)
        {"full screen covers the window", 1000, 500, 1, true, -wt, 0, 1000 + wt - 1, 500 + hp},
        {"aux is 800 x 600 at the corner", 1000, 500, 2, true, -wt, 0, 800, 600},
        {"shorter than both dialogs", 500, ht, 0, false, -wt, 0, 0, 0},
        {"narrower than the tabs", 1 - wt, 500, 0, false, -wt, 0, 0, 0},
        {"too short, full screen still covers", 500, ht, 1, false, -wt, 0, 500 + wt - 1, ht + hp},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ViewLayout l;
        const bool fits =
            computeViewLayout(c.areaW + wt - 1, c.areaH + hp, hp, wt, ht, c.mode, screenW, screenH, &l);
        EXPECT_EQ(fits, c.fits);
        // The cases give x0 relative to the tabs, so the tab width is added back.
        EXPECT_EQ(l.x0, c.x0 + wt);
        EXPECT_EQ(l.y0, c.y0);
        EXPECT_EQ(l.w, c.w);
        EXPECT_EQ(l.h, c.h);
    }
}

// Sizes are measured from the created panels, not assumed. The play panel spans the client width
// at top 500. Each list page runs from the tabs' bottom, ht, down to the play panel, 500 - ht
// high. A window only hp + ht high cannot hold both dialogs, so layoutPanels moves nothing.
TEST(PanelLayout, PanelsAndViewFollowTheMainWindowAndStayWhenItIsTooSmall) {
    Desk d;
    ASSERT_NE(d.play(), nullptr);
    ASSERT_NE(panelsOf(d.e).tabsPanel.dialog, nullptr);
    const int hp = windowRect(d.play()->window).height();
    const int wt = windowRect(panelsOf(d.e).tabsPanel.dialog->window).width();
    const int ht = windowRect(panelsOf(d.e).tabsPanel.dialog->window).height();
    // A client area that leaves 1000 x 500 for the view.
    moveWindow(d.main, 0, 0, 1000 + wt - 1, 500 + hp);
    layoutPanels(&d.e, 0);
    Rect view = windowRect(panelsOf(d.e).viewPanel.window);
    EXPECT_EQ(view.left, wt + (1000 - 665) / 2);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.width(), 665);
    EXPECT_EQ(view.height(), 500);
    EXPECT_EQ(windowRect(d.play()->window).width(), 1000 + wt - 1);
    EXPECT_EQ(windowRect(panelsOf(d.e).playPanel.window).top, 500);
    for (Panel* list : {static_cast<Panel*>(&panelsOf(d.e).objectPanel),
                        static_cast<Panel*>(&panelsOf(d.e).controllerPanel),
                        static_cast<Panel*>(&panelsOf(d.e).morphPanel)}) {
        EXPECT_EQ(windowRect(list->window).top, ht);
        EXPECT_EQ(windowRect(list->window).height(), 500 - ht);
    }
    // Shorter than the two dialogs together: nothing moves.
    moveWindow(d.main, 0, 0, 900, hp + ht);
    layoutPanels(&d.e, 0);
    Rect after = windowRect(panelsOf(d.e).viewPanel.window);
    EXPECT_EQ(after.left, view.left);
    EXPECT_EQ(after.width(), view.width());
    EXPECT_EQ(after.height(), view.height());
    EXPECT_EQ(windowRect(panelsOf(d.e).playPanel.window).top, 500);
}

// For each height, each list grows by height - 581 over its template height, and the control under
// it moves down by the same amount. At 581 both equal the template, so going back down from the
// taller heights restores the layout. The page, height - hp - ht, must still hold the moved
// control's bottom edge.
TEST(PanelLayout, TallerWindowsGiveTheRoomToTheObjectAndMorphLists) {
    Desk d;
    ASSERT_NE(d.objects(), nullptr);
    ASSERT_NE(panelsOf(d.e).morphPanel.dialog, nullptr);
    const int hp = windowRect(d.play()->window).height();
    const int ht = windowRect(panelsOf(d.e).tabsPanel.dialog->window).height();
    struct Page {
        Dialog* dialog;
        int list, below; // the list, and a control under it
    };
    const Page pages[] = {{d.objects(), IDC_OBJ_LIST, IDC_OBJ_SELECT_ALL},
                          {panelsOf(d.e).morphPanel.dialog, IDC_MORPH_LIST, IDC_MORPH_VIEW}};
    // The controls' places in the templates.
    auto original = [](const Dialog* dialog, int id) {
        // Reads a control's place from its dialog template, which layout leaves unchanged. An id
        // missing from the template yields an empty template.
        for (const ControlTemplate& c : findDialogTemplate(dialog->templateId)->controls)
            if (c.id == id) return c;
        return ControlTemplate{};
    };
    // Laid out for the 800 x 600 window (a client area 581 high); the room a
    // taller window has goes to the lists.
    for (int height : {1024, 700, 581}) {
        SCOPED_TRACE(height);
        moveWindow(d.main, 0, 0, 1280, height);
        layoutPanels(&d.e, 0);
        const int page = height - hp - ht;
        for (const Page& p : pages) {
            const int extra = height - 581;
            const ControlTemplate& list = p.dialog->control(p.list)->tmpl;
            const ControlTemplate& below = p.dialog->control(p.below)->tmpl;
            EXPECT_EQ(list.height, original(p.dialog, p.list).height + extra);
            EXPECT_EQ(below.y, original(p.dialog, p.below).y + extra);
            // The page still holds them.
            EXPECT_LE(below.y + below.height, page);
        }
    }
}

// Objects is checked at the start. Each radio shows its own panel and hides the other two. The
// list ends on Objects, so the desk finishes on its starting page.
TEST(PanelLayout, TabsShowOneListPageAtATime) {
    Desk d;
    Dialog* tabs = panelsOf(d.e).tabsPanel.dialog;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(isDlgButtonChecked(tabs, IDC_TAB_OBJECTS), 1);
    struct PageCase {
        int radio;
        Panel* shown;
    } pages[] = {{IDC_TAB_CONTROLLERS, &panelsOf(d.e).controllerPanel},
                 {IDC_TAB_MORPH, &panelsOf(d.e).morphPanel},
                 {IDC_TAB_OBJECTS, &panelsOf(d.e).objectPanel}};
    for (const PageCase& p : pages) {
        d.press(tabs, p.radio);
        for (Panel* list : {static_cast<Panel*>(&panelsOf(d.e).objectPanel),
                            static_cast<Panel*>(&panelsOf(d.e).controllerPanel),
                            static_cast<Panel*>(&panelsOf(d.e).morphPanel)})
            EXPECT_EQ(isWindowVisible(list->window), list == p.shown) << p.radio;
    }
}

// ---------------------------------------------------------------------------
// Play controls

TEST(PlayPanel, LoadingTakesTheScenesRangeRateAndCameras) {
    // Loading takes the 0 to 30 range from the one-second keys and shows the end as 1.00 s.
    // Picking camA in the list makes it the current camera. After setCurrentCamera switches back,
    // process() brings the list text in line. A reload resets the mode to Normal after ping-pong
    // was pressed, and Reset Frame Info puts back 0, 30 and 0.
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* p = d.play();
    EXPECT_EQ(d.text(p, IDC_PLAY_START), "0");
    EXPECT_EQ(d.text(p, IDC_PLAY_END), "30");
    EXPECT_EQ(d.text(p, IDC_PLAY_CURRENT), "0");
    EXPECT_EQ(d.text(p, IDC_PLAY_END_SECS), "    1.00");
    EXPECT_EQ(d.text(p, IDC_PLAY_FPS), "30.000000");
    EXPECT_EQ(d.text(p, IDC_PLAY_SPEED), "1.000000");
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_NORMAL), 1);
    std::vector<std::string> cameras = d.items(p, IDC_PLAY_CAMERA);
    EXPECT_NE(d.indexOf(p, IDC_PLAY_CAMERA, "camA"), -1);
    EXPECT_EQ(d.text(p, IDC_PLAY_CAMERA), "_defaultCamera_");
    // Picking a camera makes it current; a script switching back shows in the list.
    d.select(p, IDC_PLAY_CAMERA, d.indexOf(p, IDC_PLAY_CAMERA, "camA"));
    ASSERT_NE(d.e.sceneSet->currentCamera, nullptr);
    EXPECT_STREQ(d.e.sceneSet->currentCamera->name, "camA");
    d.e.sceneSet->setCurrentCamera("_defaultCamera_");
    d.e.process();
    EXPECT_EQ(d.text(p, IDC_PLAY_CAMERA), "_defaultCamera_");
    // A new scene plays in Normal mode, and plays as the marks say.
    d.press(p, IDC_PLAY_PINGPONG);
    ASSERT_TRUE(d.load());
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_NORMAL), 1);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_PINGPONG), 0);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.pingPong, 0);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.loop, 0);
    // "Reset Frame Info" brings back the scene's range.
    d.range(5, 20, 10);
    d.press(p, IDC_PLAY_RESET_FRAMES);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.startFrame, 0);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.endFrame, 30);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.currentFrame, 0);
}

// The expected fields are the state after one edit, starting each case from start 10, end 40,
// current 20.
struct EditCase {
    const char* what;
    int edit;
    const char* typed;
    int start, end, current; // the fields afterwards (from start 10, end 40, current 20)
};

// Each case builds a fresh Desk so an accepted edit cannot leak into the next. Typing end 15,
// below current 20, resets current to the start, 10. Typing start 25, above current, drags current
// up to 25. "12abc" yields its leading 12. The edit always keeps its typed text, while the current
// read-out and the scroll position follow the state.
TEST(PlayPanel, TypedFramesOutsideTheRangeAreIgnored) {
    const EditCase cases[] = {
        {"end below start ignored", IDC_PLAY_END, "5", 10, 40, 20},
        {"end below current moves current to start", IDC_PLAY_END, "15", 10, 15, 10},
        {"start above end ignored", IDC_PLAY_START, "50", 10, 40, 20},
        {"start above current moves current", IDC_PLAY_START, "25", 25, 40, 25},
        {"current outside ignored", IDC_PLAY_CURRENT, "41", 10, 40, 20},
        {"current inside taken", IDC_PLAY_CURRENT, "33", 10, 40, 33},
        {"text is read as far as it is a number", IDC_PLAY_CURRENT, "12abc", 10, 40, 12},
        {"a number far too long is held to a billion", IDC_PLAY_END, "99999999999999999999999", 10,
         1000000000, 20},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        ASSERT_TRUE(d.load());
        d.range(10, 40, 20);
        d.type(d.play(), c.edit, c.typed);
        const PlayState& s = panelsOf(d.e).playPanel.state;
        EXPECT_EQ(s.startFrame, c.start);
        EXPECT_EQ(s.endFrame, c.end);
        EXPECT_EQ(s.currentFrame, c.current);
        // The edit keeps what was typed; the other read-outs follow the fields.
        EXPECT_EQ(d.text(d.play(), c.edit), c.typed);
        // When current itself was typed, its edit shows the typed text, such as "12abc", rather
        // than the number, so only the other edits are compared to the state.
        if (c.edit != IDC_PLAY_CURRENT) {
            EXPECT_EQ(d.text(d.play(), IDC_PLAY_CURRENT), std::to_string(c.current));
        }
        EXPECT_EQ(getScrollPos(d.play(), IDC_PLAY_SCROLL), c.current);
    }
}

// thumb is the position sent with the thumb codes, and after is the expected frame.
struct ScrollCase {
    const char* what;
    int end, current;
    unsigned code;
    int thumb;
    int after;
};

// A page is 10 frames for a short range and a tenth of a long one. With 500 frames a page is 50,
// so 200 goes to 250 or 150. A page that would leave the range is ignored, not cut short: 45 + 10
// passes 50, so the frame stays 45. Both thumb codes set the frame straight to the thumb position.
TEST(PlayPanel, ScrollBarStepsPagesAndThumb) {
    const ScrollCase cases[] = {
        {"a page of a short range is 10", 50, 20, SB_PAGERIGHT, 0, 30},
        {"a page back", 50, 20, SB_PAGELEFT, 0, 10},
        {"a page of a long range is a tenth", 500, 200, SB_PAGERIGHT, 0, 250},
        {"a page back in a long range", 500, 200, SB_PAGELEFT, 0, 150},
        {"a page past the end is ignored", 50, 45, SB_PAGERIGHT, 0, 45},
        {"a page before the start is ignored", 50, 5, SB_PAGELEFT, 0, 5},
        {"an arrow steps one", 50, 20, SB_LINERIGHT, 0, 21},
        {"the other arrow steps back", 50, 20, SB_LINELEFT, 0, 19},
        {"no step past the end", 50, 50, SB_LINERIGHT, 0, 50},
        {"the thumb dropped", 50, 20, SB_THUMBPOSITION, 37, 37},
        {"the thumb dragged", 50, 20, SB_THUMBTRACK, 3, 3},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        ASSERT_TRUE(d.load());
        d.range(0, c.end, c.current);
        d.scroll(c.code, c.thumb);
        EXPECT_EQ(panelsOf(d.e).playPanel.state.currentFrame, c.after);
        EXPECT_EQ(getScrollPos(d.play(), IDC_PLAY_SCROLL), c.after);
        EXPECT_EQ(d.text(d.play(), IDC_PLAY_CURRENT), std::to_string(c.after));
    }
}

// Seconds are frame divided by rate, two decimals in eight columns: 21 / 30 = 0.70, 20 / 30 ≈
// 0.67, 40 / 30 ≈ 1.33 and 10 / 30 ≈ 0.33. Stepping past the end or before the start leaves the
// frame where it is.
TEST(PlayPanel, TransportButtonsAndTheSecondsReadOuts) {
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* p = d.play();
    d.range(10, 40, 20);
    struct Press {
        int id;
        int current;
        const char* secs;
    } presses[] = {{IDC_PLAY_STEP, 21, "    0.70"},     {IDC_PLAY_STEP_BACK, 20, "    0.67"},
                   {IDC_PLAY_TO_END, 40, "    1.33"},   {IDC_PLAY_STEP, 40, "    1.33"},
                   {IDC_PLAY_TO_START, 10, "    0.33"}, {IDC_PLAY_STEP_BACK, 10, "    0.33"}};
    for (const Press& x : presses) {
        d.press(p, x.id);
        EXPECT_EQ(panelsOf(d.e).playPanel.state.currentFrame, x.current) << x.id;
        EXPECT_EQ(d.text(p, IDC_PLAY_CURRENT_SECS), x.secs) << x.id;
    }
    // Without a positive rate the read-outs show the frame numbers themselves.
    d.type(p, IDC_PLAY_FPS, "0");
    // A rate of 0 is accepted. The step then moves 10 to 11, and with start 3 and end 35 the
    // read-outs show the frame numbers as 11.00, 3.00 and 35.00.
    EXPECT_EQ(panelsOf(d.e).playPanel.state.fps, 0.0f);
    d.press(p, IDC_PLAY_STEP);
    d.type(p, IDC_PLAY_START, "3");
    d.type(p, IDC_PLAY_END, "35");
    EXPECT_EQ(d.text(p, IDC_PLAY_CURRENT_SECS), "   11.00");
    EXPECT_EQ(d.text(p, IDC_PLAY_START_SECS), "    3.00");
    EXPECT_EQ(d.text(p, IDC_PLAY_END_SECS), "   35.00");
    // A rate that is not a number is ignored.
    d.type(p, IDC_PLAY_FPS, "nan");
    // "nan" and "inf" are refused, so the rate stays 0 and the speed keeps its loaded 1.
    d.type(p, IDC_PLAY_SPEED, "inf");
    EXPECT_EQ(panelsOf(d.e).playPanel.state.fps, 0.0f);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.speed, 1.0f);
}

// A run is timed from when forward is pressed. At speed 2 one second gives frame 60 and 1.5 s
// gives 90, so a second press does not restart it. Backward starts a new run from 90, and 0.5 s ×
// 60 takes it back to 60. Pause holds that frame. Frame 60 is 2 s, past Bravo's last key, so Bravo
// stays at that key's x of 30.
TEST(PlayPanel, PlayingFollowsTheClockSpeedAndMode) {
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* p = d.play();
    PlayState& s = panelsOf(d.e).playPanel.state;
    SceneObject* bravo = d.e.sceneSet->findObject(&d.e.sceneSet->root, "Bravo");
    ASSERT_NE(bravo, nullptr);
    d.type(p, IDC_PLAY_END, "300");
    d.type(p, IDC_PLAY_SPEED, "2");
    // The manual clock reads 10 s when forward is pressed, and later readings are measured from
    // there.
    d.clock.clock.now = 10.0;
    d.e.process();
    d.press(p, IDC_PLAY_FORWARD);
    EXPECT_EQ(s.playing, 1);
    d.clock.clock.now = 11.0;
    d.e.process();
    EXPECT_EQ(s.currentFrame, 60); // 30 frames a second at speed 2
    EXPECT_EQ(d.text(p, IDC_PLAY_CURRENT), "60");
    // ">" again changes nothing: the run is still measured from the start.
    d.press(p, IDC_PLAY_FORWARD);
    d.clock.clock.now = 11.5;
    d.e.process();
    EXPECT_EQ(s.currentFrame, 90);
    // "<" turns round from the current frame.
    d.press(p, IDC_PLAY_BACKWARD);
    d.clock.clock.now = 12.0;
    d.e.process();
    EXPECT_EQ(s.currentFrame, 60);
    d.press(p, IDC_PLAY_PAUSE);
    d.clock.clock.now = 13.0;
    d.e.process();
    EXPECT_EQ(s.currentFrame, 60);
    EXPECT_NEAR(bravo->position.x, 30.0f, 1e-4f); // frame 60 is past the last key

    // Loop and ping-pong keep playing at the ends; Normal stops on the last
    // frame it showed.
    struct ModeCase {
        int radio;
        int playing, frame, direction;
    } modes[] = {{IDC_PLAY_LOOP, 1, 0, 1}, {IDC_PLAY_PINGPONG, 1, 30, -1}, {IDC_PLAY_NORMAL, 0, 25, 1}};
    // Each mode starts at frame 25 of 0..30 at speed 1, so 0.5 s aims at frame 40. Loop goes back
    // to frame 0 rather than carrying the 10-frame overshoot. Ping-pong stops at 30 facing
    // backward. The direction is reset by hand so ping-pong's turn does not carry into the next
    // mode.
    for (const ModeCase& m : modes) {
        d.range(0, 30, 25);
        d.type(p, IDC_PLAY_SPEED, "1");
        d.press(p, m.radio);
        d.press(p, IDC_PLAY_FORWARD);
        d.clock.clock.advance(0.5); // frame 40: past the end
        d.e.process();
        EXPECT_EQ(s.playing, m.playing) << m.radio;
        EXPECT_EQ(s.currentFrame, m.frame) << m.radio;
        EXPECT_EQ(s.direction, m.direction) << m.radio;
        d.press(p, IDC_PLAY_PAUSE);
        s.direction = 1;
    }
    // A speed far beyond any range runs out of it at once, in either direction.
    d.range(0, 30, 15);
    // The step overruns the range at once, so playing stops and the frame stays at 15 in both
    // directions instead of moving to an end. Current is typed back to 15 before each run.
    d.type(p, IDC_PLAY_SPEED, "1e30");
    for (int button : {IDC_PLAY_FORWARD, IDC_PLAY_BACKWARD}) {
        d.type(p, IDC_PLAY_CURRENT, "15");
        d.press(p, button);
        d.clock.clock.advance(1.0);
        d.e.process();
        EXPECT_EQ(s.playing, 0) << button;
        EXPECT_EQ(s.currentFrame, 15) << button;
    }
}

// handleKey with 7, the control code Ctrl+G produces, toggles the performance. The Go box follows
// the engine whichever side changes it, and pressing the box toggles it too.
TEST(PlayPanel, GoFollowsCtrlGAndStartsThePerformance) {
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* p = d.play();
    d.e.handleKey(0, 7, 0); // Ctrl+G
    EXPECT_EQ(d.e.performing, 1);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_GO), 1);
    d.press(p, IDC_PLAY_GO); // unchecks it
    EXPECT_EQ(d.e.performing, 0);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_GO), 0);
    d.press(p, IDC_PLAY_GO);
    EXPECT_EQ(d.e.performing, 1);
    d.e.handleKey(0, 7, 0);
    EXPECT_EQ(d.e.performing, 0);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_GO), 0);
    // Clearing everything stops a performance through the box too.
    d.e.handleKey(0, 7, 0);
    d.e.clearAll();
    EXPECT_EQ(d.e.performing, 0);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_GO), 0);
}

// ---------------------------------------------------------------------------
// Object list

TEST(ObjectPanel, EntriesCarryTheirMarksSortedOrAsATree) {
    // Entries read as the name, four spaces, then the marks in parentheses. Sorted view orders
    // names as entryName extracts them, compared with strcmp. Tree view starts at _ROOT_ and
    // indents three spaces a level. Alpha, Bravo's child, sits one step deeper, and Delta, its
    // sibling, at Bravo's indent. Pressing Sorted brings back the first list exactly.
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* o = d.objects();
    // Marks: h hidden, m morph shapes, a position or rotation keys, in that order.
    const int alpha = d.indexOf(o, IDC_OBJ_LIST, "Alpha    (hma)");
    const int bravo = d.indexOf(o, IDC_OBJ_LIST, "Bravo    (a)");
    const int delta = d.indexOf(o, IDC_OBJ_LIST, "Delta    ()");
    ASSERT_NE(alpha, -1);
    EXPECT_EQ(bravo, alpha + 1);
    EXPECT_EQ(delta, bravo + 1);
    std::vector<std::string> sorted = d.items(o, IDC_OBJ_LIST);
    for (size_t i = 1; i < sorted.size(); ++i) {
        char a[64], b[64];
        ObjectPanel::entryName(sorted[i - 1].c_str(), a, sizeof a);
        ObjectPanel::entryName(sorted[i].c_str(), b, sizeof b);
        EXPECT_LE(std::strcmp(a, b), 0) << a << " before " << b;
    }
    // Tree: scene order, three spaces a level.
    d.press(o, IDC_OBJ_TREE);
    std::vector<std::string> tree = d.items(o, IDC_OBJ_LIST);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree[0], "_ROOT_    ()");
    int b = -1;
    for (size_t i = 0; i < tree.size(); ++i)
        if (tree[i].find("Bravo    (a)") != std::string::npos) b = static_cast<int>(i);
    ASSERT_GE(b, 1);
    const std::string indent = tree[b].substr(0, tree[b].find('B'));
    EXPECT_EQ(indent.size() % 3, 0u);
    EXPECT_GE(indent.size(), 3u);
    ASSERT_LT(b + 2, static_cast<int>(tree.size()));
    EXPECT_EQ(tree[b + 1], indent + "   Alpha    (hma)");
    EXPECT_EQ(tree[b + 2], indent + "Delta    ()");
    d.press(o, IDC_OBJ_SORTED);
    EXPECT_EQ(d.items(o, IDC_OBJ_LIST), sorted);
}

// Bravo is selected and Delta toggled in, making a two-item selection. Hide clears visible and
// adds h ahead of a, and each entry keeps both its index and its selection. Invert selects all the
// other entries. Default then undoes hiding those and unhiding Alpha by hand, restoring the
// visibility the file gave.
TEST(ObjectPanel, ShowAndHideKeepTheSelectionAndDefaultRestoresTheFile) {
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* o = d.objects();
    const int bravo = d.indexOf(o, IDC_OBJ_LIST, "Bravo    (a)");
    const int delta = d.indexOf(o, IDC_OBJ_LIST, "Delta    ()");
    ASSERT_NE(bravo, -1);
    ASSERT_NE(delta, -1);
    d.select(o, IDC_OBJ_LIST, bravo);
    toggleListItem(o, IDC_OBJ_LIST, delta);
    dispatchPendingMessages();
    d.press(o, IDC_OBJ_HIDE);
    SceneObject* b = d.e.sceneSet->findObject(&d.e.sceneSet->root, "Bravo");
    SceneObject* dl = d.e.sceneSet->findObject(&d.e.sceneSet->root, "Delta");
    EXPECT_EQ(b->visible, 0);
    EXPECT_EQ(dl->visible, 0);
    EXPECT_EQ(d.indexOf(o, IDC_OBJ_LIST, "Bravo    (ha)"), bravo);
    EXPECT_EQ(d.indexOf(o, IDC_OBJ_LIST, "Delta    (h)"), delta);
    int selected[8];
    ASSERT_EQ(listGetSelItems(o, IDC_OBJ_LIST, selected, 8), 2);
    EXPECT_EQ(selected[0], bravo);
    EXPECT_EQ(selected[1], delta);
    d.press(o, IDC_OBJ_SHOW);
    EXPECT_EQ(b->visible, 1);
    EXPECT_EQ(listGetSelCount(o, IDC_OBJ_LIST), 2);
    // Invert, then Default: every object as the file had it (Alpha hidden).
    d.press(o, IDC_OBJ_INVERT);
    EXPECT_EQ(listGetSelCount(o, IDC_OBJ_LIST), listCount(o, IDC_OBJ_LIST) - 2);
    d.press(o, IDC_OBJ_HIDE);
    SceneObject* alpha = d.e.sceneSet->findObject(&d.e.sceneSet->root, "Alpha");
    alpha->visible = 1;
    d.press(o, IDC_OBJ_DEFAULT);
    EXPECT_EQ(b->visible, 1);
    EXPECT_EQ(dl->visible, 1);
    EXPECT_EQ(alpha->visible, 0);
    EXPECT_NE(d.indexOf(o, IDC_OBJ_LIST, "Alpha    (hma)"), -1);
    // Select All and Unselect All.
    d.press(o, IDC_OBJ_SELECT_ALL);
    EXPECT_EQ(listGetSelCount(o, IDC_OBJ_LIST), listCount(o, IDC_OBJ_LIST));
    d.press(o, IDC_OBJ_UNSELECT_ALL);
    EXPECT_EQ(listGetSelCount(o, IDC_OBJ_LIST), 0);
    // Clearing everything empties the list.
    d.e.clearAll();
    EXPECT_EQ(listCount(o, IDC_OBJ_LIST), 0);
}

// ---------------------------------------------------------------------------
// Morph shapes

TEST(MorphPanel, ViewingAShapeShowsItAloneAndUncheckingGreysTheList) {
    // Selecting Alpha makes it the morph page's object. Forward playback is started first so the
    // check shows that opening the page pauses it. Entries show the weight as a three-column
    // percentage. Once View Shapes is checked, choosing an entry sets that shape to 100 and the
    // one chosen before back to 0, so one shape shows at a time.
    Desk d;
    ASSERT_TRUE(d.load());
    Dialog* o = d.objects();
    Dialog* m = d.morph();
    d.select(o, IDC_OBJ_LIST, d.indexOf(o, IDC_OBJ_LIST, "Alpha    (hma)"));
    panelsOf(d.e).playPanel.playForward();
    d.press(panelsOf(d.e).tabsPanel.dialog, IDC_TAB_MORPH);
    EXPECT_EQ(panelsOf(d.e).playPanel.state.playing, 0); // showing the page pauses
    EXPECT_EQ(d.text(m, IDC_MORPH_OBJECT), "Alpha");
    ASSERT_EQ(listCount(m, IDC_MORPH_LIST), 6);
    EXPECT_EQ(d.items(m, IDC_MORPH_LIST)[0], "shape0  (  0%)");
    // The list takes no clicks until "View Shapes" is on.
    d.select(m, IDC_MORPH_LIST, 2);
    auto* mesh = static_cast<GeomObj*>(d.e.sceneSet->findObject(&d.e.sceneSet->root, "Alpha"));
    EXPECT_EQ(mesh->morphChannel(2)->weight, 0.0f);
    // Shapes the keys had blended in go to 0 % when viewing starts.
    mesh->morphChannel(1)->weight = 40.0f;
    d.press(m, IDC_MORPH_VIEW);
    EXPECT_EQ(mesh->morphChannel(1)->weight, 0.0f);
    EXPECT_EQ(d.items(m, IDC_MORPH_LIST)[1], "shape1  (  0%)");
    d.select(m, IDC_MORPH_LIST, 2);
    d.select(m, IDC_MORPH_LIST, 5);
    EXPECT_EQ(mesh->morphChannel(2)->weight, 0.0f);
    EXPECT_EQ(mesh->morphChannel(5)->weight, 100.0f);
    EXPECT_EQ(d.items(m, IDC_MORPH_LIST)[2], "shape2  (  0%)");
    EXPECT_EQ(d.items(m, IDC_MORPH_LIST)[5], "shape5  (100%)");
    EXPECT_EQ(listGetCurSel(m, IDC_MORPH_LIST), 5);
    // Playback leaves the chosen weights alone while shapes are viewed.
    d.e.process();
    EXPECT_EQ(mesh->morphChannel(5)->weight, 100.0f);
    // Unchecking: every shape at 0 % and the list greyed.
    d.press(m, IDC_MORPH_VIEW);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->morphChannel(i)->weight, 0.0f) << i;
    EXPECT_EQ(d.items(m, IDC_MORPH_LIST)[5], "shape5  (  0%)");
    const Control* list = m->control(IDC_MORPH_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->enabled);
    // Without a morph object selected the page shows no name and no shapes.
    d.press(panelsOf(d.e).tabsPanel.dialog, IDC_TAB_OBJECTS);
    // Delta has no morph shapes, so the page then shows no object name and an empty list.
    d.select(o, IDC_OBJ_LIST, d.indexOf(o, IDC_OBJ_LIST, "Delta    ()"));
    d.press(panelsOf(d.e).tabsPanel.dialog, IDC_TAB_MORPH);
    EXPECT_EQ(d.text(m, IDC_MORPH_OBJECT), "");
    EXPECT_EQ(listCount(m, IDC_MORPH_LIST), 0);
}

// ---------------------------------------------------------------------------
// Event sources

namespace {
// A source with an information panel, as the microphone is.
class InfoSource : public EventSource {
  public:
    // Returning 1 here is what makes the controller panel show Info for this source, and bind
    // accepts every description.
    int hasInfoPanel() override { return 1; }
    int clearBindings() override { return 0; }
    const char* name() const override { return "MIC"; }
    int bind(int, const char*, Script*, int) override { return 0; }
};

// Counts refresh calls, so the test can tell whether the Info command opened the microphone panel.
class CountingPanel : public Panel {
  public:
    int shown = 0;
    void refresh() override { ++shown; }
};
} // namespace

// Registering the keyboard again still leaves one KBD entry. For each case the enable box reflects
// the source, pressing it toggles isEnabled, and Info shows and opens the panel only for the
// source that has one. Entry 1, MOUSE, has no source under that name in this desk, so enable is
// greyed out and Info hidden.
TEST(ControllerPanel, ListsTheSourcesEnablesThemAndOffersInfoOnlyWhereThereIsSome) {
    // Made first: the Engine's shut-down still reaches the sources it knows.
    InfoSource mic;
    Desk d;
    d.e.eventDispatcher.registerSource(&d.e.keyboardSource, 1);
    d.e.eventDispatcher.registerSource(&mic, 1);
    auto* info = new CountingPanel;
    panelsOf(d.e).micPanel.reset(info);
    Dialog* c = d.controllers();
    EXPECT_EQ(d.items(c, IDC_CTL_LIST),
              (std::vector<std::string>{"KBD", "MOUSE", "MIC", "TIMER", "MIDI", "OSC"}));
    struct SourceCase {
        int entry;
        EventSource* source;
        bool info;
    } cases[] = {{0, &d.e.keyboardSource, false}, {2, &mic, true}};
    for (const SourceCase& s : cases) {
        s.source->enable(1);
        d.select(c, IDC_CTL_LIST, s.entry);
        EXPECT_EQ(isDlgButtonChecked(c, IDC_CTL_ENABLE), 1) << s.entry;
        EXPECT_EQ(c->control(IDC_CTL_INFO)->visible, s.info) << s.entry;
        d.press(c, IDC_CTL_ENABLE);
        EXPECT_EQ(s.source->isEnabled(), 0) << s.entry;
        d.press(c, IDC_CTL_ENABLE);
        EXPECT_EQ(s.source->isEnabled(), 1) << s.entry;
        const int before = info->shown;
        // The command itself (a hidden button is never pressed) opens the
        // panel only for the microphone.
        sendMessage(c->window, WM_COMMAND, makeWParam(IDC_CTL_INFO, BN_CLICKED), 0);
        dispatchPendingMessages();
        EXPECT_EQ(info->shown > before, s.info) << s.entry;
    }
    // A name no source answers to: nothing to enable.
    d.select(c, IDC_CTL_LIST, 1);
    EXPECT_FALSE(c->control(IDC_CTL_ENABLE)->enabled);
    EXPECT_FALSE(c->control(IDC_CTL_INFO)->visible);
}
