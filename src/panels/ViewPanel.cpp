#include "panels/ViewPanel.h"

#include "engine/Engine.h"
#include "platform/Window.h"

void ViewPanel::adjustCreate(PanelCreateParams* params) {
    params->glSurface = true;
}

void ViewPanel::onKeyDown(int virtualKey, intptr_t keyData) {
    if (engine) engine->handleKey(1, virtualKey, keyData);
}
void ViewPanel::onKeyUp(int virtualKey, intptr_t keyData) {
    if (engine) engine->handleKey(2, virtualKey, keyData);
}
void ViewPanel::onChar(int charCode, intptr_t keyData) {
    if (engine) engine->handleKey(0, charCode, keyData);
}
void ViewPanel::onMouseMove(int x, int y, unsigned keyFlags) {
    if (engine) engine->handleViewMouse(0, keyFlags, x, y, 0);
}
void ViewPanel::onButtonDown(char button, int x, int y, unsigned keyFlags) {
    if (engine) engine->handleViewMouse(1, keyFlags, x, y, button);
}
void ViewPanel::onButtonUp(char button, int x, int y, unsigned keyFlags) {
    if (engine) engine->handleViewMouse(2, keyFlags, x, y, button);
}

void ViewPanel::onMouseWheel(int delta, int x, int y, unsigned keyFlags) {
    (void)x, (void)y, (void)keyFlags;
    if (engine) engine->wheelView(delta);
}

void ViewPanel::setDisplayMode(int mode) {
    displayMode = mode;
    layoutPanels(engine, 1);
}

void layoutPanels(Engine* engine, int viewOnly) {
    (void)viewOnly;
    if (!engine || !engine->mainWindow) return;
    platform::Rect client;
    platform::getClientRect(engine->mainWindow, &client);
    int W = client.width(), H = client.height();
    if (W < 1 || H < 1) return;
    // Until the docked play and list panels exist, the view takes the whole
    // client area.
    int x0 = 0, y0 = 0, w = W, h = H;
    if (engine->viewPanel.displayMode == 1) platform::screenSize(&w, &h);
    if (engine->viewPanel.displayMode == 2) {
        w = 800;
        h = 600;
    }
    if (w > 0 && h > 0) {
        engine->resizeView(w, h);
        engine->viewPanel.move(x0, y0, w, h);
    }
}
