// The dialog model's controls driven by id, as the desktop panels use them:
// scroll bars, multi-selection lists, combo boxes with an edit field,
// template style bits, and the panel that hosts a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panels/DialogPanel.h"
#include "platform/Audio.h"
#include "platform/Dialog.h"
#include "platform/Window.h"

using namespace platform;

namespace {
struct Seen {
    unsigned message;
    unsigned low;
    unsigned high;
    LPARAM lParam;
};
std::vector<Seen> gSeen;

intptr_t recordingProc(Dialog*, unsigned message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back({message, loWord(wParam), hiWord(wParam), lParam});
    return 0;
}

constexpr int kBar = 30, kTrack = 31, kList = 32, kCombo = 33, kReadOnly = 34, kHidden = 35, kDisabled = 36,
              kDefault = 37, kPlainList = 38;
const DialogTemplate kControls{9101,
                               "Controls",
                               300,
                               200,
                               {
                                   {ControlType::ScrollBar, kBar, "", 0, 0, 200, 16},
                                   {ControlType::Slider, kTrack, "", 0, 20, 200, 16},
                                   {ControlType::ListBox, kList, "", 0, 40, 100, 80, LBS_EXTENDEDSEL},
                                   {ControlType::ComboBox, kCombo, "", 110, 40, 100, 20, CBS_DROPDOWN},
                                   {ControlType::Edit, kReadOnly, "0.00", 110, 70, 60, 20, ES_READONLY},
                                   {ControlType::Static, kHidden, "Value", 110, 100, 60, 20, CTL_HIDDEN},
                                   {ControlType::ListBox, kDisabled, "", 200, 40, 80, 80, WS_DISABLED},
                                   {ControlType::Button, kDefault, "Go", 200, 130, 60, 20, BS_DEFPUSHBUTTON},
                                   {ControlType::ListBox, kPlainList, "", 0, 130, 100, 60},
                               }};

Dialog* makeDialog() {
    registerDialogTemplate(&kControls);
    gSeen.clear();
    Dialog* d = createDialog(9101, nullptr, recordingProc, nullptr);
    gSeen.clear();
    return d;
}

std::vector<int> selectedItems(const Dialog* d, int id) {
    int buf[16];
    int n = listGetSelItems(d, id, buf, 16);
    return std::vector<int>(buf, buf + (n > 0 ? n : 0));
}
} // namespace

TEST(DialogControls, ScrollBarsReportEveryRequestAndMoveOnlyWhenTold) {
    Dialog* d = makeDialog();
    setScrollRange(d, kBar, 0, 100);
    setScrollPos(d, kBar, 40);
    setScrollRange(d, kTrack, 0, 50);
    setScrollPos(d, kTrack, 40);
    const struct {
        unsigned code;
        int thumb;
        unsigned barReports; // the position a scroll bar reports with the code
        int trackAfter;      // where a track bar moves itself
    } cases[] = {
        {SB_LINELEFT, 0, 0, 39},        {SB_LINERIGHT, 0, 0, 40}, {SB_PAGELEFT, 0, 0, 30},
        {SB_PAGERIGHT, 0, 0, 40},       {SB_PAGERIGHT, 0, 0, 50}, {SB_THUMBTRACK, 70, 70, 50},
        {SB_THUMBPOSITION, 12, 12, 12}, {SB_LINELEFT, 0, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        gSeen.clear();
        scrollControl(d, kBar, c.code, c.thumb);
        scrollControl(d, kTrack, c.code, c.thumb);
        dispatchPendingMessages();
        ASSERT_EQ(gSeen.size(), 2u);
        EXPECT_EQ(gSeen[0].message, WM_HSCROLL);
        EXPECT_EQ(gSeen[0].low, c.code);
        EXPECT_EQ(gSeen[0].high, c.barReports);
        EXPECT_EQ(gSeen[0].lParam, kBar);
        // The scroll bar waits for its dialog; the track bar has moved (a page
        // is a fifth of its range, and it stays inside the range).
        EXPECT_EQ(getScrollPos(d, kBar), 40);
        EXPECT_EQ(getScrollPos(d, kTrack), c.trackAfter);
        EXPECT_EQ(gSeen[1].lParam, kTrack);
        EXPECT_EQ(gSeen[1].high, static_cast<unsigned>(c.trackAfter));
    }
    // A disabled bar sends nothing.
    enableControl(d, kBar, false);
    gSeen.clear();
    scrollControl(d, kBar, SB_LINERIGHT);
    dispatchPendingMessages();
    EXPECT_TRUE(gSeen.empty());
    destroyDialog(d);
}

TEST(DialogControls, ListsHoldSeveralSelectedEntriesATopIndexAndEditedEntries) {
    Dialog* d = makeDialog();
    for (const char* name : {"head", "neck", "torso", "arm", "leg"})
        listAddString(d, kList, name);
    // Insert before an entry and at the end; out of range is refused.
    EXPECT_EQ(listInsertString(d, kList, 1, "hat"), 1);
    EXPECT_EQ(listInsertString(d, kList, -1, "foot"), 6);
    EXPECT_EQ(listInsertString(d, kList, 99, "x"), -1);
    char text[16];
    EXPECT_EQ(listGetText(d, kList, 1, text, sizeof text), 3);
    EXPECT_STREQ(text, "hat");
    EXPECT_EQ(listGetTextLen(d, kList, 6), 4);
    EXPECT_EQ(listGetTextLen(d, kList, 7), -1);

    // A click selects one entry; Ctrl-clicks add and remove.
    selectListItem(d, kList, 2);
    toggleListItem(d, kList, 4);
    toggleListItem(d, kList, 5);
    toggleListItem(d, kList, 2);
    EXPECT_EQ(selectedItems(d, kList), (std::vector<int>{4, 5}));
    EXPECT_EQ(listGetSelCount(d, kList), 2);
    EXPECT_EQ(listGetSel(d, kList, 4), 1);
    EXPECT_EQ(listGetSel(d, kList, 3), 0);
    // Deleting an entry keeps the others' flags with them.
    EXPECT_EQ(listDeleteString(d, kList, 1), 6);
    EXPECT_EQ(selectedItems(d, kList), (std::vector<int>{3, 4}));
    EXPECT_EQ(listDeleteString(d, kList, 9), -1);
    // Select all, unselect all and invert, by the program (no notification).
    size_t notified = gSeen.size();
    listSetSel(d, kList, -1, true);
    EXPECT_EQ(listGetSelCount(d, kList), 6);
    listSetSel(d, kList, -1, false);
    listSetSel(d, kList, 0, true);
    EXPECT_EQ(selectedItems(d, kList), (std::vector<int>{0}));
    // The top index survives all of it.
    listSetTopIndex(d, kList, 3);
    listSetSel(d, kList, 2, true);
    EXPECT_EQ(listGetTopIndex(d, kList), 3);
    listSetTopIndex(d, kList, 40); // no such entry: unchanged
    EXPECT_EQ(listGetTopIndex(d, kList), 3);
    dispatchPendingMessages();
    EXPECT_EQ(gSeen.size() - notified, 4u); // the click and the three Ctrl-clicks
    // A plain list has no multiple selection.
    listAddString(d, kPlainList, "only");
    EXPECT_EQ(listSetSel(d, kPlainList, 0, true), -1);
    EXPECT_EQ(listGetSelCount(d, kPlainList), -1);
    destroyDialog(d);
}

TEST(DialogControls, ComboBoxesKeepTheirEditText) {
    Dialog* d = makeDialog();
    listAddString(d, kCombo, "Default Device");
    listAddString(d, kCombo, "USB Microphone");
    char text[32];
    selectListItem(d, kCombo, 1);
    getDlgItemText(d, kCombo, text, sizeof text);
    EXPECT_STREQ(text, "USB Microphone");
    typeIntoControl(d, kCombo, "camera02");
    getDlgItemText(d, kCombo, text, sizeof text);
    EXPECT_STREQ(text, "camera02");
    EXPECT_EQ(listGetCurSel(d, kCombo), 1);
    setDlgItemText(d, kCombo, "set by the program");
    getDlgItemText(d, kCombo, text, sizeof text);
    EXPECT_STREQ(text, "set by the program");
    dispatchPendingMessages();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].high, CBN_SELCHANGE);
    EXPECT_EQ(gSeen[1].high, CBN_EDITCHANGE);
    destroyDialog(d);
}

TEST(DialogControls, TemplateStyleBitsSetTheStartingState) {
    Dialog* d = makeDialog();
    EXPECT_FALSE(d->control(kHidden)->visible);
    EXPECT_FALSE(d->control(kDisabled)->enabled);
    EXPECT_TRUE(d->control(kReadOnly)->enabled);
    // Nobody types into a read-only edit; the program writes it.
    typeIntoControl(d, kReadOnly, "9.99");
    char text[16];
    getDlgItemText(d, kReadOnly, text, sizeof text);
    EXPECT_STREQ(text, "0.00");
    setDlgItemText(d, kReadOnly, "1.25");
    getDlgItemText(d, kReadOnly, text, sizeof text);
    EXPECT_STREQ(text, "1.25");
    // A disabled list takes no clicks until enabled.
    listAddString(d, kDisabled, "entry");
    selectListItem(d, kDisabled, 0);
    EXPECT_EQ(listGetCurSel(d, kDisabled), -1);
    // Enter presses the button the template marks as the default.
    EXPECT_EQ(pressDefaultButton(d), 0);
    dispatchPendingMessages();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_COMMAND);
    EXPECT_EQ(gSeen[0].low, static_cast<unsigned>(kDefault));
    destroyDialog(d);
}

namespace {
// A panel that records what reaches it.
class RecordingPanel : public DialogPanel {
  public:
    std::vector<std::string> got;
    intptr_t onInitDialog(LPARAM param) override {
        got.push_back("init " + std::to_string(param == reinterpret_cast<LPARAM>(engine) ? 1 : 0) +
                      (dialog ? " with dialog" : ""));
        return 1;
    }
    intptr_t onCommand(int id, unsigned code) override {
        got.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        return 1;
    }
    intptr_t onHScroll(int id, unsigned code, int position) override {
        got.push_back("scroll " + std::to_string(id) + " " + std::to_string(code) + " " +
                      std::to_string(position));
        return 1;
    }
    int closes = 0;
    int onClose() override {
        ++closes;
        return 0;
    }
};
} // namespace

TEST(DialogPanel, RoutesTheDialogsMessagesToThePanel) {
    registerDialogTemplate(&kControls);
    RecordingPanel panel;
    panel.engine = reinterpret_cast<Engine*>(&panel); // any pointer the dialog must hand back
    panel.dialogTemplate = 9101;
    panel.init(nullptr, nullptr, 0);
    panel.show();
    ASSERT_NE(panel.dialog, nullptr);
    EXPECT_TRUE(getWindowStyle(panel.window) & WS_CHILD);
    pressControl(panel.dialog, kDefault);
    setScrollRange(panel.dialog, kBar, 0, 10);
    scrollControl(panel.dialog, kBar, SB_THUMBTRACK, 7);
    dispatchPendingMessages();
    EXPECT_EQ(panel.got, (std::vector<std::string>{"init 1 with dialog", "command 37 0", "scroll 30 5 7"}));
}

TEST(DialogPanel, TopLevelPanelsHaveACaptionAndACloseBoxThatClosesThem) {
    registerDialogTemplate(&kControls);
    RecordingPanel panel;
    panel.dialogTemplate = 9101;
    panel.caption = "Record";
    panel.init(nullptr, nullptr, 2);
    panel.show();
    ASSERT_NE(panel.window, nullptr);
    unsigned style = getWindowStyle(panel.window);
    EXPECT_EQ(style & WS_CHILD, 0u);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_STREQ(getWindowTitle(panel.window), "Record");
    Dialog* first = panel.dialog;
    ASSERT_NE(first, nullptr);
    size_t live = liveDialogs().size();

    EXPECT_EQ(pressCloseBox(panel.window), 0);
    dispatchPendingMessages();
    EXPECT_EQ(panel.closes, 1);
    EXPECT_EQ(panel.window, nullptr);
    EXPECT_EQ(panel.dialog, nullptr);
    EXPECT_EQ(liveDialogs().size(), live - 1);
    // Shown again: a new window and dialog, initialised again.
    panel.show();
    ASSERT_NE(panel.dialog, nullptr);
    EXPECT_EQ(std::count(panel.got.begin(), panel.got.end(), std::string("init 1 with dialog")), 2);

    // Child and pop-up panels have no close box.
    RecordingPanel child, popup;
    child.dialogTemplate = popup.dialogTemplate = 9101;
    child.init(nullptr, nullptr, 0);
    popup.init(nullptr, nullptr, 1);
    child.show();
    popup.show();
    EXPECT_EQ(pressCloseBox(child.window), -1);
    EXPECT_EQ(pressCloseBox(popup.window), -1);
    EXPECT_TRUE(getWindowStyle(popup.window) & WS_POPUP);
}

TEST(Audio, ClosingTheVideoLeavesSoundRunning) {
    ASSERT_EQ(startAudio(), 0);
    ASSERT_EQ(initVideo(), 0);
    shutdownVideo();
    EXPECT_TRUE(audioRunning());
    stopAudio();
    EXPECT_FALSE(audioRunning());
}
