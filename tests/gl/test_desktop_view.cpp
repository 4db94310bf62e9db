// The desktop's own drawing on a real GL context (SDL's offscreen driver):
// what the immediate-mode view makes of the dialog model, the pacing of the
// frames, and where the window system's keys go.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <SDL.h>

#include "app/AboutBox.h"
#include "resources/AppResources.h"
#include "panels/DialogPanel.h"
#include "platform/Dialog.h"
#include "platform/KeyboardFocus.h"
#include "platform/Modal.h"
#include "platform/Window.h"

using namespace platform;

namespace {
constexpr int kWarningsList = IDC_LOADWARNINGS_LIST;

LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// The process's one main window, as the program makes it (the other GL
// suites share it).
WindowHandle programWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (initVideo() != 0) return nullptr;
    WindowHandle w = mainWindow();
    if (!w) w = createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
    return w;
}

void drawOneFrame() {
    beginPass();
    endPass();
}
} // namespace

TEST(DesktopView, LoadWarningsListScrollsSidewaysForLongLines) {
    ASSERT_NE(programWindow(), nullptr);
    registerDialogTemplates();
    Dialog* d = createDialog(IDD_LOADWARNINGS, mainWindow(), nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    moveWindow(d->window, 0, 0, d->width, d->height);
    showWindow(d->window, true);
    listAddString(d, kWarningsList, "SCRIPT ERRORS");
    drawOneFrame();
    EXPECT_EQ(d->control(kWarningsList)->viewScrollMaxX, 0); // everything fits
    std::string longLine = "   [10.2]Expression Error in '*', line 3 col 9 (" + std::string(200, 'x') + ")";
    listAddString(d, kWarningsList, longLine.c_str());
    drawOneFrame();
    drawOneFrame();
    // The end of the long line can be scrolled into view.
    EXPECT_GT(d->control(kWarningsList)->viewScrollMaxX, 500);
    destroyDialog(d);
}

TEST(DesktopView, FramesFollowTheDisplaysRefreshUnlessVsyncIsOff) {
    ASSERT_NE(programWindow(), nullptr);
    ASSERT_TRUE(vsyncEnabled()); // the default
    drawOneFrame();
    auto start = std::chrono::steady_clock::now();
    const int frames = 30;
    for (int i = 0; i < frames; ++i)
        drawOneFrame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At most one frame per refresh period (60 Hz here): the software
    // driver cannot wait for a display, so the pass sleeps out the rest.
    EXPECT_GE(seconds, frames / 60.0 * 0.9);
    setVsync(false);
    EXPECT_FALSE(vsyncEnabled());
    setVsync(true);
}

TEST(DesktopView, OffscreenSurfaceOfAnExplicitSizeReadsBackAsAVideoFrame) {
    ASSERT_NE(programWindow(), nullptr);
    // 50 pixels: 150 bytes a row, which a 4-byte row alignment pads to 152.
    WindowHandle surface = createOffscreenSurface(50, 30);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(attachSurface(surface), 0);
    glViewport(0, 0, 50, 30);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f); // red above...
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 50, 10); // ...blue on the bottom ten rows
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    presentSurface(surface);
    const struct {
        bool bgr;
        int align;
        size_t pitch;
    } layouts[] = {{true, 4, 152}, {false, 4, 152}, {true, 1, 150}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(std::string(l.bgr ? "BGR" : "RGB") + " aligned to " + std::to_string(l.align));
        std::vector<uint8_t> frame;
        int w = 0, h = 0;
        ASSERT_EQ(readSurfaceFrame(surface, l.bgr, l.align, &frame, &w, &h), 0);
        EXPECT_EQ(w, 50);
        EXPECT_EQ(h, 30);
        ASSERT_EQ(frame.size(), l.pitch * 30);
        // Bottom row first: the first row is blue, the last red.
        const uint8_t* first = frame.data();
        const uint8_t* last = frame.data() + l.pitch * 29 + 49 * 3;
        int blue = l.bgr ? 0 : 2, red = l.bgr ? 2 : 0;
        EXPECT_EQ(first[blue], 255);
        EXPECT_EQ(first[red], 0);
        EXPECT_EQ(last[red], 255);
        EXPECT_EQ(last[blue], 0);
    }
    EXPECT_EQ(readSurfaceFrame(surface, true, 3, nullptr, nullptr, nullptr), -1);
    destroyWindow(surface);
    EXPECT_EQ(createOffscreenSurface(0, 10), nullptr);
}

TEST(DesktopView, ModalCallsWithoutAnyoneToAnswerReturnAtOnce) {
    ASSERT_NE(programWindow(), nullptr);
    setModalResponder(nullptr);
    registerDialogTemplates();
    // SDL's offscreen driver draws where nobody looks: the default answers.
    EXPECT_EQ(messageBox(mainWindow(), "Clear All?", "Clear", MB_OKCANCEL), IDOK);
    EXPECT_EQ(dialogBox(IDD_ABOUTBOX, mainWindow(), aboutBoxProc, nullptr), IDCANCEL);
    char file[64] = "";
    OpenFileName ofn;
    ofn.file = file;
    ofn.maxFile = sizeof file;
    EXPECT_EQ(getOpenFileName(&ofn), 0);
    EXPECT_STREQ(file, "");
}

namespace {
const DialogTemplate kFloating{
    9201, "Floating", 200, 80, {{ControlType::Button, 40, "Play", 10, 10, 80, 24}}};

class FloatingPanel : public DialogPanel {
  public:
    void refresh() override {
        if (window) moveWindow(window, 300, 200, 200, 80 + 19);
    }
};

const uint8_t* pixelAt(const std::vector<uint8_t>& rgb, int w, int h, int x, int y) {
    return rgb.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 3; // y from the top
}
} // namespace

TEST(DesktopView, TopLevelPanelShowsItsCaptionAndCloseBoxOverTheWindow) {
    ASSERT_NE(programWindow(), nullptr);
    registerDialogTemplate(&kFloating);
    FloatingPanel panel;
    panel.dialogTemplate = 9201;
    panel.caption = "Render";
    panel.init(nullptr, mainWindow(), 2);
    panel.show();
    ASSERT_NE(panel.dialog, nullptr);
    Rect outer;
    getWindowRect(panel.window, &outer);
    EXPECT_EQ(outer.left, 300);
    EXPECT_EQ(outer.top, 200);
    Rect client;
    getClientRect(panel.window, &client);
    EXPECT_LT(client.height(), outer.height()); // the caption takes its share
    captureNextPass();
    drawOneFrame();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_EQ(capturedPass(&rgb, &w, &h), 0);
    Rect main;
    getClientRect(mainWindow(), &main);
    int menu = h - main.height();
    // The title bar is drawn where the window's frame begins, in the
    // caption colour, and differs from the window's body below it.
    const uint8_t* title = pixelAt(rgb, w, h, 300 + 100, menu + 200 + 8);
    const uint8_t* body = pixelAt(rgb, w, h, 300 + 150, menu + 200 + 60);
    EXPECT_FALSE(title[0] == body[0] && title[1] == body[1] && title[2] == body[2]);
    // The close box answers like a person's click on it.
    EXPECT_EQ(pressCloseBox(panel.window), 0);
    dispatchPendingMessages();
    EXPECT_EQ(panel.window, nullptr);
    drawOneFrame(); // nothing is drawn from the closed window
}

TEST(DesktopView, PointerHidesOverAWindowThatAsksForIt) {
    WindowHandle main = programWindow();
    ASSERT_NE(main, nullptr);
    WindowHandle view = createChildWindow(main, "view", plainProc, 0, 0, 200, 150, false);
    Rect client;
    getClientRect(main, &client);
    int menu = 600 - client.height();
    auto moveTo = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        drawOneFrame();
        dispatchPendingMessages();
    };
    setCursorHidden(view, true);
    moveTo(50, menu + 50);
    EXPECT_FALSE(cursorShown());
    moveTo(500, menu + 400); // beside the view
    EXPECT_TRUE(cursorShown());
    moveTo(60, menu + 60);
    EXPECT_FALSE(cursorShown());
    setCursorHidden(view, false);
    EXPECT_TRUE(cursorShown());
    destroyWindow(view);
}

namespace {
const DialogTemplate kDocked{9231,
                             "",
                             200,
                             40,
                             {
                                 {ControlType::Button, 71, "Stop", 0, 0, 60, 20},
                                 {ControlType::Button, 72, "Record", 70, 0, 60, 20},
                             }};

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

// Two buttons docked in the main window's top left corner, shown.
Dialog* showDockedDialog() {
    registerDialogTemplate(&kDocked);
    Dialog* d = createDialog(9231, mainWindow(), nullptr, nullptr);
    if (!d) return nullptr;
    moveWindow(d->window, 0, 0, 200, 40);
    showWindow(d->window, true);
    return d;
}

// The key messages (message, code) the main window got from a few passes,
// everything else dispatched.
std::vector<std::pair<unsigned, int>> passKeys(int passes) {
    std::vector<std::pair<unsigned, int>> keys;
    for (int i = 0; i < passes; ++i) {
        drawOneFrame();
        Msg m;
        while (peekMessage(&m)) {
            if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR ||
                m.message == WM_SHORTCUT)
                keys.emplace_back(m.message, static_cast<int>(m.wParam));
            else
                dispatchMessage(m);
        }
    }
    return keys;
}
} // namespace

TEST(DesktopView, KeysTypedRightAfterEscapeInThePanelsReachTheView) {
    ASSERT_NE(programWindow(), nullptr);
    Dialog* d = showDockedDialog();
    ASSERT_NE(d, nullptr);
    constexpr int kKeyA = 0x41;
    struct Case {
        const char* what;
        std::vector<std::pair<Uint32, SDL_Keycode>> typed;
    };
    // Fast typing: everything arrives before the panels' next frame.
    const Case cases[] = {
        {"Esc, then A",
         {{SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_ESCAPE}, {SDL_KEYDOWN, SDLK_a}, {SDL_KEYUP, SDLK_a}}},
        {"A while Esc is held",
         {{SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYDOWN, SDLK_a}, {SDL_KEYUP, SDLK_a}, {SDL_KEYUP, SDLK_ESCAPE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(focusControl(d, 71));
        passKeys(1);
        ASSERT_TRUE(panelsHaveKeyboard());
        for (const auto& [type, sym] : c.typed) {
            SDL_Event e = keyEvent(type, sym, SDL_GetScancodeFromKey(sym), KMOD_NONE);
            SDL_PushEvent(&e);
        }
        // The A is the view's, pressed and let go; the Esc is not, neither
        // its press nor its release.
        const std::vector<std::pair<unsigned, int>> view = passKeys(3);
        std::vector<std::pair<unsigned, int>> keys;
        for (const auto& k : view)
            if (k.first != WM_CHAR) keys.push_back(k);
        const std::vector<std::pair<unsigned, int>> expected{{WM_KEYDOWN, kKeyA}, {WM_KEYUP, kKeyA}};
        EXPECT_EQ(keys, expected);
        EXPECT_FALSE(panelsHaveKeyboard());
    }
    focusView();
    destroyDialog(d);
    dispatchPendingMessages();
}

TEST(DesktopView, CtrlTabTakesTheKeyboardIntoThePanelsAndNeverReachesTheView) {
    ASSERT_NE(programWindow(), nullptr);
    Dialog* d = showDockedDialog();
    ASSERT_NE(d, nullptr);
    constexpr int kCtrlKey = 0x11;
    struct Case {
        const char* what;
        bool ctrl, shift;
        bool performing; // Tab alone is then the performance's
        bool panelShown;
        int focused; // the control that gets the keyboard, -1 for the view
        std::vector<std::pair<unsigned, int>> view;
    };
    const std::vector<std::pair<unsigned, int>> ctrlOnly{{WM_KEYDOWN, kCtrlKey}, {WM_KEYUP, kCtrlKey}};
    const Case cases[] = {
        {"Ctrl+Tab while performing", true, false, true, true, 71, ctrlOnly},
        {"Ctrl+Shift+Tab while performing", true, true, true, true, 72, ctrlOnly},
        {"Ctrl+Tab while not performing", true, false, false, true, 71, ctrlOnly},
        {"Ctrl+Tab with no panel to take it", true, false, true, false, -1, ctrlOnly},
        {"Tab while not performing", false, false, false, true, 71, {}},
        {"Tab while performing",
         false,
         false,
         true,
         true,
         -1,
         {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}, {WM_KEYUP, VK_TAB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showWindow(d->window, c.panelShown);
        focusView();
        setTabLeavesView(!c.performing);
        passKeys(1);
        const Uint16 mod = (c.ctrl ? KMOD_LCTRL : 0) | (c.shift ? KMOD_LSHIFT : 0);
        if (c.ctrl) {
            SDL_Event e = keyEvent(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
            SDL_PushEvent(&e);
        }
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e = keyEvent(type, SDLK_TAB, SDL_SCANCODE_TAB, mod);
            SDL_PushEvent(&e);
        }
        if (c.ctrl) {
            SDL_Event e = keyEvent(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE);
            SDL_PushEvent(&e);
        }
        // The releases after a press wait for the next pass.
        EXPECT_EQ(passKeys(3), c.view);
        EXPECT_EQ(focusedControlId(), c.focused);
        EXPECT_EQ(panelsHaveKeyboard(), c.focused >= 0);
    }
    focusView();
    setTabLeavesView(true);
    destroyDialog(d);
    dispatchPendingMessages();
}
