#pragma once
#include "panels/Panel.h"

// The panel that holds the 3D view's drawing surface. Keys and mouse over the
// view go to the Engine.
class ViewPanel : public Panel {
  public:
    int displayMode = 0; // 0 windowed, 1 full screen, 2 fixed 800 x 600

    int onClose() override { return 1; }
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

// Places the docked panels and the 3D view inside the main window's client
// area; viewOnly moves only the view.
void layoutPanels(Engine* engine, int viewOnly);
