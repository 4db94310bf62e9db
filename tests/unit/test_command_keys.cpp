// The program's own Ctrl commands while a performance runs and a take is
// recorded: their keys belong to the program, so neither the script's key
// handlers nor the take see them; other Ctrl chords are the performer's. A
// started performance has the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Dialog.h"
#include "platform/KeyboardFocus.h"
#include "platform/Window.h"
#include "support/LiveEngine.h"

namespace {

const int kCtrl = 0x11;

struct Chord {
    const char* name;
    char letter;
    bool command;
};

// The handlers note every press and release of the letters below.
std::string handlers() {
    std::string text;
    for (char c : std::string("AGRLTDHX")) {
        const std::string k(1, c);
        text += "onevent KBD 0 press KEY_" + k + "\nnote('" + k + "');\nendonevent\n";
        text += "onevent KBD 0 release KEY_" + k + "\nnote('" + k + " up');\nendonevent\n";
    }
    return text;
}

// Ctrl down, the letter down, its character, the letter up, Ctrl up: what
// the main window hands the Engine for a chord.
void pressChord(Engine& e, char letter) {
    e.handleKey(1, kCtrl, 0);
    e.handleKey(1, letter, 0);
    e.handleKey(0, letter - 'A' + 1, 0);
    e.handleKey(2, letter, 0);
    e.handleKey(2, kCtrl, 0);
}

// (kind, code) of each recorded event, in order.
using Events = std::vector<std::pair<int, int>>;
Events recorded(const Recorder& r) {
    Events out;
    for (int i = 0; i < r.eventCount(); ++i)
        out.emplace_back(r.event(i).eventType, r.event(i).keyCode);
    return out;
}

} // namespace

TEST(CommandKeys, TheProgramsCommandsReachNeitherThePerformanceNorTheTake) {
    const Chord chords[] = {
        {"Ctrl+R opens the Record panel", 'R', true},
        {"Ctrl+L switches the camera light", 'L', true},
        {"Ctrl+T steps the texture filter", 'T', true},
        {"Ctrl+D shows the diagnostics", 'D', true},
        {"Ctrl+A is the performer's while performing", 'A', false},
        {"Ctrl+H is no command", 'H', false},
    };
    for (const Chord& c : chords) {
        SCOPED_TRACE(c.name);
        scripttest::LiveEngine t;
        ASSERT_TRUE(t.load(handlers()));
        t.togglePerformance();
        ASSERT_EQ(t.e.performing, 1);
        Recorder& r = t.e.recorder;
        r.setRecordKbd(1);
        r.running = 1;
        t.frame(0.1);
        t.take();
        pressChord(t.e, c.letter);
        t.frame(0.1);
        const std::vector<std::string> heard = t.take();
        // Ctrl itself is a plain key: no handler hears it here, but the take has it.
        const int ch = c.letter - 'A' + 1;
        if (c.command) {
            EXPECT_TRUE(heard.empty()) << heard.front();
            EXPECT_EQ(recorded(r), (Events{{1, kCtrl}, {2, kCtrl}}));
        } else {
            const std::string k(1, c.letter);
            EXPECT_EQ(heard, (std::vector<std::string>{"note(" + k + ")", "note(" + k + " up)"}));
            EXPECT_EQ(recorded(r), (Events{{1, kCtrl}, {1, c.letter}, {0, ch}, {2, c.letter}, {2, kCtrl}}));
        }
        // A key is the performer's again once the chord is over.
        t.e.handleKey(1, c.letter, 0);
        t.e.handleKey(2, c.letter, 0);
        t.frame(0.1);
        EXPECT_EQ(t.take(), (std::vector<std::string>{"note(" + std::string(1, c.letter) + ")",
                                                      "note(" + std::string(1, c.letter) + " up)"}));
    }
}

TEST(CommandKeys, CtrlGStartingAPerformanceLeavesNoReleaseOfGInIt) {
    scripttest::LiveEngine t;
    ASSERT_TRUE(t.load(handlers()));
    Recorder& r = t.e.recorder;
    r.setRecordKbd(1);
    r.running = 1;
    // Ctrl+G starts the performance between the G's press and its release.
    pressChord(t.e, 'G');
    ASSERT_EQ(t.e.performing, 1);
    t.frame(0.1);
    EXPECT_TRUE(t.take().empty());
    // Only the release of Ctrl came after the start.
    EXPECT_EQ(recorded(r), (Events{{2, kCtrl}}));
    // Ctrl+G again stops it; its keys are heard by nobody either.
    pressChord(t.e, 'G');
    EXPECT_EQ(t.e.performing, 0);
    EXPECT_TRUE(t.take().empty());
}

TEST(CommandKeys, ChordsTypedWhileThePanelsHaveTheKeyboardRunOnlyTheProgramsCommands) {
    // The platform hands the Engine just the chord's control character then.
    scripttest::LiveEngine t;
    ASSERT_TRUE(t.load(handlers() + "onevent KBD 0 char KEY_BACK\nnote('char 8');\nendonevent\n"));
    t.togglePerformance();
    ASSERT_EQ(t.e.performing, 1);
    Recorder& r = t.e.recorder;
    r.setRecordKbd(1);
    r.running = 1;
    t.frame(0.1);
    t.take();
    // Ctrl+H (8) is no command: nobody hears it, the take does not keep it.
    EXPECT_EQ(t.e.handleShortcut(8), -1);
    t.frame(0.1);
    EXPECT_TRUE(t.take().empty());
    EXPECT_EQ(r.eventCount(), 0);
    // Ctrl+G is: the performance stops, and nothing of it was heard either.
    EXPECT_EQ(t.e.handleShortcut(7), 0);
    EXPECT_EQ(t.e.performing, 0);
    EXPECT_TRUE(t.take().empty());
    EXPECT_EQ(r.eventCount(), 0);
}

namespace {
const platform::DialogTemplate kButtonPanel{
    9311, "", 100, 40, {{platform::ControlType::Button, 70, "Record", 0, 0, 60, 20}}};
} // namespace

TEST(CommandKeys, AStartedPerformanceHasTheKeyboardTabIncluded) {
    platform::registerDialogTemplate(&kButtonPanel);
    platform::Dialog* d = platform::createDialog(9311, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    platform::showWindow(d->window, true);
    scripttest::LiveEngine t;
    ASSERT_TRUE(t.load(handlers()));
    ASSERT_TRUE(platform::focusControl(d, 70));
    EXPECT_TRUE(platform::tabLeavesView());
    t.togglePerformance();
    ASSERT_EQ(t.e.performing, 1);
    EXPECT_EQ(platform::focusedDialog(), nullptr);
    EXPECT_FALSE(platform::tabLeavesView());
    t.togglePerformance();
    EXPECT_TRUE(platform::tabLeavesView());
    platform::destroyDialog(d);
    platform::dispatchPendingMessages();
}
