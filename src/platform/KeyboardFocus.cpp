/*
 * Keeps one process-wide keyboard focus, a dialog and a control index, shared by every panel
 * dialog. It is checked against liveDialogs on each read, so a destroyed dialog simply reads as no
 * focus. Tab, F6 and Esc move focus between controls, between groups of panels sharing a floating
 * ancestor, and back to the view. Tab order within a group follows each dialog's screen position,
 * top first and then left. panelKey routes other keys to the focused control by type, and the
 * one-shot selectAll and activate flags are consumed by takeFocusSelectAll and takeFocusActivate.
 */
#include "platform/KeyboardFocus.h"

#include <algorithm>
#include <cctype>

#include "platform/WindowInternal.h"

namespace platform {

namespace {
// dialog may point at a destroyed dialog, so every read goes through focused() or live(). The two
// flags are set when focus moves and cleared when taken.
struct Focus {
    Dialog* dialog = nullptr;
    int index = -1; // into the dialog's controls
    bool selectAll = false;
    bool activate = false;
};
Focus gFocus;
bool gTabLeavesView = true;

constexpr int VK_F6 = VK_F1 + 5;

// A null window counts as hidden, and so does a window with any hidden ancestor.
bool shown(WindowRec* w) {
    if (!w) return false;
    for (WindowRec* p = w; p; p = p->parent)
        if (!p->visible) return false;
    return true;
}

bool live(const Dialog* d) {
    const auto& ds = liveDialogs();
    return d && std::find(ds.begin(), ds.end(), d) != ds.end();
}

bool usable(const Control& c) {
    return c.visible && c.enabled;
}

int indexOf(const Dialog* d, int id) {
    if (!d || id < 0) return -1;
    for (size_t i = 0; i < d->controls.size(); ++i)
        if (d->controls[i].tmpl.id == id) return static_cast<int>(i);
    return -1;
}

// A run of radio buttons next to each other in the template is one group.
void radioGroup(const Dialog* d, size_t index, size_t* first, size_t* last) {
    size_t a = index, b = index;
    while (a > 0 && d->controls[a - 1].tmpl.type == ControlType::Radio)
        --a;
    while (b + 1 < d->controls.size() && d->controls[b + 1].tmpl.type == ControlType::Radio)
        ++b;
    *first = a;
    *last = b;
}

// Could take the keyboard at all (a click, an arrow within a radio group).
bool canFocus(const Dialog* d, size_t index) {
    // Read-only edits and control types not listed, such as static text, can never take focus.
    if (!d || index >= d->controls.size()) return false;
    const Control& c = d->controls[index];
    if (!usable(c)) return false;
    switch (c.tmpl.type) {
    case ControlType::Edit:
        return !c.is(ES_READONLY);
    case ControlType::Button:
    case ControlType::DefButton:
    case ControlType::CheckBox:
    case ControlType::Radio:
    case ControlType::ListBox:
    case ControlType::ComboBox:
    case ControlType::Slider:
    case ControlType::ScrollBar:
        return true;
    default:
        return false;
    }
}

// When d is non-null, index must be a valid control index. The flags reset only when focus
// actually moves, and activate is set for an edit field.
void setFocus(Dialog* d, int index) {
    const bool moved = d != gFocus.dialog || index != gFocus.index;
    gFocus.dialog = d;
    gFocus.index = index;
    if (moved) {
        gFocus.selectAll = false;
        gFocus.activate = d && d->controls[static_cast<size_t>(index)].tmpl.type == ControlType::Edit;
    }
}

// Returns null when the dialog is no longer live or the index lies outside its controls.
Control* focused() {
    if (!live(gFocus.dialog) || gFocus.index < 0 ||
        gFocus.index >= static_cast<int>(gFocus.dialog->controls.size()))
        return nullptr;
    return &gFocus.dialog->controls[static_cast<size_t>(gFocus.index)];
}

// Keeps a list's choice in sight: the view scrolls to the new top entry.
void keepInSight(Control& c, int index) {
    // A view of 0 or fewer rows counts as 1. With 5 rows, top 0 and index 7, top becomes 7 - 5 + 1
    // = 3. topIndexMoved is set only when top changes.
    const int rows = std::max(1, c.viewRows);
    int top = c.topIndex;
    if (index < top) top = index;
    if (index >= top + rows) top = index - rows + 1;
    if (top != c.topIndex) {
        c.topIndex = std::max(0, top);
        c.topIndexMoved = true;
    }
}

// Up, Down, Page Up, Page Down, Home and End in a list of count entries;
// -1 for any other key.
int listTarget(const Control& c, int vk, int count) {
    if (count <= 0) return -1;
    const int page = std::max(1, c.viewRows - 1);
    const int at = c.selection;
    int to = -1;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        to = at < 0 ? 0 : at - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = at < 0 ? 0 : at + 1;
        break;
    case VK_PRIOR:
        to = at < 0 ? 0 : at - page;
        break;
    case VK_NEXT:
        to = at < 0 ? 0 : at + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    default:
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            // A letter picks the next entry that starts with it, around the end.
            for (int k = 1; k <= count; ++k) {
                // The search starts after the current entry and wraps around. With at 2 and 5
                // entries it tries 3, 4, 0, 1 and finally 2 itself. vk is an uppercase code, so
                // the entry's first character is uppercased to match.
                const int i = ((at < 0 ? -1 : at) + k) % count;
                const std::string& text = c.items[static_cast<size_t>(i)];
                if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == vk) return i;
            }
        }
        return -1;
    }
    return std::clamp(to, 0, count - 1);
}

// Returns true when the key is consumed. A key that leaves the selection where it is does nothing
// further, except in a multi-select list without Shift, where the entry is selected again as a
// click would.
bool listKey(Dialog* d, Control& c, int vk, bool shift) {
    const int count = static_cast<int>(c.items.size());
    const int to = listTarget(c, vk, count);
    if (to < 0) return false;
    // Only list boxes scroll their view; a combo box keeps its topIndex.
    if (c.tmpl.type == ControlType::ListBox) keepInSight(c, to);
    if (to == c.selection && !(c.isMultiSelect() && !shift)) return true;
    if (c.isMultiSelect() && shift && c.selection >= 0) {
        // Shift and an arrow: the entries from the caret's anchor to here.
        if (c.anchor < 0 || c.anchor >= count) c.anchor = c.selection;
        const int a = std::min(c.anchor, to), b = std::max(c.anchor, to);
        for (int k = 0; k < count; ++k)
            c.selected[static_cast<size_t>(k)] = k >= a && k <= b ? 1 : 0;
        c.selection = to;
        postMessage(d->window, WM_COMMAND, makeWParam(static_cast<unsigned>(c.tmpl.id), LBN_SELCHANGE), 0);
        return true;
    }
    // As a click on the entry.
    selectListItem(d, c.tmpl.id, to);
    c.anchor = to;
    return true;
}

// Relies on gFocus.index being the focused radio button. The move wraps within the group: with 3
// buttons at offset 0, Up gives ((0 - 1) % 3 + 3) % 3 = 2. Unfocusable buttons are skipped, and
// the arrow counts as consumed even when none can take focus.
bool radioKey(Dialog* d, int vk) {
    int step = 0;
    if (vk == VK_UP || vk == VK_LEFT) step = -1;
    if (vk == VK_DOWN || vk == VK_RIGHT) step = 1;
    if (step == 0) return false;
    size_t first = 0, last = 0;
    radioGroup(d, static_cast<size_t>(gFocus.index), &first, &last);
    const int n = static_cast<int>(last - first + 1);
    int at = gFocus.index - static_cast<int>(first);
    for (int k = 0; k < n; ++k) {
        at = ((at + step) % n + n) % n;
        const size_t i = first + static_cast<size_t>(at);
        if (!canFocus(d, i)) continue;
        // The arrow moves the choice with the keyboard, as a click would.
        setFocus(d, static_cast<int>(i));
        pressControl(d, d->controls[i].tmpl.id);
        return true;
    }
    return true;
}

bool barKey(Dialog* d, Control& c, int vk) {
    // The bounds are swapped when scrollMin exceeds scrollMax.
    const int lo = std::min(c.scrollMin, c.scrollMax), hi = std::max(c.scrollMin, c.scrollMax);
    // Scroll bars pass line and page codes to scrollControl. Home and End set the thumb to lo or
    // hi.
    if (c.tmpl.type == ControlType::ScrollBar) {
        unsigned code = 0;
        switch (vk) {
        case VK_LEFT:
        case VK_UP:
            code = SB_LINELEFT;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = SB_LINERIGHT;
            break;
        case VK_PRIOR:
            code = SB_PAGELEFT;
            break;
        case VK_NEXT:
            code = SB_PAGERIGHT;
            break;
        case VK_HOME:
            scrollControl(d, c.tmpl.id, SB_THUMBPOSITION, lo);
            return true;
        case VK_END:
            scrollControl(d, c.tmpl.id, SB_THUMBPOSITION, hi);
            return true;
        default:
            return false;
        }
        scrollControl(d, c.tmpl.id, code);
        return true;
    }
    // Sliders step by 1 and page by a fifth of the range, at least 1. With range 0 to 100 and
    // position 95, Page Down gives 115, clamped to 100. Here Up raises the value, unlike on a
    // scroll bar.
    const int page = std::max(1, (hi - lo) / 5);
    int to = c.scrollPos;
    switch (vk) {
    case VK_LEFT:
    case VK_DOWN:
        to -= 1;
        break;
    case VK_RIGHT:
    case VK_UP:
        to += 1;
        break;
    case VK_PRIOR:
        to -= page;
        break;
    case VK_NEXT:
        to += page;
        break;
    case VK_HOME:
        to = lo;
        break;
    case VK_END:
        to = hi;
        break;
    default:
        return false;
    }
    to = std::clamp(to, lo, hi);
    // dragSlider runs only when the value changes, but the key counts as consumed either way.
    if (to != c.scrollPos) dragSlider(d, c.tmpl.id, to);
    return true;
}

// Each call reads the window rectangle afresh, so every comparison in the tabGroupOf sort queries
// both windows.
int top(const Dialog* d) {
    Rect r;
    getWindowRect(d->window, &r);
    return r.top;
}
int left(const Dialog* d) {
    Rect r;
    getWindowRect(d->window, &r);
    return r.left;
}
} // namespace

Dialog* focusedDialog() {
    return focused() ? gFocus.dialog : nullptr;
}

int focusedControlId() {
    Control* c = focused();
    return c ? c->tmpl.id : -1;
}

bool panelsHaveKeyboard() {
    if (!focused()) return false;
    // A detached view is shown alone, without the panels.
    if (state().detached) return false;
    // A modal dialog or a hidden one leaves the keyboard outside the panels even when it holds
    // focus.
    return shown(gFocus.dialog->window) && !gFocus.dialog->modal;
}

bool focusControl(Dialog* d, int id) {
    const int index = indexOf(d, id);
    // A dead dialog, an unknown id or a control that cannot take focus returns false and leaves
    // focus unchanged.
    if (!live(d) || index < 0 || !canFocus(d, static_cast<size_t>(index))) return false;
    setFocus(d, index);
    return true;
}

void focusView() {
    // Clears the dialog, the index and both flags.
    gFocus = Focus{};
}

void focusForgetDialog(Dialog* d) {
    if (d && d == gFocus.dialog) focusView();
}

// A radio button is a stop only if it is the group's checked usable button. With none checked, the
// first usable button is the stop.
bool isTabStop(const Dialog* d, size_t index) {
    if (!canFocus(d, index)) return false;
    if (d->controls[index].tmpl.type != ControlType::Radio) return true;
    // A radio group is one stop: the checked button, else the first usable one.
    size_t first = 0, last = 0;
    radioGroup(d, index, &first, &last);
    for (size_t i = first; i <= last; ++i)
        if (canFocus(d, i) && d->controls[i].check) return i == index;
    for (size_t i = first; i <= last; ++i)
        if (canFocus(d, i)) return i == index;
    return false;
}

std::vector<Dialog*> tabGroupOf(const Dialog* d) {
    // A null dialog gives a null home, so the group is the dialogs not under a floating window.
    // Modal and hidden dialogs are left out.
    WindowRec* home = d && d->window ? floatingAncestor(d->window) : nullptr;
    std::vector<Dialog*> group;
    for (Dialog* x : liveDialogs()) {
        if (x->modal || !x->window || !shown(x->window)) continue;
        if (floatingAncestor(x->window) != home) continue;
        group.push_back(x);
    }
    // The stable sort keeps liveDialogs order for dialogs at the same position.
    std::stable_sort(group.begin(), group.end(), [](const Dialog* a, const Dialog* b) {
        return top(a) != top(b) ? top(a) < top(b) : left(a) < left(b);
    });
    return group;
}

// Returns false only when the group has no stops. When focus is outside the group, forward goes to
// the first stop and backward to the last. With 4 stops and focus at 0, backward gives ((0 - 1) %
// 4 + 4) % 4 = 3.
bool tabFocus(const std::vector<Dialog*>& group, bool backward) {
    std::vector<std::pair<Dialog*, int>> stops;
    int at = -1;
    for (Dialog* d : group) {
        for (size_t i = 0; i < d->controls.size(); ++i) {
            const bool here = d == gFocus.dialog && static_cast<int>(i) == gFocus.index;
            // The focused control counts even if it is not a stop (a radio
            // button that is not the checked one), so Tab goes on from it.
            if (here) at = static_cast<int>(stops.size());
            if (here || isTabStop(d, i)) stops.emplace_back(d, static_cast<int>(i));
        }
    }
    const int n = static_cast<int>(stops.size());
    // When the lone stop is already focused, it returns true without moving focus.
    if (n == 0 || (n == 1 && at == 0)) return n == 1;
    int next;
    if (at < 0)
        next = backward ? n - 1 : 0;
    else
        next = ((at + (backward ? -1 : 1)) % n + n) % n;
    Dialog* to = stops[static_cast<size_t>(next)].first;
    const int index = stops[static_cast<size_t>(next)].second;
    setFocus(to, index);
    // A field reached by Tab has its text selected, to be typed over.
    gFocus.selectAll = to->controls[static_cast<size_t>(index)].tmpl.type == ControlType::Edit;
    return true;
}

bool tabIntoPanels(bool backward) {
    // A detached view shows no panels, so Tab cannot enter them.
    if (state().detached) return false;
    return tabFocus(tabGroupOf(nullptr), backward);
}

void setTabLeavesView(bool on) {
    gTabLeavesView = on;
}

bool tabLeavesView() {
    return gTabLeavesView;
}

// Returns true when the key is consumed. Tab, F6 and Esc are handled before the focused control's
// usability is checked.
bool panelKey(int vk, bool shift, bool ctrl) {
    Control* c = focused();
    if (!c) return false;
    Dialog* d = gFocus.dialog;
    // Ctrl+Tab, which brought the keyboard here from the view, goes on as Tab.
    if (vk == VK_TAB) return tabFocus(tabGroupOf(d), shift);
    if (vk == VK_F6) {
        // The next window of panels: the docked ones, then each floating
        // window in turn.
        std::vector<WindowRec*> homes{nullptr};
        for (WindowRec* w : state().windows)
            if (w != state().main && w->parent && !(w->style & WS_CHILD) && !w->offscreen && shown(w))
                homes.push_back(w);
        WindowRec* here = d->window ? floatingAncestor(d->window) : nullptr;
        const int n = static_cast<int>(homes.size());
        int at = static_cast<int>(std::find(homes.begin(), homes.end(), here) - homes.begin());
        // A home that is not in the list is treated as the docked panels.
        if (at >= n) at = 0;
        // Each other home is tried in turn in the chosen direction, and k = n comes back to the
        // current one. Focus is cleared first so that tabFocus starts at the group's first stop,
        // and it is restored if that home has no stops.
        for (int k = 1; k <= n; ++k) {
            WindowRec* w = homes[static_cast<size_t>(((at + (shift ? -k : k)) % n + n) % n)];
            std::vector<Dialog*> group;
            for (Dialog* x : liveDialogs())
                if (!x->modal && x->window && shown(x->window) && floatingAncestor(x->window) == w)
                    group.push_back(x);
            if (group.empty()) continue;
            const Focus before = gFocus;
            focusView();
            if (tabFocus(tabGroupOf(group.front()), false)) return true;
            gFocus = before;
        }
        // Consumed even when no home could take focus.
        return true;
    }
    if (vk == VK_ESCAPE) {
        // Esc leaves the panels for the view; a window that Esc puts away goes.
        WindowRec* w = d->window ? floatingAncestor(d->window) : nullptr;
        focusView();
        if (w && w->closeOnEscape) pressCloseBox(w);
        return true;
    }
    // A hidden or disabled focused control leaves other keys unconsumed.
    if (!usable(*c)) return false;
    const bool press = vk == VK_SPACE || vk == VK_RETURN;
    switch (c->tmpl.type) {
    case ControlType::Button:
    case ControlType::DefButton:
    case ControlType::CheckBox:
        if (!press) return false;
        pressControl(d, c->tmpl.id);
        return true;
    case ControlType::Radio:
        if (press) {
            if (!c->check) pressControl(d, c->tmpl.id);
            return true;
        }
        return radioKey(d, vk);
    case ControlType::ListBox:
        // Ctrl+Space toggles the caret entry of a multi-select list.
        if (vk == VK_SPACE && c->isMultiSelect() && ctrl && c->selection >= 0) {
            toggleListItem(d, c->tmpl.id, c->selection);
            return true;
        }
        return listKey(d, *c, vk, shift);
    case ControlType::ComboBox:
        // Combo boxes ignore Shift, so they never get range selection.
        return listKey(d, *c, vk, false);
    case ControlType::Slider:
    case ControlType::ScrollBar:
        return barKey(d, *c, vk);
    default:
        return false;
    }
}

void controlClicked(Dialog* d, int id) {
    const int index = indexOf(d, id);
    if (!live(d) || index < 0 || !canFocus(d, static_cast<size_t>(index))) return;
    const ControlType t = d->controls[static_cast<size_t>(index)].tmpl.type;
    // Edits, lists and combo boxes take focus on any click. Other controls take it only when the
    // panels already have the keyboard, so clicking a button does not pull the keyboard away from
    // the view.
    const bool typedAt = t == ControlType::Edit || t == ControlType::ListBox || t == ControlType::ComboBox;
    if (typedAt || panelsHaveKeyboard()) {
        setFocus(d, index);
        // A clicked field becomes active by the click itself, its caret where
        // the click put it.
        gFocus.activate = false;
    }
}

// Returns the flag and clears it, so only the first caller after a Tab sees true.
bool takeFocusSelectAll() {
    const bool v = gFocus.selectAll;
    gFocus.selectAll = false;
    return v;
}

// Returns the flag and clears it. A click clears it too, so the flag is true only after focus
// moved to an edit field by other means.
bool takeFocusActivate() {
    const bool v = gFocus.activate;
    gFocus.activate = false;
    return v;
}

} // namespace platform
