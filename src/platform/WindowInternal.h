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
    WindowRec* mouseCapture = nullptr;
    int modalDepth = 0;
    std::vector<ModalDraw*> modalStack;
};

PlatformState& state();

// Events -> messages. While a modal loop runs, input is for the modal window
// only: key and mouse messages are dropped, everything else is queued.
void pumpEvents();
// Client-area geometry of the main window, below the menu bar.
void mainClientSize(int* width, int* height);

// Dear ImGui side (UiView.cpp).
bool uiInit();
void uiShutdown();
void uiProcessEvent(const SDL_Event& e);
bool uiWantsMouse();
bool uiWantsKeyboard();
void uiBuildFrame(); // menu, dialogs and the open modal windows
void uiRenderDrawData();
int uiMenuBarHeight();

// GL surfaces (Window.cpp).
void compositeSurfaces();
void releaseSurface(WindowRec* w);

} // namespace platform
