// The window system's own idea of a window's size. Xlib stays in this file:
// its macros (None, Bool, Status, Always) would clash with the rest of the
// platform code. It is reached through SDL's loader, so nothing more is linked.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/WindowInternal.h"

namespace platform {

bool windowSystemSize(SDL_Window* window, int* width, int* height) {
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using GetGeometry =
        int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    static void* xlib = SDL_LoadObject("libX11.so.6");
    static GetGeometry getGeometry =
        xlib ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(xlib, "XGetGeometry")) : nullptr;
    if (!getGeometry) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

} // namespace platform
