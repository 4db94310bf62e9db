// The desktop's own drawing on a real GL context (SDL's offscreen driver):
// what the immediate-mode view makes of the dialog model, and the pacing of
// the frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/AppResources.h"
#include "platform/Dialog.h"
#include "platform/Window.h"

using namespace platform;

namespace {
constexpr int kWarningsList = 1063;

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
