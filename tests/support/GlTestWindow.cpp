/*
 * Creates, on the first call only, a 128 x 128 child view inside a 256 x 256 main window, reusing
 * a main window that already exists. Later calls return that same handle. tried is set before the
 * attempt, so a failure is not retried and stays null.
 */
#include "support/GlTestWindow.h"

#include <cstdlib>

#include "platform/Window.h"

namespace {
platform::LRESULT plainProc(platform::WindowHandle w, unsigned m, platform::WPARAM wp, platform::LPARAM lp) {
    return platform::defWindowProc(w, m, wp, lp);
}
} // namespace

platform::WindowHandle glTestView() {
    static platform::WindowHandle view = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The last argument 0 keeps any SDL_VIDEODRIVER already set.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (platform::initVideo() != 0) return nullptr;
        // Another fixture of the process may have made the main window already.
        platform::WindowHandle main = platform::mainWindow();
        if (!main || !platform::isWindow(main))
            main = platform::createMainWindow("Tovrel", "Tovrel", 256, 256, plainProc, nullptr);
        if (!main) return nullptr;
        view = platform::createChildWindow(main, "TovrelTestView", plainProc, 0, 0, 128, 128, true);
        if (view) platform::showWindow(view, true);
    }
    return view;
}
