/*
 * Holds the registry of dialog templates and the list of live dialogs, builds Dialog instances
 * from templates, and routes each dialog window's messages to its dialog procedure.
 * createDialogParam adds the dialog to the live list, gives it a hidden child window whose
 * procedure is dialogWndProc, then sends WM_INITDIALOG. Destroying that window reaches
 * windowDestroyed, which unlinks the dialog, ends any modal wait as IDCANCEL, and frees the memory
 * once no hold remains. Control calls find their control by id and ignore unknown ids. The
 * simulated user actions change state first, then post WM_COMMAND or WM_HSCROLL, so the procedure
 * sees them later from the queue.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/KeyboardFocus.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {
// Template id to pointer. Templates are not copied, so each must outlive its use; registering the
// same id again replaces the older one.
std::map<int, const DialogTemplate*>& templates() {
    static std::map<int, const DialogTemplate*> t;
    return t;
}

// Live dialogs in creation order. Only createDialogParam adds entries, and only windowDestroyed
// removes them.
std::vector<Dialog*>& dialogs() {
    static std::vector<Dialog*> d;
    return d;
}

LRESULT dialogWndProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = window ? window->dialog : nullptr;
    // The hold keeps holds above zero during the call. If windowDestroyed runs inside the
    // procedure, it only detaches the dialog, and releaseDialog deletes it afterwards. Windows
    // with no dialog or no procedure fall through to defWindowProc.
    if (d && d->proc) {
        // The procedure may close the window the dialog lives in.
        holdDialog(d);
        LRESULT r = d->proc(d, message, wParam, lParam);
        releaseDialog(d);
        return r;
    }
    return defWindowProc(window, message, wParam, lParam);
}

// Copies at most size-1 characters and always terminates. "Motion" into a buffer of size 4 gives
// "Mot". Does nothing for a null buffer or size <= 0.
void copyOut(const std::string& s, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
}

// Null captions and texts become empty strings. The WS_DISABLED and CTL_HIDDEN style bits set each
// control's starting enabled and shown state. The caller owns the new heap Dialog until it is
// listed.
Dialog* buildDialog(const DialogTemplate* t, DialogProc proc, void* userData) {
    auto* d = new Dialog();
    d->templateId = t->id;
    d->caption = t->caption ? t->caption : "";
    d->width = t->width;
    d->height = t->height;
    d->proc = proc;
    d->userData = userData;
    for (const ControlTemplate& ct : t->controls) {
        Control c;
        c.tmpl = ct;
        c.text = ct.text ? ct.text : "";
        c.enabled = !c.is(WS_DISABLED);
        c.visible = !c.is(CTL_HIDDEN);
        d->controls.push_back(c);
    }
    return d;
}

bool isListLike(const Control* c) {
    return c && (c->tmpl.type == ControlType::ListBox || c->tmpl.type == ControlType::ComboBox);
}

bool validIndex(const Control* c, int index) {
    return index >= 0 && index < static_cast<int>(c->items.size());
}

bool isScrolling(const Control* c) {
    return c && (c->tmpl.type == ControlType::Slider || c->tmpl.type == ControlType::ScrollBar);
}

// Controls with a range and a position: the scrolling ones and progress bars.
bool hasRange(const Control* c) {
    return isScrolling(c) || (c && c->tmpl.type == ControlType::Progress);
}
} // namespace

void registerDialogTemplate(const DialogTemplate* tmpl) {
    if (tmpl) templates()[tmpl->id] = tmpl;
}

const DialogTemplate* findDialogTemplate(int id) {
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : it->second;
}

// Linear search; when two controls share an id, the first in template order wins.
Control* Dialog::control(int id) {
    for (Control& c : controls)
        if (c.tmpl.id == id) return &c;
    return nullptr;
}

const Control* Dialog::control(int id) const {
    for (const Control& c : controls)
        if (c.tmpl.id == id) return &c;
    return nullptr;
}

// Searches the live list rather than trusting a window's dialog field, so a detached dialog is
// never returned.
Dialog* dialogFromWindow(WindowHandle window) {
    if (!window) return nullptr;
    for (Dialog* d : dialogs())
        if (d->window == window) return d;
    return nullptr;
}

const std::vector<Dialog*>& liveDialogs() {
    return dialogs();
}

Dialog* createDialog(int templateId, WindowHandle parent, DialogProc proc, void* userData) {
    // userData doubles as the WM_INITDIALOG parameter.
    return createDialogParam(templateId, parent, proc, userData, reinterpret_cast<LPARAM>(userData));
}

Dialog* createDialogParam(int templateId, WindowHandle parent, DialogProc proc, void* userData,
                          LPARAM initParam) {
    const DialogTemplate* t = findDialogTemplate(templateId);
    // Unknown template: nothing is created and nothing is listed.
    if (!t) return nullptr;
    Dialog* d = buildDialog(t, proc, userData);
    // Listed before the window exists, so the dialog is already live while WM_INITDIALOG is
    // handled.
    dialogs().push_back(d);
    // Without a parent the dialog's window stands alone (modal dialogs, tests).
    WindowHandle owner = parent && isWindow(parent) ? parent : nullptr;
    d->window = createChildWindow(owner, "#dialog", dialogWndProc, 0, 0, t->width, t->height, false);
    if (d->window) d->window->dialog = d;
    showWindow(d->window, false);
    // The caller's parameter comes with WM_INITDIALOG, as it does on the desktop.
    if (d->proc) sendMessage(d->window, WM_INITDIALOG, 0, initParam);
    return d;
}

void destroyDialog(Dialog* dialog) {
    auto& ds = dialogs();
    // Pointers not in the live list are ignored, which covers a dialog destroyed twice.
    if (std::find(ds.begin(), ds.end(), dialog) == ds.end()) return;
    // Destroying the window takes the dialog with it (windowDestroyed).
    if (dialog->window && isWindow(dialog->window)) {
        destroyWindow(dialog->window);
        return;
    }
    windowDestroyed(dialog);
}

// Erasing first makes a second call return early. Both links between window and dialog are
// cleared. A result already set by endDialog is kept. Deletion waits for releaseDialog when a hold
// is still out.
void windowDestroyed(Dialog* dialog) {
    auto& ds = dialogs();
    auto it = std::find(ds.begin(), ds.end(), dialog);
    if (it == ds.end()) return;
    ds.erase(it);
    focusForgetDialog(dialog);
    if (dialog->window) dialog->window->dialog = nullptr;
    dialog->window = nullptr;
    dialog->detached = true;
    // A modal loop waiting on it ends as if the dialog had been cancelled.
    if (!dialog->ended) endDialog(dialog, IDCANCEL);
    if (dialog->holds == 0) delete dialog;
}

void holdDialog(Dialog* dialog) {
    if (dialog) dialog->holds++;
}

void releaseDialog(Dialog* dialog) {
    if (!dialog) return;
    dialog->holds--;
    // Frees only a dialog that windowDestroyed has already detached; a live dialog at zero holds
    // stays.
    if (dialog->holds <= 0 && dialog->detached) delete dialog;
}

// Only records the result and sets ended; the window is left alone. A later call overwrites the
// result.
void endDialog(Dialog* dialog, int result) {
    if (!dialog) return;
    dialog->ended = true;
    dialog->result = result;
}

void setDlgItemText(Dialog* d, int id, const char* text) {
    if (Control* c = d ? d->control(id) : nullptr) c->text = text ? text : "";
}

int getDlgItemText(const Dialog* d, int id, char* buffer, int size) {
    const Control* c = d ? d->control(id) : nullptr;
    copyOut(c ? c->text : std::string(), buffer, size);
    // Returns the length actually copied, which is the truncated length when the buffer is small,
    // and 0 with no buffer.
    return buffer && size > 0 ? static_cast<int>(std::strlen(buffer)) : 0;
}

void checkDlgButton(Dialog* d, int id, int check) {
    if (Control* c = d ? d->control(id) : nullptr) c->check = check;
}

int isDlgButtonChecked(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    return c ? c->check : 0;
}

void enableControl(Dialog* d, int id, bool enabled) {
    if (Control* c = d ? d->control(id) : nullptr) c->enabled = enabled;
}

void showControl(Dialog* d, int id, bool shown) {
    if (Control* c = d ? d->control(id) : nullptr) c->visible = shown;
}

int listAddString(Dialog* d, int id, const char* text) {
    return listInsertString(d, id, -1, text);
}

// index -1 appends, and an index past the end fails. The selection moves up when it sits at or
// after the insert point, so it stays on the same entry: selection 2 with an insert at 1 becomes
// 3. The selected flags grow in step with items.
int listInsertString(Dialog* d, int id, int index, const char* text) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c)) return -1;
    int count = static_cast<int>(c->items.size());
    if (index < 0) index = count;
    if (index > count) return -1;
    c->items.insert(c->items.begin() + index, text ? text : "");
    c->selected.insert(c->selected.begin() + index, 0);
    if (c->selection >= index) c->selection++;
    return index;
}

// Deleting the selected entry clears the selection, and later selections shift down by one.
// topIndex is pulled back onto the last remaining entry, or 0 when the list is empty.
int listDeleteString(Dialog* d, int id, int index) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c) || !validIndex(c, index)) return -1;
    c->items.erase(c->items.begin() + index);
    c->selected.erase(c->selected.begin() + index);
    if (c->selection == index)
        c->selection = -1;
    else if (c->selection > index)
        c->selection--;
    int count = static_cast<int>(c->items.size());
    if (c->topIndex >= count) c->topIndex = count > 0 ? count - 1 : 0;
    return count;
}

void listReset(Dialog* d, int id) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c)) return;
    c->items.clear();
    c->selected.clear();
    c->selection = -1;
    c->topIndex = 0;
    // topIndexMoved asks the view to scroll back to the top.
    c->topIndexMoved = true;
}

int listGetTextLen(const Dialog* d, int id, int index) {
    const Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c) || !validIndex(c, index)) return -1;
    return static_cast<int>(c->items[static_cast<size_t>(index)].size());
}

int listSetSel(Dialog* d, int id, int index, bool selected) {
    Control* c = d ? d->control(id) : nullptr;
    // Only multi-selection lists; for any other control this returns -1 without changes.
    if (!c || !c->isMultiSelect()) return -1;
    if (index == -1) {
        for (char& f : c->selected)
            f = selected ? 1 : 0;
        return 0;
    }
    if (!validIndex(c, index)) return -1;
    c->selected[static_cast<size_t>(index)] = selected ? 1 : 0;
    return 0;
}

int listGetSel(const Dialog* d, int id, int index) {
    const Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c) || !validIndex(c, index)) return -1;
    if (c->isMultiSelect()) return c->selected[static_cast<size_t>(index)] ? 1 : 0;
    return c->selection == index ? 1 : 0;
}

int listGetSelCount(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    if (!c || !c->isMultiSelect()) return -1;
    // Counts flags equal to 1, the only nonzero value these functions store.
    return static_cast<int>(std::count(c->selected.begin(), c->selected.end(), 1));
}

int listGetSelItems(const Dialog* d, int id, int* indices, int max) {
    const Control* c = d ? d->control(id) : nullptr;
    if (!c || !c->isMultiSelect() || !indices) return -1;
    // Stops at max, so a max of 0 or less writes nothing and returns 0.
    int n = 0;
    for (size_t i = 0; i < c->selected.size() && n < max; ++i)
        if (c->selected[i]) indices[n++] = static_cast<int>(i);
    return n;
}

int listGetTopIndex(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    return isListLike(c) ? c->topIndex : 0;
}

void listSetTopIndex(Dialog* d, int id, int index) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c) || !validIndex(c, index)) return;
    c->topIndex = index;
    c->topIndexMoved = true;
}

int listCount(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    return isListLike(c) ? static_cast<int>(c->items.size()) : 0;
}

int listGetCurSel(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    return isListLike(c) ? c->selection : -1;
}

void listSetCurSel(Dialog* d, int id, int index) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c)) return;
    // An invalid index clears the selection. Multi-selection flags are not touched here.
    c->selection = validIndex(c, index) ? index : -1;
    // A combo box shows the chosen entry in its edit field.
    if (c->tmpl.type == ControlType::ComboBox && c->selection >= 0)
        c->text = c->items[static_cast<size_t>(c->selection)];
}

int listGetText(const Dialog* d, int id, int index, char* buffer, int size) {
    const Control* c = d ? d->control(id) : nullptr;
    // On failure the buffer is still emptied, so callers never read stale text.
    if (!isListLike(c) || index < 0 || index >= static_cast<int>(c->items.size())) {
        copyOut(std::string(), buffer, size);
        return -1;
    }
    copyOut(c->items[static_cast<size_t>(index)], buffer, size);
    return static_cast<int>(c->items[static_cast<size_t>(index)].size());
}

void setScrollRange(Dialog* d, int id, int minPos, int maxPos) {
    Control* c = d ? d->control(id) : nullptr;
    if (!hasRange(c)) return;
    c->scrollMin = minPos;
    c->scrollMax = maxPos;
    // The bounds may come in either order. The position is clamped between the smaller and the
    // larger: range 100..0 with position 150 gives 100.
    c->scrollPos = std::clamp(c->scrollPos, std::min(minPos, maxPos), std::max(minPos, maxPos));
}

void setScrollPos(Dialog* d, int id, int pos) {
    Control* c = d ? d->control(id) : nullptr;
    if (!hasRange(c)) return;
    c->scrollPos =
        std::clamp(pos, std::min(c->scrollMin, c->scrollMax), std::max(c->scrollMin, c->scrollMax));
}

int getScrollPos(const Dialog* d, int id) {
    const Control* c = d ? d->control(id) : nullptr;
    // Reads scrollPos for any control type, not only those with a range.
    return c ? c->scrollPos : 0;
}

void pressControl(Dialog* d, int id) {
    Control* c = d ? d->control(id) : nullptr;
    // A disabled control ignores the press and posts nothing.
    if (!c || !c->enabled) return;
    if (c->tmpl.type == ControlType::CheckBox) {
        c->check = c->check ? 0 : 1;
    } else if (c->tmpl.type == ControlType::Radio) {
        // Radio buttons next to each other form one group.
        size_t idx = static_cast<size_t>(c - d->controls.data());
        // The pointer difference gives the control's index. The group is the unbroken run of Radio
        // controls around it: with Static, Radio, Radio, Button, pressing either radio clears
        // both, then checks the pressed one.
        size_t first = idx, last = idx;
        while (first > 0 && d->controls[first - 1].tmpl.type == ControlType::Radio)
            --first;
        while (last + 1 < d->controls.size() && d->controls[last + 1].tmpl.type == ControlType::Radio)
            ++last;
        for (size_t i = first; i <= last; ++i)
            d->controls[i].check = 0;
        c->check = 1;
    }
    // Posted for every enabled control type, statics included; the procedure sees BN_CLICKED later
    // from the queue.
    postMessage(d->window, WM_COMMAND, makeWParam(static_cast<unsigned>(id), BN_CLICKED), 0);
}

void typeIntoControl(Dialog* d, int id, const char* text) {
    Control* c = d ? d->control(id) : nullptr;
    if (!c || !c->enabled) return;
    // Only editable Edit controls and dropdown combo boxes accept text. Other controls, and
    // read-only edits, are left unchanged with nothing posted.
    unsigned code = EN_CHANGE;
    if (c->tmpl.type == ControlType::Edit) {
        if (c->is(ES_READONLY)) return;
    } else if (c->tmpl.type == ControlType::ComboBox && c->is(CBS_DROPDOWN)) {
        code = CBN_EDITCHANGE;
    } else {
        return;
    }
    c->text = text ? text : "";
    postMessage(d->window, WM_COMMAND, makeWParam(static_cast<unsigned>(id), code), 0);
}

void selectListItem(Dialog* d, int id, int index) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isListLike(c) || !c->enabled) return;
    // listSetCurSel goes first so a combo box's text follows. In a multi-selection list the flags
    // are reset to just this entry. The notification is posted even for an invalid index, which
    // clears the selection.
    listSetCurSel(d, id, index);
    if (c->isMultiSelect()) {
        std::fill(c->selected.begin(), c->selected.end(), 0);
        if (validIndex(c, index)) c->selected[static_cast<size_t>(index)] = 1;
    }
    unsigned code = c->tmpl.type == ControlType::ComboBox ? CBN_SELCHANGE : LBN_SELCHANGE;
    postMessage(d->window, WM_COMMAND, makeWParam(static_cast<unsigned>(id), code), 0);
}

void toggleListItem(Dialog* d, int id, int index) {
    Control* c = d ? d->control(id) : nullptr;
    if (!c || !c->isMultiSelect() || !c->enabled || !validIndex(c, index)) return;
    char& f = c->selected[static_cast<size_t>(index)];
    f = f ? 0 : 1;
    // The caret moves to the toggled entry, whether it was turned on or off.
    c->selection = index;
    postMessage(d->window, WM_COMMAND, makeWParam(static_cast<unsigned>(id), LBN_SELCHANGE), 0);
}

void dragSlider(Dialog* d, int id, int pos) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isScrolling(c) || !c->enabled) return;
    // setScrollPos clamps first, so both messages carry the clamped position, not the requested
    // one.
    setScrollPos(d, id, pos);
    // The scroll message names its control by id in lParam.
    unsigned p = static_cast<unsigned>(c->scrollPos);
    postMessage(d->window, WM_HSCROLL, makeWParam(SB_THUMBTRACK, p), id);
    postMessage(d->window, WM_HSCROLL, makeWParam(SB_THUMBPOSITION, p), id);
}

} // namespace platform

namespace platform {

void scrollControl(Dialog* d, int id, unsigned code, int thumbPos) {
    Control* c = d ? d->control(id) : nullptr;
    if (!isScrolling(c) || !c->enabled) return;
    // A page is a fifth of the span, at least 1: range 0..100 at 50 with SB_PAGERIGHT gives 70,
    // and range 0..3 pages by 1. Unknown codes keep the position, and the message is still posted.
    int lo = std::min(c->scrollMin, c->scrollMax), hi = std::max(c->scrollMin, c->scrollMax);
    int pos = c->scrollPos;
    switch (code) {
    case SB_LINELEFT:
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= std::max(1, (hi - lo) / 5);
        break;
    case SB_PAGERIGHT:
        pos += std::max(1, (hi - lo) / 5);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = thumbPos;
        break;
    case SB_LEFT:
        pos = lo;
        break;
    case SB_RIGHT:
        pos = hi;
        break;
    default:
        break;
    }
    pos = std::clamp(pos, lo, hi);
    // A track bar moves itself; a scroll bar's dialog decides where it goes.
    if (c->tmpl.type == ControlType::Slider) c->scrollPos = pos;
    // Scroll bar line, page and edge requests report 0. Thumb codes report the clamped thumb
    // position, and a Slider always reports its new position.
    unsigned reported =
        code == SB_THUMBTRACK || code == SB_THUMBPOSITION || c->tmpl.type == ControlType::Slider
            ? static_cast<unsigned>(pos)
            : 0;
    postMessage(d->window, WM_HSCROLL, makeWParam(code, reported), id);
}

int pressDefaultButton(Dialog* d) {
    if (!d) return -1;
    // Template order decides: the first default button that is both enabled and shown is pressed;
    // disabled or hidden ones are skipped.
    for (Control& c : d->controls) {
        if (!c.isDefaultButton() || !c.enabled || !c.visible) continue;
        pressControl(d, c.tmpl.id);
        return 0;
    }
    return -1;
}

} // namespace platform
