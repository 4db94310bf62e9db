// The panels' keyboard as a desktop dialog has it, on the dialog model alone:
// the order Tab goes through the controls, what Space, Enter and the arrows
// do to the control that has the keyboard, and when a click takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/KeyboardFocus.h"
#include "platform/Window.h"

using namespace platform;

namespace {
struct Note {
    unsigned message, id, code;
};
std::vector<Note> gNotes;

intptr_t noteProc(Dialog*, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) gNotes.push_back({message, loWord(wParam), hiWord(wParam)});
    if (message == WM_HSCROLL) gNotes.push_back({message, static_cast<unsigned>(lParam), loWord(wParam)});
    return 0;
}

constexpr int kLabel = 40, kName = 41, kShown = 42, kApply = 43, kTick = 44, kNormal = 45, kLoop = 46,
              kPingPong = 47, kList = 48, kCamera = 49, kGone = 50, kOff = 51, kBar = 52, kTrack = 53,
              kMulti = 54;
const DialogTemplate kPanel{9301,
                            "",
                            400,
                            300,
                            {
                                {ControlType::Static, kLabel, "Name", 0, 0, 40, 16},
                                {ControlType::Edit, kName, "", 40, 0, 60, 20},
                                {ControlType::Edit, kShown, "0.5", 110, 0, 60, 20, ES_READONLY},
                                {ControlType::Button, kApply, "Apply", 180, 0, 60, 20},
                                {ControlType::CheckBox, kTick, "Lighting", 0, 30, 80, 20},
                                {ControlType::Radio, kNormal, "Normal", 0, 60, 60, 20},
                                {ControlType::Radio, kLoop, "Loop", 60, 60, 60, 20},
                                {ControlType::Radio, kPingPong, "PingPong", 120, 60, 60, 20},
                                {ControlType::GroupBox, -1, "Lists", 0, 90, 300, 120},
                                {ControlType::ListBox, kList, "", 0, 100, 100, 100},
                                {ControlType::ComboBox, kCamera, "", 110, 100, 100, 20},
                                {ControlType::Button, kGone, "Hidden", 220, 100, 60, 20, CTL_HIDDEN},
                                {ControlType::Button, kOff, "Off", 220, 130, 60, 20, WS_DISABLED},
                                {ControlType::ScrollBar, kBar, "", 0, 220, 200, 16},
                                {ControlType::Slider, kTrack, "", 0, 240, 200, 16},
                                {ControlType::ListBox, kMulti, "", 220, 160, 100, 100, LBS_EXTENDEDSEL},
                            }};

const DialogTemplate kSecond{9302,
                             "",
                             100,
                             40,
                             {
                                 {ControlType::Button, kApply, "Top", 0, 0, 60, 20},
                             }};

class KeyboardFocus : public ::testing::Test {
  protected:
    void SetUp() override {
        registerDialogTemplate(&kPanel);
        registerDialogTemplate(&kSecond);
        focusView();
        d = createDialog(9301, nullptr, noteProc, nullptr);
        ASSERT_NE(d, nullptr);
        showWindow(d->window, true);
        for (const char* name : {"front", "side", "top", "back", "sky"})
            listAddString(d, kList, name);
        for (const char* name : {"_SET_DEFCAM_", "front", "side"})
            listAddString(d, kCamera, name);
        for (const char* name : {"a", "b", "c", "d", "e"})
            listAddString(d, kMulti, name);
        checkDlgButton(d, kLoop, 1);
        setScrollRange(d, kTrack, 0, 100);
        setScrollPos(d, kTrack, 50);
        dispatchPendingMessages();
        gNotes.clear();
    }
    void TearDown() override {
        focusView();
        destroyDialog(d);
        dispatchPendingMessages();
    }
    // The notes the keys posted, delivered.
    std::vector<Note> notes() {
        dispatchPendingMessages();
        std::vector<Note> n;
        n.swap(gNotes);
        return n;
    }
    int tab(bool backward = false) {
        EXPECT_TRUE(panelKey(VK_TAB, backward, false));
        return focusedControlId();
    }
    Dialog* d = nullptr;
};
} // namespace

TEST_F(KeyboardFocus, TabGoesThroughEveryKindOfControlInOrderAndAround) {
    EXPECT_FALSE(panelsHaveKeyboard());
    ASSERT_TRUE(tabFocus({d}, false));
    EXPECT_TRUE(panelsHaveKeyboard());
    // Labels, read-only fields, group boxes, hidden and disabled controls
    // are left out; of the radio group only the checked button is a stop.
    std::vector<int> order{focusedControlId()};
    for (int i = 0; i < 9; ++i)
        order.push_back(tab());
    EXPECT_EQ(order,
              (std::vector<int>{kName, kApply, kTick, kLoop, kList, kCamera, kBar, kTrack, kMulti, kName}));
    // Shift+Tab goes back the same way.
    std::vector<int> back;
    for (int i = 0; i < 3; ++i)
        back.push_back(tab(true));
    EXPECT_EQ(back, (std::vector<int>{kMulti, kTrack, kBar}));
    // Backwards from outside starts at the last stop.
    focusView();
    ASSERT_TRUE(tabFocus({d}, true));
    EXPECT_EQ(focusedControlId(), kMulti);
}

TEST_F(KeyboardFocus, CtrlTabInThePanelsGoesOnAsTabDoesAndPressesNothing) {
    // Ctrl+Tab brings the keyboard from the view; pressed again (or held)
    // it goes on through the controls, Ctrl+Shift+Tab back, from a field too.
    ASSERT_TRUE(focusControl(d, kApply));
    EXPECT_TRUE(panelKey(VK_TAB, false, true));
    EXPECT_EQ(focusedControlId(), kTick);
    EXPECT_TRUE(panelKey(VK_TAB, true, true));
    EXPECT_EQ(focusedControlId(), kApply);
    ASSERT_TRUE(focusControl(d, kName));
    EXPECT_TRUE(panelKey(VK_TAB, false, true));
    EXPECT_EQ(focusedControlId(), kApply);
    EXPECT_TRUE(notes().empty());
}

TEST_F(KeyboardFocus, SpaceAndEnterPressTheFocusedButtonAndFlipTheTickBox) {
    struct Case {
        const char* name;
        int control;
        int vk;
        int tickAfter;
    };
    const Case cases[] = {
        {"Space presses a button", kApply, VK_SPACE, 0},
        {"Enter presses a button", kApply, VK_RETURN, 0},
        {"Space ticks a box", kTick, VK_SPACE, 1},
        {"Enter ticks it too", kTick, VK_RETURN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checkDlgButton(d, kTick, 0);
        ASSERT_TRUE(focusControl(d, c.control));
        EXPECT_TRUE(panelKey(c.vk, false, false));
        const std::vector<Note> n = notes();
        ASSERT_EQ(n.size(), 1u);
        EXPECT_EQ(n[0].id, static_cast<unsigned>(c.control));
        EXPECT_EQ(n[0].code, BN_CLICKED);
        EXPECT_EQ(isDlgButtonChecked(d, kTick), c.tickAfter);
    }
    // Again: the ticked box goes off.
    ASSERT_TRUE(focusControl(d, kTick));
    panelKey(VK_SPACE, false, false);
    EXPECT_EQ(isDlgButtonChecked(d, kTick), 0);
    // Other keys do nothing to a button.
    ASSERT_TRUE(focusControl(d, kApply));
    EXPECT_FALSE(panelKey('W', false, false));
    EXPECT_EQ(notes().size(), 1u);
}

TEST_F(KeyboardFocus, ArrowsMoveTheChoiceOfListsComboBoxesAndRadioGroupsAsClicksWould) {
    d->control(kList)->viewRows = 3;
    ASSERT_TRUE(focusControl(d, kList));
    // Nothing chosen yet: Down picks the first entry.
    EXPECT_TRUE(panelKey(VK_DOWN, false, false));
    EXPECT_EQ(listGetCurSel(d, kList), 0);
    panelKey(VK_DOWN, false, false);
    panelKey(VK_DOWN, false, false);
    panelKey(VK_DOWN, false, false);
    EXPECT_EQ(listGetCurSel(d, kList), 3);
    // The list scrolls so the choice stays in sight (three rows shown).
    EXPECT_EQ(listGetTopIndex(d, kList), 1);
    panelKey(VK_END, false, false);
    panelKey(VK_DOWN, false, false); // stays at the end
    EXPECT_EQ(listGetCurSel(d, kList), 4);
    panelKey(VK_HOME, false, false);
    EXPECT_EQ(listGetCurSel(d, kList), 0);
    EXPECT_EQ(listGetTopIndex(d, kList), 0);
    // A letter picks the next entry starting with it.
    panelKey('S', false, false);
    EXPECT_EQ(listGetCurSel(d, kList), 1);
    panelKey('S', false, false);
    EXPECT_EQ(listGetCurSel(d, kList), 4);
    std::vector<Note> n = notes();
    // One change for each move (the Down at the end moved nothing).
    EXPECT_EQ(n.size(), 8u);
    for (const Note& x : n) {
        EXPECT_EQ(x.id, static_cast<unsigned>(kList));
        EXPECT_EQ(x.code, LBN_SELCHANGE);
    }

    listSetCurSel(d, kCamera, 0);
    ASSERT_TRUE(focusControl(d, kCamera));
    panelKey(VK_DOWN, false, false);
    EXPECT_EQ(listGetCurSel(d, kCamera), 1);
    panelKey(VK_UP, false, false);
    panelKey(VK_UP, false, false);
    EXPECT_EQ(listGetCurSel(d, kCamera), 0);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].code, CBN_SELCHANGE);

    // Radio buttons: the arrows move the check around the group.
    ASSERT_TRUE(focusControl(d, kLoop));
    panelKey(VK_RIGHT, false, false);
    EXPECT_EQ(focusedControlId(), kPingPong);
    EXPECT_EQ(isDlgButtonChecked(d, kPingPong), 1);
    EXPECT_EQ(isDlgButtonChecked(d, kLoop), 0);
    panelKey(VK_DOWN, false, false);
    EXPECT_EQ(focusedControlId(), kNormal);
    EXPECT_EQ(isDlgButtonChecked(d, kNormal), 1);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1].id, static_cast<unsigned>(kNormal));
    // The checked button is now the group's stop.
    EXPECT_TRUE(isTabStop(d, 5));
    EXPECT_FALSE(isTabStop(d, 6));
}

TEST_F(KeyboardFocus, ShiftAndArrowsChooseARangeInAMultiSelectionList) {
    ASSERT_TRUE(focusControl(d, kMulti));
    panelKey(VK_DOWN, false, false);
    panelKey(VK_DOWN, false, false); // b
    panelKey(VK_DOWN, true, false);
    panelKey(VK_DOWN, true, false); // b to d
    int sel[8];
    ASSERT_EQ(listGetSelItems(d, kMulti, sel, 8), 3);
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(sel[2], 3);
    // A plain arrow leaves one entry chosen again.
    panelKey(VK_UP, false, false);
    ASSERT_EQ(listGetSelItems(d, kMulti, sel, 8), 1);
    EXPECT_EQ(sel[0], 2);
    // Ctrl+Space adds the entry at the caret... and takes it away.
    panelKey(VK_SPACE, false, true);
    EXPECT_EQ(listGetSelCount(d, kMulti), 0);
}

TEST_F(KeyboardFocus, ArrowsMoveScrollBarsAndTrackBars) {
    ASSERT_TRUE(focusControl(d, kBar));
    panelKey(VK_RIGHT, false, false);
    panelKey(VK_NEXT, false, false);
    std::vector<Note> n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].message, WM_HSCROLL);
    EXPECT_EQ(n[0].code, SB_LINERIGHT);
    EXPECT_EQ(n[1].code, SB_PAGERIGHT);
    ASSERT_TRUE(focusControl(d, kTrack));
    panelKey(VK_RIGHT, false, false);
    EXPECT_EQ(getScrollPos(d, kTrack), 51);
    panelKey(VK_HOME, false, false);
    EXPECT_EQ(getScrollPos(d, kTrack), 0);
}

TEST_F(KeyboardFocus, ClicksOnFieldsAndListsTakeTheKeyboardButtonsOnlyWhenThePanelsHaveIt) {
    // With the keyboard in the view, a click on a button or tick box leaves
    // it there: the performance keeps its keys.
    controlClicked(d, kApply);
    controlClicked(d, kTick);
    EXPECT_FALSE(panelsHaveKeyboard());
    controlClicked(d, kShown); // read-only: nothing to type
    EXPECT_FALSE(panelsHaveKeyboard());
    controlClicked(d, kList);
    EXPECT_TRUE(panelsHaveKeyboard());
    EXPECT_EQ(focusedControlId(), kList);
    // Now a button takes it.
    controlClicked(d, kApply);
    EXPECT_EQ(focusedControlId(), kApply);
    focusView();
    controlClicked(d, kName);
    EXPECT_EQ(focusedControlId(), kName);
    // A click makes the field active by itself, its text not selected; Tab
    // makes it active, selected.
    EXPECT_FALSE(takeFocusActivate());
    EXPECT_FALSE(takeFocusSelectAll());
    focusControl(d, kTick);
    tab(true);
    EXPECT_EQ(focusedControlId(), kApply);
    tab(true);
    EXPECT_EQ(focusedControlId(), kName);
    EXPECT_TRUE(takeFocusActivate());
    EXPECT_FALSE(takeFocusActivate());
    EXPECT_TRUE(takeFocusSelectAll());
    // A field types its own keys: Space and the arrows are not the panels'.
    EXPECT_FALSE(panelKey(VK_SPACE, false, false));
    EXPECT_FALSE(panelKey(VK_LEFT, false, false));
    EXPECT_TRUE(notes().empty());
}

TEST_F(KeyboardFocus, TheViewGetsTheKeyboardBackOnEscAndWhenTheControlGoes) {
    ASSERT_TRUE(focusControl(d, kList));
    EXPECT_TRUE(panelKey(VK_ESCAPE, false, false));
    EXPECT_FALSE(panelsHaveKeyboard());
    EXPECT_EQ(focusedDialog(), nullptr);
    // Hidden controls and labels never take it.
    EXPECT_FALSE(focusControl(d, kGone));
    EXPECT_FALSE(focusControl(d, kOff));
    EXPECT_FALSE(focusControl(d, kLabel));
    EXPECT_FALSE(focusControl(d, 9999));
    // A hidden panel does not keep it; a destroyed one is forgotten.
    ASSERT_TRUE(focusControl(d, kApply));
    showWindow(d->window, false);
    EXPECT_FALSE(panelsHaveKeyboard());
    showWindow(d->window, true);
    EXPECT_TRUE(panelsHaveKeyboard());
    destroyDialog(d);
    dispatchPendingMessages();
    d = nullptr;
    EXPECT_EQ(focusedDialog(), nullptr);
    EXPECT_FALSE(panelsHaveKeyboard());
    EXPECT_FALSE(panelKey(VK_SPACE, false, false));
}

TEST_F(KeyboardFocus, TabGoesThroughTheDockedPanelsTopToBottom) {
    // A second panel above the first: its button comes first.
    Dialog* above = createDialog(9302, nullptr, noteProc, nullptr);
    ASSERT_NE(above, nullptr);
    moveWindow(d->window, 0, 40, 400, 300);
    moveWindow(above->window, 0, 0, 100, 40);
    showWindow(above->window, true);
    ASSERT_TRUE(tabIntoPanels(false));
    EXPECT_EQ(focusedDialog(), above);
    EXPECT_EQ(tab(), kName);
    EXPECT_EQ(focusedDialog(), d);
    // From the first panel's last stop on to the other one.
    ASSERT_TRUE(focusControl(d, kMulti));
    tab();
    EXPECT_EQ(focusedDialog(), above);
    // Shift+Tab from the view starts at the end.
    focusView();
    ASSERT_TRUE(tabIntoPanels(true));
    EXPECT_EQ(focusedControlId(), kMulti);
    destroyDialog(above);
    dispatchPendingMessages();
}
