#pragma once
// The keyboard's owner among the panels' controls, and what the keys do to
// the control that has it, as in a desktop dialog: Tab and Shift+Tab move
// through the controls in order, Space and Enter press a button or flip a tick
// box, the arrows move a list's, a combo box's or a radio group's choice.
// While no control has the keyboard, the main window (the 3D view, the
// performance) has it. Works on the dialog model alone: tests drive it
// without a window system.
#include <vector>

#include "platform/Dialog.h"

namespace platform {

// The control that has the keyboard, or null and -1 when the view has it.
Dialog* focusedDialog();
int focusedControlId();
// A control of the panels has the keyboard (and the panels are drawn).
bool panelsHaveKeyboard();

// Gives the keyboard to a control (false, and nothing changes, when the
// control cannot take it: hidden, disabled, a label or a read-only field).
bool focusControl(Dialog* d, int id);
// The keyboard goes back to the main window (the view).
void focusView();
// Forgets a dialog that goes away; the view gets the keyboard if it had it.
void focusForgetDialog(Dialog* d);

// Whether a control stops Tab: shown and enabled edit fields that take
// typing, buttons, tick boxes, lists, combo boxes, track and scroll bars, and
// of a group of radio buttons the checked one (the first when none is).
bool isTabStop(const Dialog* d, size_t index);
// The dialogs whose controls one Tab cycle goes through, in the order they
// are laid out (top to bottom, then left to right): the docked panels
// together, or one floating window's dialogs. The group of the window that
// holds d, or the docked panels for null.
std::vector<Dialog*> tabGroupOf(const Dialog* d);
// Tab (or Shift+Tab) within the given dialogs: from the focused control to
// the next stop, around at the end; from outside them to the first (or
// last). False when they have no stop.
bool tabFocus(const std::vector<Dialog*>& group, bool backward);
// Tab from the view: into the docked panels.
bool tabIntoPanels(bool backward);
// Whether Tab in the view goes into the panels (it does unless a performance
// runs: then the view's keys are all the performance's). Ctrl+Tab goes into
// them either way: it is the program's chord, never the performance's key.
void setTabLeavesView(bool on);
bool tabLeavesView();

// A key pressed while the panels have the keyboard (virtual-key code and
// modifiers). True when it did something. Edit fields type for themselves:
// for them only Tab, F6 and Esc count. Ctrl+Tab moves on as Tab does.
bool panelKey(int vk, bool shift, bool ctrl);

// A click on a control: edit fields, lists and combo boxes take the keyboard
// (they are there to be typed at); a button or tick box takes it only when
// the panels already have it, so a click on Record or Go leaves the keys with
// the performance.
void controlClicked(Dialog* d, int id);

// Set when the keyboard came to an edit field by Tab: its text is selected as
// it becomes active. Read and cleared by the view.
bool takeFocusSelectAll();
// Set whenever the keyboard came to an edit field; the view makes the field
// active once. Read and cleared by the view.
bool takeFocusActivate();

} // namespace platform
