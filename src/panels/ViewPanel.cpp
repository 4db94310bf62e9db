#include "panels/ViewPanel.h"

#include "engine/Engine.h"
#include "panels/ControllerPanel.h"
#include "panels/MorphPanel.h"
#include "platform/KeyboardFocus.h"
#include "panels/ObjectPanel.h"
#include "panels/PlayPanel.h"
#include "panels/TabsPanel.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "panels/PanelSet.h"

const char* const kViewWindowTitle = "Tovrel View";

void ViewPanel::adjustCreate(PanelCreateParams* params) {
    params->glSurface = true;
    params->title = kViewWindowTitle;
}

int ViewPanel::onClose() {
    if (engine && displayMode == 2) engine->setDetached(0);
    return 1;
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
    // A click in the view gives it the keyboard back from the panels.
    platform::focusView();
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

bool computeViewLayout(int W, int H, int hp, int wt, int ht, int displayMode, int screenW, int screenH,
                       ViewLayout* out) {
    if (!out) return false;
    ViewLayout l;
    l.listHeight = H - hp - ht;
    l.viewHeight = H - hp;
    // Narrower than the tabs, the view would have no width.
    const bool fits = W >= 1 && H >= 1 && hp >= 1 && wt >= 1 && ht >= 1 && l.viewHeight >= 1 &&
                      l.listHeight >= 1 && W >= wt;
    if (fits) {
        l.x0 = wt;
        l.y0 = 0;
        l.w = W - wt + 1;
        l.h = l.viewHeight;
        const float ratio = l.h == 0 ? 1.0f : static_cast<float>(l.w) / static_cast<float>(l.h);
        if (ratio >= 1.33333f) {
            const int width = static_cast<int>(static_cast<float>(l.h) * 1.33f);
            l.x0 = wt + (l.w - width) / 2;
            l.w = width;
        } else {
            const int height = static_cast<int>(static_cast<float>(l.w) / 1.33f);
            l.y0 = (l.h - height) / 2;
            l.h = height;
        }
    }
    // A detached view does not depend on the panels around it. Full screen
    // covers the window as it really is: a window manager may keep it smaller
    // than the screen, and a view of the screen's size would show a corner.
    if (displayMode == 1) {
        l.x0 = l.y0 = 0;
        l.w = W >= 1 ? W : screenW;
        l.h = H >= 1 ? H : screenH;
    } else if (displayMode == 2) {
        l.x0 = l.y0 = 0;
        l.w = 800;
        l.h = 600;
    }
    *out = l;
    return fits;
}

namespace {
void dialogSize(const DialogPanel& p, int* w, int* h) {
    *w = *h = 0;
    if (!p.dialog || !p.dialog->window) return;
    platform::Rect r;
    platform::getWindowRect(p.dialog->window, &r);
    *w = r.width();
    *h = r.height();
}

// The client height of the 800 x 600 window the pages are laid out for.
constexpr int kLaidOutClientHeight = 581;

// A window taller than the one the pages are laid out for gives the room to
// their lists: a list grows by the difference and the controls below it move
// down with it.
void growList(DialogPanel& p, int listId, int extra) {
    platform::Dialog* d = p.dialog;
    const platform::DialogTemplate* t = d ? platform::findDialogTemplate(d->templateId) : nullptr;
    if (!t || d->controls.size() != t->controls.size()) return;
    int listBottom = -1, listHeight = 0;
    for (const platform::ControlTemplate& c : t->controls)
        if (c.id == listId) {
            listBottom = c.y + c.height;
            listHeight = c.height;
        }
    if (listBottom < 0) return;
    if (extra < 0) extra = 0;
    for (size_t i = 0; i < t->controls.size(); ++i) {
        const platform::ControlTemplate& c = t->controls[i];
        platform::ControlTemplate& now = d->controls[i].tmpl;
        if (c.id == listId)
            now.height = listHeight + extra;
        else if (c.y >= listBottom)
            now.y = c.y + extra;
    }
}

void resizeDialog(DialogPanel& p, int w, int h) {
    if (!p.dialog || !p.dialog->window) return;
    platform::Rect r, parent;
    platform::getWindowRect(p.dialog->window, &r);
    platform::getWindowRect(p.window, &parent);
    platform::moveWindow(p.dialog->window, r.left - parent.left, r.top - parent.top, w, h);
}
} // namespace

void layoutPanels(Engine* engine, int viewOnly) {
    if (!engine || !engine->mainWindow) return;
    platform::Rect client;
    platform::getClientRect(engine->mainWindow, &client);
    const int W = client.width(), H = client.height();
    int hp = 0, wp = 0, wt = 0, ht = 0;
    dialogSize(panelsOf(*engine).playPanel, &wp, &hp);
    dialogSize(panelsOf(*engine).tabsPanel, &wt, &ht);
    int screenW = 0, screenH = 0;
    platform::screenSize(&screenW, &screenH);
    ViewLayout l;
    const bool fits =
        computeViewLayout(W, H, hp, wt, ht, panelsOf(*engine).viewPanel.displayMode, screenW, screenH, &l);
    if (fits && !viewOnly) {
        DialogPanel* lists[] = {&panelsOf(*engine).objectPanel, &panelsOf(*engine).controllerPanel,
                                &panelsOf(*engine).morphPanel};
        resizeDialog(panelsOf(*engine).tabsPanel, wt, ht);
        for (DialogPanel* p : lists)
            resizeDialog(*p, wt, l.listHeight);
        growList(panelsOf(*engine).objectPanel, IDC_OBJ_LIST, H - kLaidOutClientHeight);
        growList(panelsOf(*engine).morphPanel, IDC_MORPH_LIST, H - kLaidOutClientHeight);
        resizeDialog(panelsOf(*engine).playPanel, W, hp);
        panelsOf(*engine).tabsPanel.move(0, 0, wt, l.viewHeight);
        for (DialogPanel* p : lists)
            p->move(0, ht, wt, l.listHeight);
        // Taller than the client area: the part below it is cut off.
        panelsOf(*engine).playPanel.move(0, H - hp, W, H);
    }
    if (l.w > 0 && l.h > 0) {
        engine->resizeView(l.w, l.h);
        panelsOf(*engine).viewPanel.move(l.x0, l.y0, l.w, l.h);
    }
}
