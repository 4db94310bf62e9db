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
    Slider,    // a track bar: moves itself, then reports with WM_HSCROLL
    ScrollBar, // reports line, page and thumb requests; the dialog sets the position
    GroupBox,
    Progress // a bar filled to its position within its range (setScrollRange, setScrollPos); takes no input
};

// Style bits of a control in a template (our own values).
constexpr unsigned WS_DISABLED = 0x08000000;  // disabled at start
constexpr unsigned CTL_HIDDEN = 0x01000000;   // hidden at start (controls are shown unless told)
constexpr unsigned BS_DEFPUSHBUTTON = 0x0001; // buttons: the default button, pressed by Enter
constexpr unsigned ES_READONLY = 0x0800;      // edits: shown, but nobody types into them
constexpr unsigned LBS_EXTENDEDSEL = 0x0800;  // list boxes: several entries can be selected
constexpr unsigned CBS_DROPDOWN = 0x0002;     // combo boxes: an edit field above the list

struct ControlTemplate {
    ControlType type = ControlType::Static;
    int id = -1;
    const char* text = "";
    int x = 0, y = 0, width = 0, height = 0;
    unsigned style = 0;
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
    std::string text; // also a combo box's edit text
    int check = 0;
    std::vector<std::string> items;
    int selection = -1;         // single-selection lists and combo boxes; the caret of a multi-selection list
    std::vector<char> selected; // multi-selection lists: one flag per entry
    int topIndex = 0;           // the first entry shown
    bool topIndexMoved = false; // set by the program: the view scrolls there
    int scrollMin = 0, scrollMax = 100, scrollPos = 0;
    bool enabled = true;
    bool visible = true;
    // Filled in by the view each time it draws the control: how far a list
    // can scroll sideways to show its longest line (0 when everything fits).
    int viewScrollMaxX = 0;
    // Also filled in by the view: how many entries a list shows at once.
    int viewRows = 0;
    // A multi-selection list's fixed end of a range chosen with Shift and the arrows.
    int anchor = -1;
    // A thumb being dragged: where the view shows it until the dialog sets the position.
    bool tracking = false;
    int trackPos = 0;

    bool is(unsigned styleBit) const { return (tmpl.style & styleBit) != 0; }
    bool isDefaultButton() const {
        return tmpl.type == ControlType::DefButton ||
               (tmpl.type == ControlType::Button && is(BS_DEFPUSHBUTTON));
    }
    bool isMultiSelect() const { return tmpl.type == ControlType::ListBox && is(LBS_EXTENDEDSEL); }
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
// WM_INITDIALOG with userData as lParam before returning. Null when the
// template is unknown.
Dialog* createDialog(int templateId, WindowHandle parent, DialogProc proc, void* userData);
// The same with a WM_INITDIALOG parameter of its own (userData stays the
// dialog's, initParam is what the caller hands its procedure).
Dialog* createDialogParam(int templateId, WindowHandle parent, DialogProc proc, void* userData,
                          LPARAM initParam);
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
int listGetText(const Dialog* d, int id, int index, char* buffer, int size); // length, or -1
int listGetTextLen(const Dialog* d, int id, int index);                      // -1 when there is no such entry
// Inserts before index (-1: at the end); the new entry's index, or -1.
int listInsertString(Dialog* d, int id, int index, const char* text);
// Deletes an entry; the number of entries left, or -1.
int listDeleteString(Dialog* d, int id, int index);
// Several selected entries (list boxes with LBS_EXTENDEDSEL). index -1 means
// every entry. Setting does not notify, as on the desktop.
int listSetSel(Dialog* d, int id, int index, bool selected);
int listGetSel(const Dialog* d, int id, int index); // 1, 0, or -1 for no such entry
int listGetSelCount(const Dialog* d, int id);
// The selected entries in order; how many were written (at most max).
int listGetSelItems(const Dialog* d, int id, int* indices, int max);
int listGetTopIndex(const Dialog* d, int id);
void listSetTopIndex(Dialog* d, int id, int index);
// Scroll bars, track bars and progress bars.
void setScrollRange(Dialog* d, int id, int minPos, int maxPos);
void setScrollPos(Dialog* d, int id, int pos);
int getScrollPos(const Dialog* d, int id);

// What a person does to a control: the state changes as the control would
// change it, and the notification is posted to the dialog.
void pressControl(Dialog* d, int id);                      // buttons, check boxes, radio buttons
void typeIntoControl(Dialog* d, int id, const char* text); // edit fields: EN_CHANGE
// List and combo boxes, a plain click: LBN_SELCHANGE / CBN_SELCHANGE; in a
// multi-selection list the entry becomes the only one selected, and a combo
// box's edit text becomes the entry's text.
void selectListItem(Dialog* d, int id, int index);
// Multi-selection lists, a Ctrl-click: the entry's selection flips (LBN_SELCHANGE).
void toggleListItem(Dialog* d, int id, int index);
void dragSlider(Dialog* d, int id, int pos); // WM_HSCROLL with SB_THUMBTRACK then SB_THUMBPOSITION
// A scroll request by code, as the arrows (SB_LINELEFT, SB_LINERIGHT), the
// track beside the thumb (SB_PAGELEFT, SB_PAGERIGHT) or the thumb
// (SB_THUMBTRACK, SB_THUMBPOSITION with thumbPos) send it: WM_HSCROLL with the
// code and the position in wParam and the control's id in lParam. A scroll
// bar stays where it is until its dialog sets the position; a track bar
// (Slider) moves itself first (a page is a fifth of its range).
void scrollControl(Dialog* d, int id, unsigned code, int thumbPos = 0);
// Enter in a dialog: presses its default button (the first one that is shown
// and enabled). 0, or -1 when the dialog has none.
int pressDefaultButton(Dialog* d);

} // namespace platform
