#pragma once
// A retained dialog model: templates describe a dialog's controls; a Dialog
// instance holds the state of every control (text, check, list items and
// selection, scroll range and position, enabled, shown) and hands its dialog
// procedure WM_INITDIALOG, WM_COMMAND (id + notification) and WM_HSCROLL. The
// UI view draws instances each frame and only posts notifications; tests press
// controls and read them back through the same model without drawing.
#include <string>
#include <vector>

#include "platform/Win.h"

namespace platform {

enum class ControlType {
    Static,
    Button,
    DefButton,
    CheckBox,
    Radio,
    Edit,
    ListBox,
    ComboBox,
    Slider,
    GroupBox
};

struct ControlTemplate {
    ControlType type = ControlType::Static;
    int id = -1;
    const char* text = "";
    int x = 0, y = 0, width = 0, height = 0;
};

struct DialogTemplate {
    int id = 0;
    const char* caption = "";
    int width = 0, height = 0;
    std::vector<ControlTemplate> controls;
};

// Templates are registered once at start-up (the program's resources).
void registerDialogTemplate(const DialogTemplate* tmpl);
const DialogTemplate* findDialogTemplate(int id);

struct Control {
    ControlTemplate tmpl;
    std::string text;
    int check = 0;
    std::vector<std::string> items;
    int selection = -1;
    int scrollMin = 0, scrollMax = 100, scrollPos = 0;
    bool enabled = true;
    bool visible = true;
    // Filled in by the view each time it draws the control: how far a list
    // can scroll sideways to show its longest line (0 when everything fits).
    int viewScrollMaxX = 0;
};

class Dialog;
using DialogProc = intptr_t (*)(Dialog* dialog, unsigned message, WPARAM wParam, LPARAM lParam);

class Dialog {
  public:
    int templateId = 0;
    std::string caption;
    int width = 0, height = 0;
    std::vector<Control> controls;
    DialogProc proc = nullptr;
    void* userData = nullptr;
    WindowHandle window = nullptr; // the dialog's own window (messages are queued to it)
    bool modal = false;
    bool ended = false;
    int result = 0;
    // A dialog lives as long as its window: destroying the window (or any of
    // its ancestors) takes the dialog out of the live list and frees it, once
    // no call that holds it (its own procedure, a modal loop) is still running.
    int holds = 0;
    bool detached = false;

    Control* control(int id);
    const Control* control(int id) const;
};

// A modeless dialog as a child window of parent (hidden until shown); sends
// WM_INITDIALOG before returning. Null when the template is unknown.
Dialog* createDialog(int templateId, WindowHandle parent, DialogProc proc, void* userData);
void destroyDialog(Dialog* dialog);
// Every live dialog, in creation order (the UI view draws them).
const std::vector<Dialog*>& liveDialogs();
Dialog* dialogFromWindow(WindowHandle window);

// Keeps a dialog's memory alive across a call that may destroy its window;
// releaseDialog frees it when the window went meanwhile.
void holdDialog(Dialog* dialog);
void releaseDialog(Dialog* dialog);

// A modal dialog: runs until endDialog and returns its result (the responder,
// when installed, answers instead; see Modal.h). -1 when the template is unknown.
int dialogBox(int templateId, WindowHandle owner, DialogProc proc, void* userData);
void endDialog(Dialog* dialog, int result);

// Control state. Unknown ids do nothing (reads give empty / 0 / -1).
void setDlgItemText(Dialog* d, int id, const char* text);
int getDlgItemText(const Dialog* d, int id, char* buffer, int size);
void checkDlgButton(Dialog* d, int id, int check);
int isDlgButtonChecked(const Dialog* d, int id);
void enableControl(Dialog* d, int id, bool enabled);
void showControl(Dialog* d, int id, bool shown);
int listAddString(Dialog* d, int id, const char* text); // index of the new item
void listReset(Dialog* d, int id);
int listCount(const Dialog* d, int id);
int listGetCurSel(const Dialog* d, int id);
void listSetCurSel(Dialog* d, int id, int index);
int listGetText(const Dialog* d, int id, int index, char* buffer, int size);
void setScrollRange(Dialog* d, int id, int minPos, int maxPos);
void setScrollPos(Dialog* d, int id, int pos);
int getScrollPos(const Dialog* d, int id);

// What a person does to a control: the state changes as the control would
// change it, and the notification is posted to the dialog.
void pressControl(Dialog* d, int id);                      // buttons, check boxes, radio buttons
void typeIntoControl(Dialog* d, int id, const char* text); // edit fields: EN_CHANGE
void selectListItem(Dialog* d, int id, int index); // list and combo boxes: LBN_SELCHANGE / CBN_SELCHANGE
void dragSlider(Dialog* d, int id, int pos);       // WM_HSCROLL with SB_THUMBTRACK then SB_THUMBPOSITION
// Enter in a dialog: presses its default button (the first one that is shown
// and enabled). 0, or -1 when the dialog has none.
int pressDefaultButton(Dialog* d);

} // namespace platform
