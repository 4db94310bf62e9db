#include "platform/Window.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "platform/KeyboardFocus.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {
// Made on first use and freed only by releasePlatformState, never by the
// destruction of statics: objects that outlive main (and their destructors)
// may still ask whether a window is alive.
PlatformState* gState = nullptr;
} // namespace

PlatformState& state() {
    if (!gState) gState = new PlatformState;
    return *gState;
}

namespace {

// Framebuffer-object entry points are not part of GL 1.1; they are looked up
// once the context exists.
PFNGLGENFRAMEBUFFERSPROC pGenFramebuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC pDeleteFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC pBindFramebuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC pFramebufferTexture2D = nullptr;
PFNGLGENRENDERBUFFERSPROC pGenRenderbuffers = nullptr;
PFNGLDELETERENDERBUFFERSPROC pDeleteRenderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC pBindRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC pRenderbufferStorage = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC pFramebufferRenderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC pCheckFramebufferStatus = nullptr;

template <typename T> void load(T& fn, const char* name) {
    fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

bool loadFramebufferFunctions() {
    load(pGenFramebuffers, "glGenFramebuffers");
    load(pDeleteFramebuffers, "glDeleteFramebuffers");
    load(pBindFramebuffer, "glBindFramebuffer");
    load(pFramebufferTexture2D, "glFramebufferTexture2D");
    load(pGenRenderbuffers, "glGenRenderbuffers");
    load(pDeleteRenderbuffers, "glDeleteRenderbuffers");
    load(pBindRenderbuffer, "glBindRenderbuffer");
    load(pRenderbufferStorage, "glRenderbufferStorage");
    load(pFramebufferRenderbuffer, "glFramebufferRenderbuffer");
    load(pCheckFramebufferStatus, "glCheckFramebufferStatus");
    return pGenFramebuffers && pDeleteFramebuffers && pBindFramebuffer && pFramebufferTexture2D &&
           pGenRenderbuffers && pDeleteRenderbuffers && pBindRenderbuffer && pRenderbufferStorage &&
           pFramebufferRenderbuffer && pCheckFramebufferStatus;
}

bool alive(WindowRec* w) {
    auto& ws = state().windows;
    return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}

// Makes sure the surface exists at the window's current size.
bool ensureSurface(WindowRec* w) {
    if (!w->glSurface || !state().glContext || !pGenFramebuffers) return false;
    int width = std::max(1, w->rect.width());
    int height = std::max(1, w->rect.height());
    if (w->fbo && w->surfaceWidth == width && w->surfaceHeight == height) return true;
    releaseSurface(w);
    GLint prevTex = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
    glGenTextures(1, &w->colourTex);
    glBindTexture(GL_TEXTURE_2D, w->colourTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTex));
    pGenRenderbuffers(1, &w->depthRb);
    pBindRenderbuffer(GL_RENDERBUFFER, w->depthRb);
    pRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    pGenFramebuffers(1, &w->fbo);
    pBindFramebuffer(GL_FRAMEBUFFER, w->fbo);
    pFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, w->colourTex, 0);
    pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, w->depthRb);
    bool ok = pCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        std::fprintf(stderr, "Tovrel: the view's framebuffer is incomplete\n");
        pBindFramebuffer(GL_FRAMEBUFFER, 0);
        releaseSurface(w);
        return false;
    }
    w->surfaceWidth = width;
    w->surfaceHeight = height;
    w->presented = false;
    return true;
}

WindowRec* childAt(WindowRec* parent, int x, int y, int* localX, int* localY) {
    // Later children are drawn on top, so they are hit first. Floating windows
    // are not in their owner's client area.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        WindowRec* c = *it;
        // The view in a window of its own is not in the main window at all.
        if (!c->visible || c->offscreen || !(c->style & WS_CHILD) || c == state().aux) continue;
        if (x >= c->rect.left && x < c->rect.right && y >= c->rect.top && y < c->rect.bottom)
            return childAt(c, x - c->rect.left, y - c->rect.top, localX, localY);
    }
    *localX = x;
    *localY = y;
    return parent;
}

int clientTop(const WindowRec* w) {
    return (w->style & WS_CAPTION) == WS_CAPTION && !(w->style & WS_CHILD) ? captionHeight() : 0;
}

// The main-window client position of a window's client area. A floating
// window is placed in the main window's client area whoever owns it.
void mainOrigin(WindowRec* w, int* x, int* y) {
    *x = 0;
    *y = 0;
    PlatformState& s = state();
    if (w && (w == s.detached || w == s.aux)) return;
    for (WindowRec* p = w; p && p != s.main; p = p->parent) {
        *x += p->rect.left;
        *y += p->rect.top + clientTop(p);
        if (!(p->style & WS_CHILD)) break;
    }
}

WPARAM mouseKeyFlags() {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mod = SDL_GetModState();
    WPARAM f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) f |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) f |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) f |= MK_SHIFT;
    if (mod & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

// Queues a mouse message for a window; a button press captures the mouse
// for it until every button is up again.
void queueMouse(WindowRec* target, unsigned message, int lx, int ly, WPARAM extra) {
    PlatformState& s = state();
    WPARAM flags = mouseKeyFlags() | extra;
    s.queue.push_back(
        Msg{target, message, flags, makeLParam(static_cast<unsigned>(lx), static_cast<unsigned>(ly))});
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    if (down) s.mouseCapture = target;
    if (up &&
        (SDL_GetMouseState(nullptr, nullptr) & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) == 0)
        s.mouseCapture = nullptr;
}

void postMouse(unsigned message, int windowX, int windowY, WPARAM extra) {
    PlatformState& s = state();
    int x = windowX, y = windowY - s.menuHeight;
    WindowRec* target = nullptr;
    int lx = 0, ly = 0;
    // A drag that began in the view's own window belongs to it.
    if (s.mouseCapture && s.mouseCapture == s.aux) return;
    if (s.detached && alive(s.detached)) {
        // Alone over the whole window: no menu bar above it.
        target = s.detached;
        lx = windowX;
        ly = windowY;
    } else if (s.mouseCapture && alive(s.mouseCapture)) {
        target = s.mouseCapture;
        int ox, oy;
        mainOrigin(target, &ox, &oy);
        lx = x - ox;
        ly = y - oy;
    } else {
        target = childAt(s.main, x, y, &lx, &ly);
    }
    queueMouse(target, message, lx, ly, extra);
}

// Mouse over the view's own window: to the view, in its client coordinates
// (scaled, should a window manager have given the window another size).
void postAuxMouse(unsigned message, int windowX, int windowY, WPARAM extra) {
    PlatformState& s = state();
    if (!s.aux || !alive(s.aux) || !s.auxSdlWindow) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.auxSdlWindow, &ww, &wh);
    const int vw = s.aux->rect.width(), vh = s.aux->rect.height();
    const int lx = ww > 0 && vw > 0 ? static_cast<int>(static_cast<long long>(windowX) * vw / ww) : windowX;
    const int ly = wh > 0 && vh > 0 ? static_cast<int>(static_cast<long long>(windowY) * vh / wh) : windowY;
    queueMouse(s.aux, message, lx, ly, extra);
}

// Whether an event happened in the view's own window.
bool fromAuxWindow(const SDL_Event& e) {
    PlatformState& s = state();
    if (!s.auxSdlWindow) return false;
    const Uint32 id = SDL_GetWindowID(s.auxSdlWindow);
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID == id;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID == id;
    case SDL_TEXTINPUT:
        return e.text.windowID == id;
    case SDL_MOUSEMOTION:
        return e.motion.windowID == id;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID == id;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID == id;
    default:
        return false;
    }
}

void postClientSize(WPARAM kind) {
    PlatformState& s = state();
    int w = 0, h = 0;
    if (kind != SIZE_MINIMIZED) mainClientSize(&w, &h);
    s.main->rect = Rect{0, 0, w, h};
    s.queue.push_back(
        Msg{s.main, WM_SIZE, kind, makeLParam(static_cast<unsigned>(w), static_cast<unsigned>(h))});
}

void applySwapInterval() {
    PlatformState& s = state();
    if (!s.glContext) return;
    if (!s.vsync) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    // Adaptive sync lets a late frame go out at once instead of waiting a
    // whole period; not every driver has it.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

// The display's refresh period in performance-counter ticks (60 Hz when the
// display does not say).
Uint64 refreshPeriod() {
    PlatformState& s = state();
    int rate = 0;
    SDL_DisplayMode mode;
    int display = s.sdlWindow ? SDL_GetWindowDisplayIndex(s.sdlWindow) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) rate = mode.refresh_rate;
    if (rate < 20 || rate > 500) rate = 60;
    return SDL_GetPerformanceFrequency() / static_cast<Uint64>(rate);
}

// A plain 2D pass over the current drawable's own framebuffer, dw x dh
// pixels with (0, 0) at the top left, cleared to a colour. The program's own
// GL state (lights, culling, client arrays, matrices) comes through
// untouched: beginScreenPass saves everything it changes and endScreenPass
// puts it back.
void beginScreenPass(int dw, int dh, float red, float green, float blue) {
    if (pBindFramebuffer) pBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // Matrices are no attribute: the texture matrix a scene pass may have
    // left would shift and tile the surfaces.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, dw, dh, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
}

void endScreenPass() {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

// A window's surface drawn over a rectangle of the screen pass.
void drawSurface(const WindowRec* w, float x1, float y1, float x2, float y2) {
    glBindTexture(GL_TEXTURE_2D, w->colourTex);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x2, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x2, y2);
    glTexCoord2f(0, 0);
    glVertex2f(x1, y2);
    glEnd();
}

// Whether a rectangle of the screen lies inside one display's usable area.
bool onADisplay(int x, int y, int width, int height) {
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) != 0) continue;
        if (x >= r.x && y >= r.y && x + width <= r.x + r.w && y + height <= r.y + r.h) return true;
    }
    return false;
}

// Where the view's own window goes: where it was last closed, else beside
// the main window (right of it, else left of it), else against the right
// edge of the main window's screen, where it leaves the panels at the main
// window's left in sight.
void placeAuxWindow(int width, int height, int* x, int* y) {
    PlatformState& s = state();
    if (s.auxPlaced && onADisplay(s.auxX, s.auxY, width, height)) {
        *x = s.auxX;
        *y = s.auxY;
        return;
    }
    int mx = 0, my = 0, mw = 0, mh = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(s.sdlWindow, &mx, &my);
    SDL_GetWindowSize(s.sdlWindow, &mw, &mh);
    if (SDL_GetWindowBordersSize(s.sdlWindow, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    *y = my;
    *x = mx + mw + right + left;
    if (onADisplay(*x, *y, width, height)) return;
    *x = mx - left - right - width;
    if (onADisplay(*x, *y, width, height)) return;
    SDL_Rect r{0, 0, 1024, 768};
    const int display = SDL_GetWindowDisplayIndex(s.sdlWindow);
    SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r);
    *x = std::max(r.x + left, r.x + r.w - width - right);
    *y = std::max(r.y + top, std::min(my, r.y + r.h - height - bottom));
}

// A window of the window system's own for the view, with a GL context of its
// own that shares the main context's objects: every texture (the view's
// picture among them) serves both. One context moved between the two windows
// every frame made Mesa's software GL four times slower; two contexts, each
// staying on its window, cost a few milliseconds a frame.
bool openAuxWindow(WindowRec* w) {
    PlatformState& s = state();
    if (!s.sdlWindow || !s.glContext) return false;
    const int width = std::max(1, w->rect.width()), height = std::max(1, w->rect.height());
    int x = 0, y = 0;
    placeAuxWindow(width, height, &x, &y);
    // Made with the main window's GL attributes, so the contexts can share.
    SDL_Window* win =
        SDL_CreateWindow(w->title.c_str(), x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!win) {
        std::fprintf(stderr, "Tovrel: cannot open a window for the view: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!ctx) {
        std::fprintf(stderr, "Tovrel: cannot draw into the view's window: %s\n", SDL_GetError());
        SDL_GL_MakeCurrent(s.sdlWindow, s.glContext);
        SDL_DestroyWindow(win);
        return false;
    }
    s.auxContext = ctx;
    // Only the main window's swap waits for the display (the new context is
    // current on its window now).
    SDL_GL_SetSwapInterval(0);
    SDL_GL_MakeCurrent(s.sdlWindow, s.glContext);
    applySwapInterval();
    if (s.icon) SDL_SetWindowIcon(win, s.icon);
    // The keyboard stays with the main window, where Aux was pressed: a
    // window manager that hands it to the new window would leave the
    // panels' next click to a window that does not have it.
    SDL_SetWindowInputFocus(s.sdlWindow);
    s.aux = w;
    s.auxSdlWindow = win;
    s.auxPointerX = s.auxPointerY = -1;
    return true;
}

void closeAuxWindow() {
    PlatformState& s = state();
    if (s.auxSdlWindow) {
        // Opened again, it comes back where it was left (its frame's corner
        // where the window manager put it, not shifted by the frame).
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(s.auxSdlWindow, &s.auxX, &s.auxY);
        if (SDL_GetWindowBordersSize(s.auxSdlWindow, &top, &left, &bottom, &right) == 0) {
            s.auxX -= left;
            s.auxY -= top;
        }
        s.auxPlaced = true;
        if (SDL_GL_GetCurrentWindow() == s.auxSdlWindow && s.sdlWindow)
            SDL_GL_MakeCurrent(s.sdlWindow, s.glContext);
        if (s.auxContext) SDL_GL_DeleteContext(s.auxContext);
        s.auxContext = nullptr;
        SDL_DestroyWindow(s.auxSdlWindow);
    }
    if (s.mouseCapture && s.mouseCapture == s.aux) s.mouseCapture = nullptr;
    if (s.pressedIn == 2) s.pressedIn = 0;
    s.aux = nullptr;
    s.auxSdlWindow = nullptr;
    s.auxPointerX = s.auxPointerY = -1;
    updateCursor();
}

// Shows the view's surface in its own window, filling it, with the window's
// own context, and swaps that window without waiting for the display.
void presentAuxWindow() {
    PlatformState& s = state();
    if (!s.auxSdlWindow || !s.glContext) return;
    if (!alive(s.aux)) {
        closeAuxWindow();
        return;
    }
    // What the main context drew into the view's texture must be complete
    // before the other context reads it: with only a flush (or a fence the
    // other context waits for on the GPU), Mesa's software GL now and then
    // showed the frame before, which stayed there once the program came to
    // rest.
    glFinish();
    if (SDL_GL_MakeCurrent(s.auxSdlWindow, s.auxContext) != 0) {
        SDL_GL_MakeCurrent(s.sdlWindow, s.glContext);
        return;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(s.auxSdlWindow, &dw, &dh);
    // The view's colour texture is shared with this context; its
    // framebuffer object is not, so the picture is drawn, not copied.
    beginScreenPass(dw, dh, 0.0f, 0.0f, 0.0f);
    if (s.aux->colourTex && s.aux->presented)
        drawSurface(s.aux, 0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh));
    endScreenPass();
    if (s.captureAux) {
        s.captureAux = false;
        s.capturedAux.assign(static_cast<size_t>(dw) * dh * 3, 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, dw, dh, GL_RGB, GL_UNSIGNED_BYTE, s.capturedAux.data());
        glPopClientAttrib();
        s.capturedAuxWidth = dw;
        s.capturedAuxHeight = dh;
    }
    SDL_GL_SwapWindow(s.auxSdlWindow);
    SDL_GL_MakeCurrent(s.sdlWindow, s.glContext);
}
} // namespace

void swapMainWindow() {
    PlatformState& s = state();
    if (!s.sdlWindow) return;
    SDL_GL_SwapWindow(s.sdlWindow);
    // The view's own window right after the main one's swap (which is the
    // one that waits for the display).
    presentAuxWindow();
    Uint64 now = SDL_GetPerformanceCounter();
    if (s.vsync && s.lastSwap) {
        // A driver that cannot wait for the display (software GL, virtual
        // displays) returns at once; sleeping out the rest of the period keeps
        // the frames even and the machine quiet all the same.
        Uint64 period = refreshPeriod();
        Uint64 spent = now - s.lastSwap;
        if (spent < period) {
            Uint64 ms = (period - spent) * 1000 / SDL_GetPerformanceFrequency();
            if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
            now = SDL_GetPerformanceCounter();
        }
    }
    s.lastSwap = now;
}

void setVsync(bool on) {
    state().vsync = on;
    applySwapInterval();
}

bool vsyncEnabled() {
    return state().vsync;
}

void setWindowIcon(WindowHandle window, int width, int height, int channels, const uint8_t* pixels) {
    PlatformState& s = state();
    if (window != s.main || !s.sdlWindow || !pixels || width <= 0 || height <= 0 || width > 1024 ||
        height > 1024 || (channels != 3 && channels != 4))
        return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    auto* dst = static_cast<uint8_t*>(icon->pixels);
    for (int y = 0; y < height; ++y) {
        // The surface's first row is the picture's top row.
        const uint8_t* src = pixels + static_cast<size_t>(height - 1 - y) * width * channels;
        uint8_t* row = dst + static_cast<size_t>(y) * icon->pitch;
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = src[x * channels + 0];
            row[x * 4 + 1] = src[x * channels + 1];
            row[x * 4 + 2] = src[x * channels + 2];
            row[x * 4 + 3] = channels == 4 ? src[x * channels + 3] : 255;
        }
    }
    SDL_SetWindowIcon(s.sdlWindow, icon);
    // Kept for the view's own window.
    if (s.icon) SDL_FreeSurface(s.icon);
    s.icon = icon;
    if (s.auxSdlWindow) SDL_SetWindowIcon(s.auxSdlWindow, icon);
}

int captionHeight() {
    PlatformState& s = state();
    return s.menuHeight > 0 ? s.menuHeight : 19;
}

WindowRec* floatingAncestor(WindowRec* w) {
    for (WindowRec* p = w; p && p != state().main; p = p->parent)
        if (!(p->style & WS_CHILD)) return p->parent ? p : nullptr;
    return nullptr;
}

void updateCursor() {
    PlatformState& s = state();
    if (!s.videoReady || !s.main) return;
    bool hide = false;
    if ((s.pointerX >= 0 && s.pointerY >= 0) || (s.auxPointerX >= 0 && s.auxPointerY >= 0)) {
        WindowRec* over = nullptr;
        int lx = 0, ly = 0;
        if (s.auxPointerX >= 0 && s.auxPointerY >= 0 && alive(s.aux))
            over = s.aux;
        else if (s.detached && alive(s.detached))
            over = s.detached;
        else if (s.pointerY >= s.menuHeight)
            over = childAt(s.main, s.pointerX, s.pointerY - s.menuHeight, &lx, &ly);
        for (WindowRec* p = over; p; p = p->parent)
            hide = hide || p->cursorHidden;
    }
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

namespace {
// The size of the main window's drawing area as the window system has it.
// Full screen, SDL reports the screen's size even when a window manager kept
// the window smaller (twm, no window manager at all): the window system is
// asked then.
void drawableSize(int* w, int* h) {
    PlatformState& s = state();
    *w = *h = 0;
    if (!s.sdlWindow) return;
    SDL_GL_GetDrawableSize(s.sdlWindow, w, h);
    if (s.detachedMode == 1) windowSystemSize(s.sdlWindow, w, h);
}
} // namespace

void mainClientSize(int* width, int* height) {
    PlatformState& s = state();
    int w = 0, h = 0;
    drawableSize(&w, &h);
    if (!s.detached) h -= s.menuHeight;
    *width = std::max(0, w);
    *height = std::max(0, h);
}

int initVideo() {
    PlatformState& s = state();
    if (s.videoReady) return 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // Closing the window is a request the program may answer with a question;
    // only a termination request is a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A display that is named but does not answer at once (a session still
    // starting, a busy machine) is asked again for a few seconds.
    const char* display = SDL_getenv("DISPLAY");
    for (int tries = 1; SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0; ++tries) {
        if (!display || !*display || tries >= 20) {
            std::fprintf(stderr, "Tovrel: cannot open a display: %s\n", SDL_GetError());
            return -1;
        }
        SDL_Delay(150);
    }
    // SDL falls back to its invisible offscreen driver when there is no
    // display. A desktop window nobody can see would run forever, so that
    // driver is only accepted when it was asked for (tests, batch runs).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(wanted && SDL_strcasecmp(wanted, driver) == 0)) {
        std::fprintf(stderr, "Tovrel: no display found (set DISPLAY, or run under xvfb-run)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
        return -1;
    }
    s.videoReady = true;
    return 0;
}

void shutdownVideo() {
    PlatformState& s = state();
    uiShutdown();
    closeAuxWindow();
    if (s.icon) SDL_FreeSurface(s.icon);
    s.icon = nullptr;
    if (s.glContext) SDL_GL_DeleteContext(s.glContext);
    if (s.sdlWindow) SDL_DestroyWindow(s.sdlWindow);
    s.glContext = nullptr;
    s.sdlWindow = nullptr;
    // Only the video's own subsystems: sound may still be playing.
    if (s.videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    if (s.videoReady && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    s.videoReady = false;
}

void releasePlatformState() {
    if (!gState) return;
    // Top-level windows first; each takes its children with it.
    while (!gState->windows.empty()) {
        WindowRec* w = gState->windows.front();
        while (w->parent && alive(w->parent))
            w = w->parent;
        destroyWindow(w);
    }
    shutdownVideo();
    delete gState;
    gState = nullptr;
}

WindowHandle createMainWindow(const char* className, const char* title, int width, int height, WndProc proc,
                              const MenuTemplate* menu) {
    PlatformState& s = state();
    if (!s.videoReady && initVideo() != 0) return nullptr;
    if (s.main) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    s.sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!s.sdlWindow) {
        std::fprintf(stderr, "Tovrel: cannot create the main window: %s\n", SDL_GetError());
        return nullptr;
    }
    // The panels are laid out for 800 x 600: smaller, the play controls'
    // right end (Fit All, Go, Fullscreen, Aux) would be cut off.
    SDL_SetWindowMinimumSize(s.sdlWindow, std::min(width, 800), std::min(height, 600));
    s.glContext = SDL_GL_CreateContext(s.sdlWindow);
    if (!s.glContext || SDL_GL_MakeCurrent(s.sdlWindow, s.glContext) != 0) {
        std::fprintf(stderr, "Tovrel: cannot create an OpenGL context: %s\n", SDL_GetError());
        if (s.glContext) SDL_GL_DeleteContext(s.glContext);
        SDL_DestroyWindow(s.sdlWindow);
        s.glContext = nullptr;
        s.sdlWindow = nullptr;
        return nullptr;
    }
    applySwapInterval();
    if (!loadFramebufferFunctions())
        std::fprintf(stderr, "Tovrel: this OpenGL has no framebuffer objects; the 3D view stays empty\n");

    auto* w = new WindowRec();
    w->className = className ? className : "";
    w->title = title ? title : "";
    w->proc = proc;
    w->menu = menu;
    s.main = w;
    s.windows.push_back(w);
    s.uiReady = uiInit();
    s.menuHeight = menu && s.uiReady ? uiMenuBarHeight() : 0;
    int cw = 0, ch = 0;
    mainClientSize(&cw, &ch);
    w->rect = Rect{0, 0, cw, ch};
    SDL_StartTextInput();
    sendMessage(w, WM_CREATE, 0, 0);
    return w;
}

WindowHandle createChildWindow(WindowHandle parent, const char* className, WndProc proc, int x, int y,
                               int width, int height, bool glSurface) {
    return createWindow(parent, className, "", WS_CHILD | WS_VISIBLE, proc, x, y, width, height, glSurface);
}

WindowHandle createWindow(WindowHandle parent, const char* className, const char* title, unsigned style,
                          WndProc proc, int x, int y, int width, int height, bool glSurface) {
    PlatformState& s = state();
    // Without a parent the window stands alone: it takes messages but is never
    // shown (dialogs made before or without a main window, tests).
    if (parent && !alive(parent)) return nullptr;
    auto* w = new WindowRec();
    w->className = className ? className : "";
    w->title = title ? title : "";
    w->style = style;
    w->visible = (style & WS_VISIBLE) != 0;
    w->proc = proc;
    w->parent = parent;
    w->rect = Rect{x, y, x + width, y + height};
    w->glSurface = glSurface;
    if (parent) parent->children.push_back(w);
    s.windows.push_back(w);
    sendMessage(w, WM_CREATE, 0, 0);
    return w;
}

unsigned getWindowStyle(WindowHandle window) {
    return alive(window) ? window->style : 0;
}

const char* getWindowTitle(WindowHandle window) {
    return alive(window) ? window->title.c_str() : "";
}

void setCloseOnEscape(WindowHandle window, bool on) {
    if (alive(window)) window->closeOnEscape = on;
}

int pressCloseBox(WindowHandle window) {
    if (!alive(window) || (window->style & WS_CHILD) || !(window->style & WS_SYSMENU)) return -1;
    postMessage(window, WM_CLOSE, 0, 0);
    return 0;
}

WindowHandle createOffscreenSurface(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    WindowRec* w = createWindow(nullptr, "#offscreen", "", 0, nullptr, 0, 0, width, height, true);
    if (w) w->offscreen = true;
    return w;
}

void setWindowDetached(WindowHandle window, int mode) {
    PlatformState& s = state();
    if (mode != 0 && !alive(window)) return;
    if (s.aux && !(mode == 2 && s.aux == window)) closeAuxWindow();
    if (mode == 2 && s.aux == window) return;
    if (mode == 2 && s.detachedMode != 2) {
        // Out of full screen first, then into a window of its own.
        if (s.detachedMode == 1) setWindowDetached(nullptr, 0);
        if (openAuxWindow(window)) {
            if (s.main) postClientSize(SIZE_RESTORED);
            return;
        }
        // Without a second window the view is shown alone in the main one.
    }
    if (s.sdlWindow && s.detachedMode == 1 && mode != 1) SDL_SetWindowFullscreen(s.sdlWindow, 0);
    // Back to the size the window had before it was detached.
    if (s.sdlWindow && s.detachedMode != 0 && mode == 0 && s.savedWidth > 0)
        SDL_SetWindowSize(s.sdlWindow, s.savedWidth, s.savedHeight);
    if (mode == 0) {
        s.detached = nullptr;
        s.detachedMode = 0;
    } else {
        if (s.sdlWindow && s.detachedMode == 0) SDL_GetWindowSize(s.sdlWindow, &s.savedWidth, &s.savedHeight);
        s.detached = window;
        s.detachedMode = mode;
        if (s.sdlWindow && mode == 1) SDL_SetWindowFullscreen(s.sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (s.sdlWindow && mode == 2)
            SDL_SetWindowSize(s.sdlWindow, window->rect.width(), window->rect.height());
    }
    if (s.main) postClientSize(SIZE_RESTORED);
}

WindowHandle detachedWindow() {
    return state().detached;
}

WindowHandle auxWindow() {
    return state().aux;
}

void screenSize(int* width, int* height) {
    PlatformState& s = state();
    int w = 1024, h = 768;
    SDL_DisplayMode mode;
    int display = s.sdlWindow ? SDL_GetWindowDisplayIndex(s.sdlWindow) : 0;
    if (s.videoReady && SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void setCursorHidden(WindowHandle window, bool hidden) {
    if (!alive(window)) return;
    window->cursorHidden = hidden;
    updateCursor();
}

bool cursorShown() {
    return !state().videoReady || SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void captureNextPass() {
    state().captureNext = true;
    state().captureAux = state().aux != nullptr;
}

int capturedPass(std::vector<uint8_t>* rgb, int* width, int* height) {
    PlatformState& s = state();
    if (s.captured.empty() || !rgb) return -1;
    *rgb = s.captured;
    if (width) *width = s.capturedWidth;
    if (height) *height = s.capturedHeight;
    return 0;
}

int capturedAuxPass(std::vector<uint8_t>* rgb, int* width, int* height) {
    PlatformState& s = state();
    if (s.capturedAux.empty() || !rgb) return -1;
    *rgb = s.capturedAux;
    if (width) *width = s.capturedAuxWidth;
    if (height) *height = s.capturedAuxHeight;
    return 0;
}

void releaseSurface(WindowRec* w) {
    if (!state().glContext || !pDeleteFramebuffers) return;
    if (w->fbo) pDeleteFramebuffers(1, &w->fbo);
    if (w->depthRb) pDeleteRenderbuffers(1, &w->depthRb);
    if (w->colourTex) glDeleteTextures(1, &w->colourTex);
    w->fbo = w->depthRb = w->colourTex = 0;
    w->surfaceWidth = w->surfaceHeight = 0;
}

void destroyWindow(WindowHandle window) {
    PlatformState& s = state();
    if (!alive(window)) return;
    while (!window->children.empty())
        destroyWindow(window->children.back());
    sendMessage(window, WM_DESTROY, 0, 0);
    if (window->dialog) windowDestroyed(window->dialog);
    if (window->parent) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    releaseSurface(window);
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), window), s.windows.end());
    // Messages still queued for it go nowhere.
    for (auto& m : s.queue)
        if (m.window == window) m.window = nullptr;
    if (s.mouseCapture == window) s.mouseCapture = nullptr;
    if (s.aux == window) closeAuxWindow();
    if (s.detached == window) setWindowDetached(nullptr, 0);
    if (window == s.main) s.main = nullptr;
    delete window;
}

bool isWindow(WindowHandle window) {
    return alive(window);
}
WindowHandle mainWindow() {
    return state().main;
}

void moveWindow(WindowHandle window, int x, int y, int width, int height) {
    if (!alive(window) || window == state().main) return;
    Rect old = window->rect;
    window->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (old.width() != window->rect.width() || old.height() != window->rect.height())
        sendMessage(window, WM_SIZE, SIZE_RESTORED,
                    makeLParam(static_cast<unsigned>(window->rect.width()),
                               static_cast<unsigned>(window->rect.height())));
    if (old.left != x || old.top != y)
        sendMessage(window, WM_MOVE, 0, makeLParam(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

void showWindow(WindowHandle window, bool shown) {
    if (alive(window)) window->visible = shown;
}
bool isWindowVisible(WindowHandle window) {
    return alive(window) && window->visible;
}

void getClientRect(WindowHandle window, Rect* rect) {
    if (!rect) return;
    *rect = Rect{};
    if (!alive(window)) return;
    rect->right = window->rect.width();
    rect->bottom = std::max(0, window->rect.height() - clientTop(window));
}

void getWindowRect(WindowHandle window, Rect* rect) {
    if (!rect) return;
    *rect = Rect{};
    if (!alive(window)) return;
    int x, y;
    mainOrigin(window, &x, &y);
    y -= clientTop(window);
    *rect = Rect{x, y, x + window->rect.width(), y + window->rect.height()};
}

void setWindowUserData(WindowHandle window, void* data) {
    if (alive(window)) window->userData = data;
}
void* getWindowUserData(WindowHandle window) {
    return alive(window) ? window->userData : nullptr;
}

void setWindowTitle(WindowHandle window, const char* title) {
    if (!alive(window)) return;
    window->title = title ? title : "";
    if (window == state().main && state().sdlWindow)
        SDL_SetWindowTitle(state().sdlWindow, window->title.c_str());
    if (window == state().aux && state().auxSdlWindow)
        SDL_SetWindowTitle(state().auxSdlWindow, window->title.c_str());
}

void minimizeWindow(WindowHandle window) {
    if (window == state().main && state().sdlWindow) SDL_MinimizeWindow(state().sdlWindow);
}
void restoreWindow(WindowHandle window) {
    if (window == state().main && state().sdlWindow) SDL_RestoreWindow(state().sdlWindow);
}

void postMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    state().queue.push_back(Msg{window, message, wParam, lParam});
}

void postQuitMessage(int exitCode) {
    state().queue.push_back(Msg{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

bool peekMessage(Msg* msg) {
    auto& q = state().queue;
    while (!q.empty()) {
        Msg m = q.front();
        q.pop_front();
        // A message for a window that was destroyed after it was posted is dropped.
        if (m.message != WM_QUIT && !alive(m.window)) continue;
        if (msg) *msg = m;
        return true;
    }
    return false;
}

bool quitRequested() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

int dispatchPendingMessages() {
    int n = 0;
    Msg m;
    std::deque<Msg> quits;
    while (peekMessage(&m)) {
        if (m.message == WM_QUIT) {
            quits.push_back(m);
            continue;
        }
        dispatchMessage(m);
        ++n;
    }
    for (const Msg& q : quits)
        state().queue.push_back(q);
    return n;
}

LRESULT dispatchMessage(const Msg& msg) {
    if (msg.message == WM_QUIT) return 0;
    return sendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

LRESULT sendMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!alive(window)) return 0;
    if (window->proc) return window->proc(window, message, wParam, lParam);
    return defWindowProc(window, message, wParam, lParam);
}

LRESULT defWindowProc(WindowHandle window, unsigned message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) destroyWindow(window);
    return 0;
}

void waitForEvent() {
    if (state().videoReady) SDL_WaitEvent(nullptr);
}

bool windowAtRest() {
    PlatformState& s = state();
    // The UI settles within a few frames of the last input (hover, focus,
    // a closed popup); the frames after it are drawn.
    constexpr int kSettleFrames = 4;
    if (!s.videoReady || !s.main) return false;
    return s.framesSinceInput >= kSettleFrames && s.queue.empty() && s.heldKeys.empty() &&
           s.modalStack.empty() && !s.captureNext && !s.mouseCapture && uiAtRest();
}

bool restUntilEvent(int timeoutMs) {
    if (!state().videoReady) return true;
    return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

namespace {
// Tab, alone or with Shift, while the view lets Tab go into the panels.
bool isViewTab(const SDL_Event& e) {
    const PlatformState& s = state();
    return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_TAB &&
           !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) && tabLeavesView() && s.modalDepth == 0 &&
           !s.menuOpen && s.menuToOpen < 0 && !s.detached;
}

// Ctrl+Tab, alone or with Shift: the program's own way from the view into
// the panels, performing or not. Tab alone may be the performance's key;
// this chord never is, so neither the script nor the take gets its Tab.
bool isPanelsChord(const SDL_Event& e) {
    const PlatformState& s = state();
    return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_TAB &&
           (e.key.keysym.mod & KMOD_CTRL) && !(e.key.keysym.mod & KMOD_ALT) && s.modalDepth == 0 &&
           !s.menuOpen && s.menuToOpen < 0;
}

bool isKeyboardEvent(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
}

// While a button is held, the mouse belongs to the window it went down in.
// SDL captures the mouse for the window that has the keyboard, which may be
// the other one (the view's window keeps the keyboard after it opened or was
// clicked): its events are taken back to the pressed window's coordinates.
// Says whether the event is then the view's window's.
bool keepToPressedWindow(SDL_Event& e) {
    PlatformState& s = state();
    bool aux = fromAuxWindow(e);
    const bool mouse =
        e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
    if (!mouse || !s.auxSdlWindow || !s.sdlWindow || s.pressedIn == 0 || aux == (s.pressedIn == 2))
        return aux;
    int ax = 0, ay = 0, mx = 0, my = 0;
    SDL_GetWindowPosition(s.auxSdlWindow, &ax, &ay);
    SDL_GetWindowPosition(s.sdlWindow, &mx, &my);
    // From the reporting window's coordinates to the pressed one's.
    const int dx = aux ? ax - mx : mx - ax, dy = aux ? ay - my : my - ay;
    const Uint32 id = SDL_GetWindowID(aux ? s.sdlWindow : s.auxSdlWindow);
    if (e.type == SDL_MOUSEMOTION) {
        e.motion.x += dx;
        e.motion.y += dy;
        e.motion.windowID = id;
    } else {
        e.button.x += dx;
        e.button.y += dy;
        e.button.windowID = id;
    }
    return !aux;
}

// An event of the view's own window. Keys reach the main window as keys over
// the docked view do (the UI's text fields never see them), the mouse goes
// to the view, and the close box asks the view to go back.
void pumpAuxEvent(const SDL_Event& e, bool modal) {
    PlatformState& s = state();
    std::vector<Msg> keyMsgs;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && s.aux) s.queue.push_back(Msg{s.aux, WM_CLOSE, 0, 0});
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.keys.reset();
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
            s.auxPointerX = s.auxPointerY = -1;
            updateCursor();
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        if (modal) break;
        s.keys.translate(e, s.main, keyMsgs);
        for (const Msg& m : keyMsgs)
            s.queue.push_back(m);
        break;
    case SDL_MOUSEMOTION:
        s.auxPointerX = e.motion.x;
        s.auxPointerY = e.motion.y;
        updateCursor();
        if (!modal) postAuxMouse(WM_MOUSEMOVE, e.motion.x, e.motion.y, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (modal) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        unsigned msg = 0;
        if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (msg) postAuxMouse(msg, e.button.x, e.button.y, 0);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (modal) break;
        postAuxMouse(WM_MOUSEWHEEL, std::max(0, s.auxPointerX), std::max(0, s.auxPointerY),
                     static_cast<WPARAM>(static_cast<uint16_t>(e.wheel.y * 120)) << 16);
        break;
    default:
        break;
    }
}
} // namespace

void pumpEvents() {
    PlatformState& s = state();
    if (!s.videoReady || !s.main) return;
    bool modal = s.modalDepth > 0;
    SDL_Event e;
    std::vector<Msg> keyMsgs;
    // The UI sees the keys of a frame together: once a key went down in this
    // frame, every release after it, and all keyboard input after that, waits
    // for the next frame, in order. A quick Ctrl+A (Ctrl down, A down, Ctrl
    // up, A up) still has Ctrl down when the UI sees the A.
    std::vector<SDL_Event> held;
    held.swap(s.heldKeys);
    bool keyWentDown = false, holding = s.keyboardWaits > 0;
    // After an Esc that leaves the panels, the keys are the view's at once,
    // though the panels let go of the keyboard only in the Esc's UI frame: a
    // performer's key right after Esc must not be lost.
    if (!panelsHaveKeyboard()) s.escapeLeavesPanels = false;
    auto panelsKeep = [&s] { return panelsHaveKeyboard() && !s.escapeLeavesPanels; };
    auto toUi = [&](const SDL_Event& ev) {
        const bool keyboard = ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP || ev.type == SDL_TEXTINPUT;
        if (ev.type == SDL_KEYUP && keyWentDown) holding = true;
        if (keyboard && holding) {
            s.heldKeys.push_back(ev);
            return;
        }
        if (ev.type == SDL_KEYDOWN) keyWentDown = true;
        // A control of the panels has the keyboard: the key is for it, in
        // the frame that also gets the characters typed before it.
        const bool forPanels =
            ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE ? panelsHaveKeyboard() : panelsKeep();
        if (ev.type == SDL_KEYDOWN && !modal && !(ev.key.keysym.mod & KMOD_ALT) && !s.menuOpen &&
            s.menuToOpen < 0 && forPanels) {
            const int vk = virtualKeyFor(ev.key.keysym.sym);
            if (vk != 0)
                s.panelKeys.push_back(PlatformState::PanelKey{vk, (ev.key.keysym.mod & KMOD_SHIFT) != 0,
                                                              (ev.key.keysym.mod & KMOD_CTRL) != 0});
        }
        // Tab in the view goes into the panels (when the view lets it), and
        // Ctrl+Tab always, in order with the keys typed after it.
        if (ev.type == SDL_KEYDOWN && (isViewTab(ev) || isPanelsChord(ev)) && !panelsHaveKeyboard()) {
            tabIntoPanels((ev.key.keysym.mod & KMOD_SHIFT) != 0);
            return;
        }
        // Tab is the panels' own there: Dear ImGui's tabbing would go through
        // the edit fields alone, and would drop a field's pending activation.
        // Ctrl+Tab is never the UI's (it would be Dear ImGui's window switch).
        if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && ev.key.keysym.sym == SDLK_TAB && !modal &&
            !s.menuOpen && (panelsHaveKeyboard() || isPanelsChord(ev)))
            return;
        // Escape and Enter count when the UI gets them, not when they arrive:
        // the characters typed before them may still be held for later
        // frames, and Enter must not answer a field that has not got them yet.
        if (ev.type == SDL_KEYDOWN && !ev.key.repeat) {
            if (ev.key.keysym.sym == SDLK_ESCAPE) s.escapePressed = true;
            if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) s.enterPressed = true;
        }
        uiProcessEvent(ev);
    };
    for (const SDL_Event& ev : held)
        toUi(ev);
    bool endOfFrame = false;
    if (!held.empty()) s.framesSinceInput = 0;
    while (!endOfFrame && SDL_PollEvent(&e)) {
        s.framesSinceInput = 0;
        // A click ends the frame's input: the next click comes in a frame of
        // its own, so the UI sees every click, and two of them as a double
        // click, however long a frame takes.
        if (e.type == SDL_MOUSEBUTTONUP) endOfFrame = true;
        if (e.type == SDL_TEXTINPUT && s.swallowText) {
            s.swallowText = false;
            continue;
        }
        if (e.type == SDL_KEYDOWN) s.swallowText = false;
        // The view's own window holds no UI: what happens there is the
        // view's and the performance's alone.
        const bool aux = keepToPressedWindow(e);
        if (e.type == SDL_MOUSEBUTTONDOWN && s.pressedIn == 0) s.pressedIn = aux ? 2 : 1;
        if (e.type == SDL_MOUSEBUTTONUP && (SDL_GetMouseState(nullptr, nullptr) &
                                            (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) == 0)
            s.pressedIn = 0;
        // Leaving the window a button went down in is the capture moving,
        // not the pointer.
        if (s.pressedIn != 0 && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE)
            continue;
        // Keys over it are the panels' while they have the keyboard, and
        // Ctrl+Tab there takes the keyboard to them: the main window gets
        // the window system's keyboard too, so the keys after it come there.
        if (aux && isKeyboardEvent(e) && (panelsKeep() || isPanelsChord(e))) {
            if (e.type == SDL_KEYDOWN && isPanelsChord(e)) SDL_SetWindowInputFocus(s.sdlWindow);
        } else if (aux) {
            pumpAuxEvent(e, modal);
            continue;
        }
        toUi(e);
        if (e.type == SDL_MOUSEMOTION) {
            s.pointerX = e.motion.x;
            s.pointerY = e.motion.y;
            updateCursor();
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            s.pointerX = e.button.x;
            s.pointerY = e.button.y;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
            s.pointerX = s.pointerY = -1;
        }
        switch (e.type) {
        case SDL_QUIT:
            // The session ends or a termination signal came: nobody is there
            // to answer a question (wParam kCloseWithoutAsking).
            s.queue.push_back(Msg{s.main, WM_CLOSE, kCloseWithoutAsking, 0});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                postClientSize(SIZE_RESTORED);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                postClientSize(SIZE_MINIMIZED);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                postClientSize(SIZE_MAXIMIZED);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                postClientSize(SIZE_RESTORED);
                break;
            case SDL_WINDOWEVENT_MOVED:
                s.queue.push_back(Msg{s.main, WM_MOVE, 0,
                                      makeLParam(static_cast<unsigned>(e.window.data1),
                                                 static_cast<unsigned>(e.window.data2))});
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // The window's close box: the user, who may be asked first.
                s.queue.push_back(Msg{s.main, WM_CLOSE, 0, 0});
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                s.keys.reset();
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            if (modal) break;
            // Alt and a letter that marks a menu of the menu bar opens it,
            // wherever the keyboard is (a field being typed into too).
            if (e.type == SDL_KEYDOWN && !e.key.repeat && (e.key.keysym.mod & KMOD_ALT) &&
                !(e.key.keysym.mod & KMOD_CTRL) && s.main->menu && !s.detached) {
                const SDL_Keycode k = e.key.keysym.sym;
                const auto& popups = s.main->menu->popups;
                for (size_t i = 0; i < popups.size(); ++i)
                    if (k >= 0 && k < 128 && mnemonicOf(popups[i].text) == static_cast<char>(k)) {
                        s.menuToOpen = static_cast<int>(i);
                        break;
                    }
                if (s.menuToOpen >= 0) {
                    s.swallowText = true;
                    break;
                }
            }
            // Tab that leaves the view is no key of the view's (above), and
            // Ctrl+Tab never is, even where no panel can take the keyboard.
            if (e.type != SDL_TEXTINPUT && (isViewTab(e) || isPanelsChord(e)) && !panelsHaveKeyboard() &&
                !s.keys.isDown(VK_TAB))
                break;
            if (uiWantsKeyboard() || panelsKeep() || s.menuOpen || s.menuToOpen >= 0) {
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat &&
                    !(e.key.keysym.mod & KMOD_ALT) && !s.menuOpen && s.menuToOpen < 0 && panelsKeep())
                    s.escapeLeavesPanels = true;
                // The panels (or an open menu) have the keyboard; neither the
                // performance nor the take gets these keys. A key the program saw go down is
                // still let go there, and Ctrl and a letter still reach the
                // program's own commands (Ctrl+G).
                const int vk = e.type == SDL_TEXTINPUT ? 0 : virtualKeyFor(e.key.keysym.sym);
                if (e.type == SDL_KEYUP && s.keys.isDown(vk)) {
                    keyMsgs.clear();
                    s.keys.translate(e, s.main, keyMsgs);
                    for (const Msg& m : keyMsgs)
                        s.queue.push_back(m);
                } else if (e.type == SDL_KEYDOWN && !e.key.repeat && (e.key.keysym.mod & KMOD_CTRL) &&
                           !(e.key.keysym.mod & KMOD_ALT) && e.key.keysym.sym >= SDLK_a &&
                           e.key.keysym.sym <= SDLK_z) {
                    s.queue.push_back(
                        Msg{s.main, WM_SHORTCUT, static_cast<WPARAM>(e.key.keysym.sym - SDLK_a + 1), 0});
                }
                break;
            }
            // Escape while a menu is open only closes the menu.
            if (s.menuOpen && e.type != SDL_TEXTINPUT && e.key.keysym.sym == SDLK_ESCAPE) break;
            // The release of a key the panels had (the Esc itself) is theirs.
            if (s.escapeLeavesPanels && e.type == SDL_KEYUP &&
                !s.keys.isDown(virtualKeyFor(e.key.keysym.sym)))
                break;
            keyMsgs.clear();
            s.keys.translate(e, s.main, keyMsgs);
            for (const Msg& m : keyMsgs)
                s.queue.push_back(m);
            break;
        case SDL_MOUSEMOTION:
            if (modal || (uiWantsMouse() && !s.mouseCapture)) break;
            postMouse(WM_MOUSEMOVE, e.motion.x, e.motion.y, 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (modal || (uiWantsMouse() && !s.mouseCapture)) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            unsigned msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (msg) postMouse(msg, e.button.x, e.button.y, 0);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (modal || uiWantsMouse()) break;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            postMouse(WM_MOUSEWHEEL, mx, my,
                      static_cast<WPARAM>(static_cast<uint16_t>(e.wheel.y * 120)) << 16);
            break;
        }
        default:
            break;
        }
    }
}

void beginPass() {
    PlatformState& s = state();
    pumpEvents();
    if (s.uiReady && s.main) {
        uiBuildFrame();
        s.uiFrameOpen = true;
    }
}

void endPass() {
    PlatformState& s = state();
    if (!s.sdlWindow) return;
    compositeSurfaces();
    if (s.uiFrameOpen) {
        uiRenderDrawData();
        s.uiFrameOpen = false;
    }
    if (s.captureNext) {
        s.captureNext = false;
        int w = 0, h = 0;
        drawableSize(&w, &h);
        s.captured.assign(static_cast<size_t>(w) * h * 3, 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, s.captured.data());
        glPopClientAttrib();
        s.capturedWidth = w;
        s.capturedHeight = h;
    }
    swapMainWindow();
    if (s.framesSinceInput < 1000000) ++s.framesSinceInput;
}

void compositeSurfaces() {
    PlatformState& s = state();
    if (!s.glContext) return;
    int dw = 0, dh = 0;
    drawableSize(&dw, &dh);
    // The desktop's window background.
    beginScreenPass(dw, dh, 0.94f, 0.94f, 0.94f);
    for (WindowRec* w : s.windows) {
        if (w == s.main || !w->glSurface || !w->colourTex || !w->presented || w->offscreen) continue;
        // The view in its own window is shown there, not here.
        if (w == s.aux) continue;
        // A detached window is shown alone, from the window's corner.
        if (s.detached && w != s.detached) continue;
        bool shown = true;
        for (WindowRec* p = w; p && p != s.main; p = p->parent)
            shown = shown && p->visible;
        if (!shown && w != s.detached) continue;
        int x, y;
        mainOrigin(w, &x, &y);
        if (!s.detached) y += s.menuHeight;
        float x1 = static_cast<float>(x), y1 = static_cast<float>(y);
        drawSurface(w, x1, y1, x1 + w->surfaceWidth, y1 + w->surfaceHeight);
    }
    endScreenPass();
}

int attachSurface(WindowHandle window) {
    PlatformState& s = state();
    if (!alive(window) || !s.glContext) return -1;
    if (SDL_GL_MakeCurrent(s.sdlWindow, s.glContext) != 0) return -1;
    return bindSurface(window);
}

int bindSurface(WindowHandle window) {
    PlatformState& s = state();
    if (!alive(window) || !s.glContext) return -1;
    if (window == s.main || !window->glSurface) {
        // The main window itself draws into the default framebuffer (shown
        // under the UI until the view exists).
        if (pBindFramebuffer) pBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 0;
    }
    if (!ensureSurface(window)) return -1;
    pBindFramebuffer(GL_FRAMEBUFFER, window->fbo);
    return 0;
}

int presentSurface(WindowHandle window) {
    PlatformState& s = state();
    if (!alive(window) || !s.glContext) return -1;
    glFlush();
    if (window->glSurface && window->fbo) window->presented = true;
    return 0;
}

int readSurfacePixels(WindowHandle window, std::vector<uint8_t>* rgb, int* width, int* height) {
    PlatformState& s = state();
    if (!alive(window) || !s.glContext || !rgb || !window->fbo) return -1;
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    pBindFramebuffer(GL_FRAMEBUFFER, window->fbo);
    int w = window->surfaceWidth, h = window->surfaceHeight;
    rgb->assign(static_cast<size_t>(w) * h * 3, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
    glPopClientAttrib();
    pBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    if (width) *width = w;
    if (height) *height = h;
    return 0;
}

int readSurfaceFrame(WindowHandle window, bool bgr, int rowAlignment, std::vector<uint8_t>* frame, int* width,
                     int* height) {
    PlatformState& s = state();
    if (!alive(window) || !s.glContext || !frame || !window->fbo || (rowAlignment != 1 && rowAlignment != 4))
        return -1;
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    pBindFramebuffer(GL_FRAMEBUFFER, window->fbo);
    int w = window->surfaceWidth, h = window->surfaceHeight;
    size_t pitch = (static_cast<size_t>(w) * 3 + static_cast<size_t>(rowAlignment) - 1) /
                   static_cast<size_t>(rowAlignment) * static_cast<size_t>(rowAlignment);
    frame->assign(pitch * static_cast<size_t>(h), 0);
    // GL reads bottom row first, which is the frame's order.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, rowAlignment);
    glReadPixels(0, 0, w, h, bgr ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, frame->data());
    glPopClientAttrib();
    pBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    if (width) *width = w;
    if (height) *height = h;
    return 0;
}

} // namespace platform
