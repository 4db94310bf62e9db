/*
 * Builds, once per program, a main window with a child view of the same size on SDL's offscreen
 * driver, and returns that child. Later calls return the stored handle, or null if the first
 * attempt failed.
 */
#include "BenchGlView.h"

#include <cstdlib>

namespace {
platform::LRESULT plainProc(platform::WindowHandle w, unsigned m, platform::WPARAM wp, platform::LPARAM lp) {
    return platform::defWindowProc(w, m, wp, lp);
}
} // namespace

platform::WindowHandle benchGlView(int width, int height) {
    static platform::WindowHandle view = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The last argument 0 leaves alone any video driver the environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (platform::initVideo() == 0) {
            platform::WindowHandle main =
                platform::createMainWindow("Tovrel", "Tovrel", width, height, plainProc, nullptr);
            if (main)
                view = platform::createChildWindow(main, "BenchView", plainProc, 0, 0, width, height, true);
        }
    }
    return view;
}
