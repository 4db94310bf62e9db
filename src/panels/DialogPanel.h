#pragma once
// A panel that hosts one dialog of the program's templates. The dialog is made
// in createContents, inside the panel's window, with the Engine as its
// WM_INITDIALOG parameter; its WM_INITDIALOG, WM_COMMAND and WM_HSCROLL come
// to the panel's handlers. A top-level panel is titled with its caption.
#include <memory>

#include "panels/Panel.h"
#include "platform/Dialog.h"

class DialogPanel : public Panel {
  public:
    int dialogTemplate = 0;
    const char* caption = nullptr; // top-level panels: the window's title
    platform::Dialog* dialog = nullptr;

    // WM_INITDIALOG: param is what the panel handed on (the Engine).
    virtual intptr_t onInitDialog(platform::LPARAM param) {
        (void)param;
        return 1;
    }
    // WM_COMMAND from control id with its notification code.
    virtual intptr_t onCommand(int id, unsigned code) {
        (void)id, (void)code;
        return 0;
    }
    // WM_HSCROLL from control id: the request code and, for the thumb codes
    // and track bars, the position.
    virtual intptr_t onHScroll(int id, unsigned code, int position) {
        (void)id, (void)code, (void)position;
        return 0;
    }

    void adjustCreate(PanelCreateParams* params) override;
    void createContents() override;
    void onDestroy() override;
    int onSize(int width, int height, int sizeType) override;

    // Top-level panels: sizes the window's frame around the dialog. With
    // toPlace a new window also goes to its place: where the user last left
    // it, or at first its home (homeX, homeY), beside the controls it goes
    // with; a window already shown stays where it is. A frame that fits
    // already is left alone (so that calling this from onSize ends).
    void fitToDialog(bool toPlace);
    int homeX = 0, homeY = 0;

    // The dialog procedure of every hosted dialog.
    static intptr_t dialogProc(platform::Dialog* d, unsigned message, platform::WPARAM wParam,
                               platform::LPARAM lParam);

  private:
    bool placed_ = false;    // this window went to its place
    bool keptPlace_ = false; // a closed window's place, for the next one
    int keptX_ = 0, keptY_ = 0;
};

// Top-level panels are made on their first show and then kept: what they hold
// outlives their window, which each show makes again after a close.
template <typename P>
P* showTopLevelPanel(std::unique_ptr<P>& slot, Engine* engine, void* instance,
                     platform::WindowHandle parent) {
    if (!slot) {
        slot.reset(new P());
        slot->engine = engine;
        slot->init(instance, parent, 2);
    }
    slot->show();
    return slot.get();
}
