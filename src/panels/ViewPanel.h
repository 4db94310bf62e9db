#pragma once
#include "panels/Panel.h"

// The caption of the view's own window ("Aux").
extern const char* const kViewWindowTitle;

// The panel that holds the 3D view's drawing surface. Keys and mouse over the
// view go to the Engine.
class ViewPanel : public Panel {
  public:
    int displayMode = 0; // 0 windowed, 1 full screen, 2 fixed 800 x 600

    // The view cannot be closed on its own; closing its own window (Aux)
    // brings it back into the main window.
    int onClose() override;
    void onKeyDown(int virtualKey, intptr_t keyData) override;
    void onKeyUp(int virtualKey, intptr_t keyData) override;
    void onChar(int charCode, intptr_t keyData) override;
    void onMouseMove(int x, int y, unsigned keyFlags) override;
    void onButtonDown(char button, int x, int y, unsigned keyFlags) override;
    void onButtonUp(char button, int x, int y, unsigned keyFlags) override;
    void onMouseWheel(int delta, int x, int y, unsigned keyFlags) override;
    void adjustCreate(PanelCreateParams* params) override;
    void setDisplayMode(int mode);
};

// Where the 3D view goes: x0, y0, w, h inside a client area of W x H with the
// play panel's dialog hp high below and the tabs' dialog wt x ht left of it.
// The view keeps a 4:3 shape, centred; full screen (mode 1) covers the screen
// and mode 2 is 800 x 600, both from (0, 0). False when the panels do not fit:
// they stay where they are, and so does a view in the main window (w = h = 0).
struct ViewLayout {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    int listHeight = 0, viewHeight = 0;
};
bool computeViewLayout(int W, int H, int hp, int wt, int ht, int displayMode, int screenW, int screenH,
                       ViewLayout* out);

// Places the docked panels and the 3D view inside the main window's client
// area; viewOnly moves only the view.
void layoutPanels(Engine* engine, int viewOnly);
