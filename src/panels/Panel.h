#pragma once
// Base of every desktop panel: a window of the program's child window class
// that turns window messages into calls on the panel.
#include "platform/Win.h"

class Engine;

struct PanelCreateParams {
    const char* className = "ORBITCHILDCLASS";
    const char* title = "Window";
    unsigned style = 0; // set from the panel's kind before adjustCreate
    int x = 0, y = 0, width = 100, height = 100;
    bool glSurface = false;
};

class Panel {
  public:
    int kind = 0; // 0 child, 1 pop-up, 2 top-level with caption and frame
    platform::WindowHandle parent = nullptr;
    void* instance = nullptr;
    platform::WindowHandle window = nullptr;
    Engine* engine = nullptr;

    virtual int onClose() { return 0; }
    virtual void onKeyUp(int virtualKey, intptr_t keyData) { (void)virtualKey, (void)keyData; }
    virtual void onKeyDown(int virtualKey, intptr_t keyData) { (void)virtualKey, (void)keyData; }
    virtual void onChar(int charCode, intptr_t keyData) { (void)charCode, (void)keyData; }
    virtual void onMouseMove(int x, int y, unsigned keyFlags) { (void)x, (void)y, (void)keyFlags; }
    virtual void onButtonDown(char button, int x, int y, unsigned keyFlags) {
        (void)button, (void)x, (void)y, (void)keyFlags;
    }
    virtual void onButtonUp(char button, int x, int y, unsigned keyFlags) {
        (void)button, (void)x, (void)y, (void)keyFlags;
    }
    // WM_MOUSEWHEEL: delta in 120ths of a notch, positive away from the user.
    virtual void onMouseWheel(int delta, int x, int y, unsigned keyFlags) {
        (void)delta, (void)x, (void)y, (void)keyFlags;
    }
    virtual int onSize(int width, int height, int sizeType) {
        (void)width, (void)height, (void)sizeType;
        return 0;
    }
    virtual void adjustCreate(PanelCreateParams* params) { (void)params; }
    virtual void move(int x, int y, int width, int height);
    virtual void refresh() {}
    virtual void onPaint() {}
    virtual void onDestroy() { window = nullptr; }
    virtual void createContents() {}
    virtual ~Panel();

    void init(void* inst, platform::WindowHandle parentWindow, int panelKind);
    // The window style of a panel kind: a child, a pop-up, or a top-level
    // window with caption, frame and close box.
    static unsigned styleOfKind(int panelKind);
    void show();
    void hide();
};

// The child window procedure shared by every panel window.
platform::LRESULT panelWindowProc(platform::WindowHandle window, unsigned message, platform::WPARAM wParam,
                                  platform::LPARAM lParam);
