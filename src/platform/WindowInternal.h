#pragma once
// State shared by the platform's own files; nothing outside src/platform sees it.
#include <SDL.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/EventTranslator.h"
#include "platform/Menu.h"
#include "platform/Window.h"

namespace platform {

struct WindowRec {
    std::string className;
    std::string title;
    WndProc proc = nullptr;
    WindowRec* parent = nullptr;
    std::vector<WindowRec*> children;
    Rect rect; // in the parent's client coordinates (the main window: its client area)
    bool visible = true;
    unsigned style = 0;         // WS_ bits; without WS_CHILD the window floats over the main window
    bool offscreen = false;     // a GL surface of its own, never shown
    bool cursorHidden = false;  // no pointer over this window
    bool closeOnEscape = false; // Esc presses the close box while the window has the keyboard
    // A floating window with a caption is dragged by it: where the UI was
    // last told to put it, so a move by the program is told again.
    bool uiPlaced = false;
    int uiLeft = 0, uiTop = 0;
    void* userData = nullptr;
    Dialog* dialog = nullptr;
    const MenuTemplate* menu = nullptr;
    // GL surface
    bool glSurface = false;
    unsigned fbo = 0, colourTex = 0, depthRb = 0;
    int surfaceWidth = 0, surfaceHeight = 0;
    bool presented = false;
};

// A modal window drawn over everything while its nested loop runs; returns
// false once it has its answer.
using ModalDraw = std::function<bool()>;

struct PlatformState {
    bool videoReady = false;
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext glContext = nullptr;
    WindowRec* main = nullptr;
    std::vector<WindowRec*> windows;
    std::deque<Msg> queue;
    EventTranslator keys;
    bool uiReady = false;
    bool uiFrameOpen = false;
    int menuHeight = 0;
    bool menuOpen = false; // a menu of the menu bar was open in the last frame
    // Alt and a menu's mnemonic letter (Alt+F): the menu bar's popup to open
    // in the next frame, -1 for none.
    int menuToOpen = -1;
    // Where the pointer is over the main window, from the window system's own
    // events (-1 when outside): the UI takes it from here.
    int pointerX = -1, pointerY = -1;
    // Escape and Enter pressed since the last UI frame. A quick press and
    // release can fall between two frames, where the UI's own key state
    // would never see the key down.
    bool escapePressed = false, enterPressed = false;
    // Keyboard input held back for the UI until its next frame, so that it
    // sees every key down for at least one frame.
    std::vector<SDL_Event> heldKeys;
    // Keys pressed while a control of the panels has the keyboard, for the
    // UI frame that gets them (after the frame's typing into a field).
    struct PanelKey {
        int vk;
        bool shift, ctrl;
    };
    std::vector<PanelKey> panelKeys;
    // An Esc for the panels has come and waits for its UI frame: the keys
    // typed after it are the view's (and the performance's) already.
    bool escapeLeavesPanels = false;
    // Frames the keyboard input still waits for a field that is becoming
    // active (it would miss what is typed before).
    int keyboardWaits = 0;
    // The character of a key that opened a menu is not typed anywhere.
    bool swallowText = false;
    // A window shown alone over the whole main window (mode 1 full screen,
    // mode 2 at its own size); null when none is.
    WindowRec* detached = nullptr;
    int detachedMode = 0;
    int savedWidth = 0, savedHeight = 0; // the main window's size before detaching
    // A window shown in a window of the window system's own beside the main
    // window (Aux: the view, for a second screen or a screen capture), that
    // window and its GL context, which shares the main context's objects.
    // Null when none is.
    WindowRec* aux = nullptr;
    SDL_Window* auxSdlWindow = nullptr;
    SDL_GLContext auxContext = nullptr;
    int auxPointerX = -1, auxPointerY = -1; // the pointer over it, -1 outside
    int pressedIn = 0;      // where the held mouse buttons went down: 0 none, 1 the main window, 2 the view's
    bool auxPlaced = false; // where it was when last closed
    int auxX = 0, auxY = 0;
    SDL_Surface* icon = nullptr; // the main window's icon, given to the view's window too
    // The next pass's composed picture is read back (tests).
    bool captureNext = false;
    std::vector<uint8_t> captured;
    int capturedWidth = 0, capturedHeight = 0;
    bool captureAux = false;
    std::vector<uint8_t> capturedAux;
    int capturedAuxWidth = 0, capturedAuxHeight = 0;
    WindowRec* mouseCapture = nullptr;
    int modalDepth = 0;
    int framesSinceInput = 0; // passes drawn since the last event came in
    bool vsync = true;
    Uint64 lastSwap = 0; // performance-counter time of the last swap
    std::vector<ModalDraw*> modalStack;
};

PlatformState& state();

// Events -> messages. While a modal loop runs, input is for the modal window
// only: key and mouse messages are dropped, everything else is queued.
void pumpEvents();
// The window's size as the window system has it (X: the server's own
// geometry); false, and the sizes untouched, where it cannot be asked.
bool windowSystemSize(SDL_Window* window, int* width, int* height);
// Client-area geometry of the main window, below the menu bar.
void mainClientSize(int* width, int* height);
// Height of a floating window's title bar.
int captionHeight();
// The floating (not WS_CHILD) window a window belongs to, or null.
WindowRec* floatingAncestor(WindowRec* w);
// Shows or hides the pointer by the window under it.
void updateCursor();

// Dear ImGui side (UiView.cpp).
bool uiInit();
void uiShutdown();
// Hands the UI one event; key events carry their own modifier state, which
// the UI takes from the event (not from the window system's state now).
void uiProcessEvent(const SDL_Event& e);
bool uiWantsMouse();
bool uiWantsKeyboard();
// No text field has the keyboard, no button is held and no popup is open.
bool uiAtRest();
void uiBuildFrame(); // menu, dialogs and the open modal windows
void uiRenderDrawData();
int uiMenuBarHeight();

// Called while a dialog's window is destroyed: the dialog leaves the live
// list and is freed once nothing holds it (Dialog.cpp).
void windowDestroyed(Dialog* dialog);

// Swaps the main window's buffers, paced to the display when vsync is on.
// The view's own window (when open) is shown right after, without waiting
// for the display: one wait a frame, so two windows do not halve the frame
// rate.
void swapMainWindow();

// GL surfaces (Window.cpp).
void compositeSurfaces();
void releaseSurface(WindowRec* w);

} // namespace platform
