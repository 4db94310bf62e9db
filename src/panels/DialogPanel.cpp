#include "panels/DialogPanel.h"

#include "platform/Window.h"

using namespace platform;

void DialogPanel::adjustCreate(PanelCreateParams* params) {
    if (caption) params->title = caption;
}

void DialogPanel::createContents() {
    if (caption) setWindowTitle(window, caption);
    // The panel rides along as the dialog's user data; the Engine is the
    // parameter its WM_INITDIALOG carries.
    dialog = createDialogParam(dialogTemplate, window, dialogProc, this, reinterpret_cast<LPARAM>(engine));
    if (!dialog) return;
    Rect client;
    getClientRect(window, &client);
    moveWindow(dialog->window, 0, 0, dialog->width, dialog->height);
    showWindow(dialog->window, true);
}

void DialogPanel::onDestroy() {
    // The dialog went with the window; its place is kept for the next one.
    if (window && placed_) {
        Rect r;
        getWindowRect(window, &r);
        keptX_ = r.left;
        keptY_ = r.top;
        keptPlace_ = true;
    }
    placed_ = false;
    dialog = nullptr;
    Panel::onDestroy();
}

void DialogPanel::fitToDialog(bool toPlace) {
    if (!window || !dialog) return;
    // The frame around the dialog: the caption and the border.
    Rect outer, client;
    getWindowRect(window, &outer);
    getClientRect(window, &client);
    const int width = dialog->width + (outer.width() - client.width());
    const int height = dialog->height + (outer.height() - client.height());
    if (toPlace && !placed_) {
        placed_ = true;
        moveWindow(window, keptPlace_ ? keptX_ : homeX, keptPlace_ ? keptY_ : homeY, width, height);
    } else if (width != outer.width() || height != outer.height())
        moveWindow(window, outer.left, outer.top, width, height);
}

int DialogPanel::onSize(int width, int height, int sizeType) {
    (void)width, (void)height, (void)sizeType;
    return 0;
}

intptr_t DialogPanel::dialogProc(Dialog* d, unsigned message, WPARAM wParam, LPARAM lParam) {
    auto* panel = static_cast<DialogPanel*>(d->userData);
    if (!panel) return 0;
    switch (message) {
    case WM_INITDIALOG:
        // Sent while the dialog is being made, before createDialog returns.
        panel->dialog = d;
        return panel->onInitDialog(lParam);
    case WM_COMMAND:
        return panel->onCommand(static_cast<int>(loWord(wParam)), hiWord(wParam));
    case WM_HSCROLL:
        return panel->onHScroll(static_cast<int>(lParam), loWord(wParam), static_cast<int>(hiWord(wParam)));
    default:
        return 0;
    }
}
