/*
 * Routes window messages to a Panel's virtual handlers. show makes the window on its first call
 * and passes the panel through gCreating, so WM_CREATE can store it as the window's user data.
 * Each later message finds the panel there, and goes to the default procedure when none is stored.
 * The destructor clears the user data before destroying the window, so messages sent during
 * destruction reach no handler of the object being torn down. The window style comes from kind.
 */
#include "panels/Panel.h"

#include "platform/Window.h"

using namespace platform;

namespace {
// The panel being created: its window procedure receives WM_CREATE before
// createChildWindow returns, and keeps the panel from there.
Panel* gCreating = nullptr;

Panel* panelOf(WindowHandle window) {
    return static_cast<Panel*>(getWindowUserData(window));
}
} // namespace

LRESULT panelWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE arrives inside createWindow while gCreating is set; messages before it find no
    // user data and go to defWindowProc.
    if (message == WM_CREATE) {
        setWindowUserData(window, gCreating);
        return 0;
    }
    Panel* p = panelOf(window);
    if (!p) return defWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        // A nonzero onClose takes over the close; zero lets the default procedure go on with the
        // close.
        if (p->onClose()) return 0;
        return defWindowProc(window, message, wParam, lParam);
    case WM_KEYUP:
        p->onKeyUp(static_cast<int>(wParam), lParam);
        return 0;
    case WM_KEYDOWN:
        p->onKeyDown(static_cast<int>(wParam), lParam);
        return 0;
    case WM_CHAR:
        p->onChar(static_cast<int>(wParam), lParam);
        return 0;
    case WM_MOUSEMOVE:
        p->onMouseMove(xFromLParam(lParam), yFromLParam(lParam), static_cast<unsigned>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The button is passed as a letter: 'L', 'R' or 'M'.
        char b = message == WM_LBUTTONDOWN ? 'L' : message == WM_RBUTTONDOWN ? 'R' : 'M';
        p->onButtonDown(b, static_cast<int>(loWord(static_cast<uintptr_t>(lParam))),
                        static_cast<int>(hiWord(static_cast<uintptr_t>(lParam))),
                        static_cast<unsigned>(wParam));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        char b = message == WM_LBUTTONUP ? 'L' : message == WM_RBUTTONUP ? 'R' : 'M';
        p->onButtonUp(b, static_cast<int>(loWord(static_cast<uintptr_t>(lParam))),
                      static_cast<int>(hiWord(static_cast<uintptr_t>(lParam))),
                      static_cast<unsigned>(wParam));
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The delta is the signed high word of wParam, so 0xFF88 becomes -120; the low word holds
        // the key flags.
        p->onMouseWheel(static_cast<int16_t>(hiWord(wParam)), xFromLParam(lParam), yFromLParam(lParam),
                        static_cast<unsigned>(loWord(wParam)));
        return 0;
    case WM_SIZE:
        // This is the reverse of onClose: a nonzero onSize asks for default handling.
        if (p->onSize(static_cast<int>(loWord(static_cast<uintptr_t>(lParam))),
                      static_cast<int>(hiWord(static_cast<uintptr_t>(lParam))), static_cast<int>(wParam)))
            return defWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_PAINT:
        p->onPaint();
        return 0;
    case WM_DESTROY:
        // The base onDestroy nulls window, so the next show makes a new window.
        p->onDestroy();
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

Panel::~Panel() {
    if (window && isWindow(window)) {
        // The user data is cleared first, so messages sent while the window is destroyed no longer
        // reach this panel.
        setWindowUserData(window, nullptr);
        destroyWindow(window);
    }
    window = nullptr;
}

void Panel::init(void* inst, WindowHandle parentWindow, int panelKind) {
    instance = inst;
    parent = parentWindow;
    kind = panelKind;
}

void Panel::move(int x, int y, int width, int height) {
    if (window) moveWindow(window, x, y, width, height);
    // onSize is called even without a window, with size type 0.
    onSize(width, height, 0);
}

unsigned Panel::styleOfKind(int panelKind) {
    switch (panelKind) {
    case 1:
        return WS_POPUP | WS_VISIBLE;
    case 2:
        return WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    default:
        return WS_CHILD | WS_VISIBLE;
    }
}

void Panel::show() {
    if (window) {
        showWindow(window, true);
    } else {
        PanelCreateParams params;
        // The style is filled in before adjustCreate so that an override can change it along with
        // the rest.
        params.style = styleOfKind(kind);
        adjustCreate(&params);
        // gCreating is set only around createWindow and reset right after it.
        gCreating = this;
        window = createWindow(parent, params.className, params.title, params.style, panelWindowProc, params.x,
                              params.y, params.width, params.height, params.glSurface);
        gCreating = nullptr;
        // createContents runs only when the window was made, but refresh below runs in every case.
        if (window) createContents();
    }
    refresh();
}

void Panel::hide() {
    if (window) showWindow(window, false);
}
