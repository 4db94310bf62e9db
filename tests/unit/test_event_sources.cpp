/*
 * Drives the engine's keyboard, mouse and timer sources through scripted performances. Each test
 * loads a script text, starts the performance and raises input, then compares the notes the
 * script's blocks made with what the test expects. take() returns the notes gathered since it was
 * last called, so each step is checked only against what it caused. Table-driven cases feed
 * parameterised suites named from each case's description. Other tests cover the dispatcher's
 * order and its cap of 64 sources, full binding tables, alarm timing against the engine clock, and
 * the key-name table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "support/LiveEngine.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"

using scripttest::caseName;

namespace {

using LiveEngine = scripttest::LiveEngine;

using Notes = std::vector<std::string>;

// A key message as the main window hands it on: kind 0 character, 1 key
// down, 2 key up.
struct Key {
    int kind;
    // Holds a character for kind 0 and a key code for kinds 1 and 2. For example, 32 is space, as
    // the key-name table below checks.
    int code;
};

// One parameterised case: the script to load, the key messages sent in order once performing, and
// the notes expected in order, each written as name(argument).
struct KeyCase {
    const char* description;
    const char* script;
    std::vector<Key> keys;
    Notes expected;
};

// Only the listed keys are sent, so the notes show which blocks matched. Every matching KBD block
// runs, in file order. press needs the exact code, while char ignores letter case. A held key
// counts once, and a release without a press is ignored. A block with an unknown source or word is
// dropped, and later blocks still bind.
const KeyCase kKeyCases[] = {
    {"two blocks for the same key both run in file order",
     "onevent KBD 0 press KEY_SPACE\nnote('first');\nendonevent\n"
     "onevent KBD 0 press KEY_SPACE\nnote('second');\nendonevent\n",
     {{1, 32}},
     {"note(first)", "note(second)"}},
    {"press a is the code 97, not the A key",
     "onevent KBD 0 press a\nnote('a');\nendonevent\n",
     {{1, 65}, {1, 97}},
     {"note(a)"}},
    {"char a fires on typing a and A",
     "onevent KBD 0 char a\nnote('typed');\nendonevent\n",
     {{0, 'a'}, {0, 'A'}, {0, 'b'}},
     {"note(typed)", "note(typed)"}},
    {"a key name and a word that only starts like one",
     "onevent KBD 0 press KEY_ESCAPE\nnote('esc');\nendonevent\n"
     "onevent KBD 0 press escape\nnote('e');\nendonevent\n",
     {{1, 101}, {1, 27}},
     {"note(e)", "note(esc)"}},
    {"a held key is one press and a release needs a press",
     "onevent KBD 0 press KEY_F1\nnote('down');\nendonevent\n"
     "onevent KBD 0 release KEY_F1\nnote('up');\nendonevent\n",
     {{2, 112}, {1, 112}, {1, 112}, {1, 112}, {2, 112}, {2, 112}},
     {"note(down)", "note(up)"}},
    {"release without a key binds nothing, the next block still binds",
     "onevent KBD 0 release\nnote('bare');\nendonevent\n"
     "onevent KBD 0 release KEY_0\nnote('zero');\nendonevent\n",
     {{1, 48}, {2, 48}},
     {"note(zero)"}},
    {"an unknown event word binds nothing",
     "onevent KBD 0 hold KEY_A\nnote('hold');\nendonevent\n",
     {{1, 65}, {2, 65}, {0, 'a'}},
     {}},
    {"a source name matches ignoring case",
     "onevent kbd 0 Press key_a\nnote('A');\nendonevent\n",
     {{1, 65}},
     {"note(A)"}},
    {"an unknown source drops the block",
     "onevent KEYS 0 press KEY_A\nnote('lost');\nendonevent\n"
     "onevent KBD 0 press KEY_B\nnote('B');\nendonevent\n",
     {{1, 65}, {1, 66}},
     {"note(B)"}},
    {"press and release codes must be equal, only characters ignore case",
     "onevent KBD 0 press KEY_A\nnote('press');\nendonevent\n",
     {{1, 97}, {0, 'a'}},
     {}},
};

class KeyDelivery : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDelivery, ScriptSeesTheKeys) {
    const KeyCase& c = GetParam();
    LiveEngine live;
    // If the load fails, the script manager's log is printed to show why.
    ASSERT_TRUE(live.load(c.script)) << scripttest::logText(live.e.scriptManager);
    // Blocks run only while performing, so the performance is started and checked before any key
    // is sent.
    live.togglePerformance();
    ASSERT_EQ(live.e.performing, 1);
    // Throws away any notes made while starting, so only the keys' notes are compared.
    live.take();
    for (const Key& k : c.keys)
        live.e.handleKey(k.kind, k.code, 0);
    EXPECT_EQ(live.take(), c.expected);
}

// Names each instance from its case's description and index.
INSTANTIATE_TEST_SUITE_P(EventSources, KeyDelivery, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return caseName(info.param.description, info.index);
                         });

// Two gates apply: the performance must be on, and the keyboard source must be enabled. Keys
// raised while the source is closed do not show up after it reopens.
TEST(EventSources, KeysReachTheScriptOnlyWhilePerformingAndWhileTheSourceIsOn) {
    LiveEngine live;
    ASSERT_TRUE(live.load("onevent KBD 0 press KEY_SPACE\nnote('space');\nendonevent\n"));
    live.e.handleKey(1, 32, 0);
    live.e.handleKey(2, 32, 0);
    EXPECT_EQ(live.take(), Notes{}); // not performing
    live.togglePerformance();
    // enable(0) closes the source but keeps its bindings.
    live.e.keyboardSource.enable(0);
    live.e.handleKey(1, 32, 0);
    live.e.handleKey(2, 32, 0);
    EXPECT_EQ(live.take(), Notes{});
    live.e.keyboardSource.enable(1);
    live.e.handleKey(1, 32, 0);
    EXPECT_EQ(live.take(), Notes{"note(space)"});
}

// Binding does not depend on enabling: a block read while the source is closed is kept and runs
// once the source opens.
TEST(EventSources, DisabledSourcesStillAcceptBindings) {
    LiveEngine live;
    live.e.keyboardSource.enable(0);
    ASSERT_TRUE(live.load("onevent KBD 0 press KEY_SPACE\nnote('space');\nendonevent\n"));
    EXPECT_EQ(live.e.keyboardSource.bindingCount(), 1);
    live.togglePerformance();
    live.e.keyboardSource.enable(1);
    live.e.handleKey(1, 32, 0);
    EXPECT_EQ(live.take(), Notes{"note(space)"});
}

// A new load replaces every source's bindings. Only the new KBD block is left, and the old MOUSE
// and TIMER blocks are gone, even though the new OnPerform sets the same 'tick' alarm.
TEST(EventSources, ANewPerformanceDefinitionLeavesNoBindingsOfThePreviousOne) {
    LiveEngine live;
    ASSERT_TRUE(live.load("onevent KBD 0 press KEY_SPACE\nnote('old');\nendonevent\n"
                          "onevent MOUSE 0 move\nnote('old move');\nendonevent\n"
                          "onevent TIMER 0 alarm tick\nnote('old tick');\nendonevent\n"
                          "sub OnPerform\nsetAlarm(0, 'tick', 1.0);\nendsub\n"));
    ASSERT_TRUE(live.load("onevent KBD 0 press KEY_SPACE\nnote('new');\nendonevent\n"
                          "sub OnPerform\nsetAlarm(0, 'tick', 1.0);\nendsub\n"));
    // No mouse or timer binding survives from the first script.
    EXPECT_EQ(live.e.mouseSource.bindingCount(), 0);
    EXPECT_EQ(live.e.timerSource.bindingCount(), 0);
    live.togglePerformance();
    live.e.handleKey(1, 32, 0);
    live.e.mouseSource.raiseMouse(0, 0, 0.5f, 0.5f, 0);
    // Two seconds pass the 1 s 'tick' alarm; with no TIMER block left, it fires without a note.
    live.frame(2.0);
    EXPECT_EQ(live.take(), Notes{"note(new)"});

    // Loading without the menu's clear-all does not pile up a second set either.
    live.togglePerformance();
    const std::string path = live.dir.file("again.pde");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("onevent KBD 0 press KEY_SPACE\nnote('again');\nendonevent\n", f);
    std::fclose(f);
    ASSERT_EQ(live.e.loadScript(path.c_str()), 0);
    // Exactly one keyboard binding: the earlier file's block did not stay beside the new one.
    EXPECT_EQ(live.e.keyboardSource.bindingCount(), 1);
    live.togglePerformance();
    // The release comes before any press and has no block. Only the press that follows runs the
    // new block.
    live.e.handleKey(2, 32, 0);
    live.e.handleKey(1, 32, 0);
    EXPECT_EQ(live.take(), Notes{"note(again)"});
}

// Each table has a fixed size and drops what comes after it fills. The extra key block, the extra
// timer block and the left-button block are therefore lost, and the alarm past kMaxAlarms is not
// set. Only the 100th mouse block, the last to fit, answers its right press.
TEST(EventSources, FullBindingTablesDropTheRest) {
    LiveEngine live;
    std::string text;
    // 1024 keyboard bindings fit; the one after them is dropped.
    for (int i = 0; i < KeyboardSource::kMaxBindings; ++i)
        text += "onevent KBD 0 press KEY_SPACE\nendonevent\n";
    // If this 1025th block were kept, the space press would note 'key 1025'; the empty blocks
    // before it note nothing.
    text += "onevent KBD 0 press KEY_SPACE\nnote('key 1025');\nendonevent\n";
    // 100 mouse bindings; the last one that fits runs for a right press.
    for (int i = 0; i < MouseSource::kMaxBindings - 1; ++i)
        text += "onevent MOUSE 0 move\nendonevent\n";
    // This is the 100th mouse block; the left-button block after it overflows, so the left press
    // finds nothing.
    text += "onevent MOUSE 0 rbuttondown\nnote('mouse 100');\nendonevent\n";
    text += "onevent MOUSE 0 lbuttondown\nnote('mouse 101');\nendonevent\n";
    for (int i = 0; i < TimerSource::kMaxBindings; ++i)
        text += "onevent TIMER 0 alarm t\nendonevent\n";
    // Its block is past the full table, and its alarm 'late' is one past kMaxAlarms, so 'timer
    // 101' is never noted.
    text += "onevent TIMER 0 alarm late\nnote('timer 101');\nendonevent\n";
    // 101 alarms: the last is not set.
    text += "sub OnPerform\n";
    for (int i = 0; i < TimerSource::kMaxAlarms; ++i)
        text += "setAlarm(0, 'a" + std::to_string(i) + "', 0.5);\n";
    text += "setAlarm(0, 'late', 0.5);\nendsub\n";
    ASSERT_TRUE(live.load(text)) << scripttest::logText(live.e.scriptManager);
    EXPECT_EQ(live.e.keyboardSource.bindingCount(), KeyboardSource::kMaxBindings);
    EXPECT_EQ(live.e.mouseSource.bindingCount(), MouseSource::kMaxBindings);
    EXPECT_EQ(live.e.timerSource.bindingCount(), TimerSource::kMaxBindings);
    live.togglePerformance();
    // Alarms are set by OnPerform, so their count is checked only after the performance starts.
    EXPECT_EQ(live.e.timerSource.alarmCount(), TimerSource::kMaxAlarms);
    live.e.handleKey(1, 32, 0);
    live.e.mouseSource.raiseMouse(1, 0, 0, 0, 'R');
    live.e.mouseSource.raiseMouse(1, 0, 0, 0, 'L');
    // One second passes every 0.5 s alarm, but no alarm name a0, a1 and so on has a block, so the
    // timer adds no note.
    live.frame(1.0);
    EXPECT_EQ(live.take(), Notes{"note(mouse 100)"});
}

// Mouse input through its entry point: type, button, position.
struct MouseEvent {
    // 0 is a move, 1 a press and 2 a release, as the cases below use them; 5 matches no event
    // word.
    int type;
    // The button is 'L', 'M' or 'R'. In the lbuttondown case, 0x100 added to 'L' still counts as
    // the left button.
    int button;
};

struct MouseCase {
    const char* description;
    const char* script;
    std::vector<MouseEvent> events;
    Notes expected;
};

// Unlike keys, mouse events stop at the first matching block, so two move blocks note only 'one'.
// A move fires the move block whatever the button. Event words ignore case, as RBUTTONUP shows. An
// unknown word or a missing one binds nothing.
const MouseCase kMouseCases[] = {
    {"two move blocks only ever run the first",
     "onevent MOUSE 0 move\nnote('one');\nendonevent\nonevent MOUSE 0 move\nnote('two');\nendonevent\n",
     {{0, 0}, {0, 'L'}},
     {"note(one)", "note(one)"}},
    {"lbuttondown fires for the left button only",
     "onevent MOUSE 0 lbuttondown\nnote('left');\nendonevent\n",
     {{1, 'R'}, {1, 'M'}, {1, 'X'}, {2, 'L'}, {1, 'L'}, {1, 0x100 | 'L'}},
     {"note(left)", "note(left)"}},
    {"a right press after a move block still finds its block",
     "onevent MOUSE 0 move\nnote('move');\nendonevent\n"
     "onevent MOUSE 0 rbuttondown\nnote('right');\nendonevent\n",
     {{1, 'R'}, {0, 'R'}},
     {"note(right)", "note(move)"}},
    {"each button's release has its own word",
     "onevent MOUSE 0 mbuttonup\nnote('mup');\nendonevent\n"
     "onevent MOUSE 0 RBUTTONUP\nnote('rup');\nendonevent\n"
     "onevent MOUSE 0 lbuttonup\nnote('lup');\nendonevent\n",
     {{2, 'M'}, {2, 'R'}, {2, 'L'}, {1, 'M'}, {5, 'L'}},
     {"note(mup)", "note(rup)", "note(lup)"}},
    {"an unknown or missing event word binds nothing",
     "onevent MOUSE 0 click\nnote('click');\nendonevent\nonevent MOUSE 0\nnote('bare');\nendonevent\n",
     {{0, 0}, {1, 'L'}, {2, 'L'}},
     {}},
};

class MouseDelivery : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseDelivery, OnlyTheFirstMatchingBlockRuns) {
    const MouseCase& c = GetParam();
    LiveEngine live;
    ASSERT_TRUE(live.load(c.script)) << scripttest::logText(live.e.scriptManager);
    live.togglePerformance();
    live.take();
    for (const MouseEvent& m : c.events)
        live.e.mouseSource.raiseMouse(m.type, 0, 0.25f, 0.75f, m.button);
    EXPECT_EQ(live.take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(EventSources, MouseDelivery, testing::ValuesIn(kMouseCases),
                         [](const testing::TestParamInfo<MouseCase>& info) {
                             return caseName(info.param.description, info.index);
                         });

// mouse() reads the last position the source kept, even with the source closed. It gives 0 before
// any input. 'horiz' and 'VERT please' read x and y, and mouse(7, 'other') gives 0.
TEST(EventSources, MouseBuiltinReadsTheLastPositionAlsoWhileTheSourceIsOff) {
    LiveEngine live;
    ASSERT_TRUE(live.load("onevent KBD 0 char p\nh = mouse(0, 'horiz');\nnoteF(h);\n"
                          "v = mouse(0, 'VERT please');\nnoteF(v);\no = mouse(7, 'other');\nnoteF(o);\n"
                          "endonevent\n"));
    live.togglePerformance();
    live.e.handleKey(0, 'p', 0); // before any mouse input
    EXPECT_EQ(live.take(), (Notes{"noteF(0)", "noteF(0)", "noteF(0)"}));
    live.e.mouseSource.enable(0);
    // raiseMouse still returns 0 and stores the position while the source is closed.
    EXPECT_EQ(live.e.mouseSource.raiseMouse(0, 0, 1.0f, 0.25f, 0), 0);
    live.e.handleKey(0, 'p', 0);
    EXPECT_EQ(live.take(), (Notes{"noteF(1)", "noteF(0.25)", "noteF(0)"}));
}

// Timer steps: advance the clock by seconds and run one Engine frame, or press
// a key (the scripts below set alarms from key blocks), or toggle the
// performance with Ctrl+G.
struct TimerStep {
    // kKey types 'z', which only the case that sets alarms from a key block binds; kDisable and
    // kEnable close and open the timer source.
    enum Kind { kFrame, kKey, kToggle, kDisable, kEnable } kind;
    // Used only by kFrame, as the clock advance; the other kinds ignore it.
    double seconds;
    Notes expected; // what the script noted during this step
};

struct TimerCase {
    const char* description;
    const char* script;
    std::vector<TimerStep> steps;
};

// OnPerform sets 'blink' 2.5 s ahead, and each blink sets it again, so it fires every 2.5 s while
// performing.
const char* const kBlinkScript = "sub OnPerform\nsetAlarm(0, 'blink', 2.5);\nendsub\n"
                                 "onevent TIMER 0 alarm blink\nnote('blink');\n"
                                 "setAlarm(0, 'blink', 2.5);\nendonevent\n";

// Worked example from the first case: 2.4 s leaves 'blink' 0.1 s short, and the next 0.1 s reaches
// 2.5, so it fires and sets itself for 5.0. Names compare ignoring case, so 'PAST' binds 'past',
// and setting 'X' after 'x' moves one alarm to the later time. A disabled timer spends 'blink'
// without running its block, so nothing sets it again and ten more seconds stay silent.
const TimerCase kTimerCases[] = {
    {"an alarm fires at its time and may set itself again",
     kBlinkScript,
     {{TimerStep::kFrame, 2.4, {}},
      {TimerStep::kFrame, 0.1, {"note(blink)"}},
      {TimerStep::kFrame, 2.4, {}},
      {TimerStep::kFrame, 0.1, {"note(blink)"}}}},
    {"an alarm due now or in the past fires on the next frame",
     "onevent KBD 0 char z\nsetAlarm(0, 'now', 0);\nsetAlarm(0, 'past', -3);\nnote('set');\nendonevent\n"
     "onevent TIMER 0 alarm now\nnote('now');\nendonevent\n"
     "onevent TIMER 0 alarm PAST\nnote('past');\nendonevent\n",
     {{TimerStep::kKey, 0, {"note(set)"}},
      {TimerStep::kFrame, 0, {"note(now)", "note(past)"}},
      {TimerStep::kFrame, 1, {}}}},
    {"an alarm set twice fires once at the later time",
     "sub OnPerform\nsetAlarm(0, 'x', 1.0);\nsetAlarm(0, 'X', 3.0);\nendsub\n"
     "onevent TIMER 0 alarm x\nnote('x');\nendonevent\n",
     {{TimerStep::kFrame, 1.5, {}}, {TimerStep::kFrame, 1.5, {"note(x)"}}, {TimerStep::kFrame, 5, {}}}},
    {"two blocks for one alarm run only the first",
     "sub OnPerform\nsetAlarm(0, 'a', 1.0);\nendsub\n"
     "onevent TIMER 0 alarm a\nnote('first');\nendonevent\n"
     "onevent TIMER 0 alarm a\nnote('second');\nendonevent\n",
     {{TimerStep::kFrame, 1.0, {"note(first)"}}, {TimerStep::kFrame, 1.0, {}}}},
    {"alarms due in the same frame fire in the order they were set",
     "sub OnPerform\nsetAlarm(0, 'b', 2.0);\nsetAlarm(0, 'a', 1.0);\nendsub\n"
     "onevent TIMER 0 alarm a\nnote('a');\nendonevent\n"
     "onevent TIMER 0 alarm b\nnote('b');\nendonevent\n",
     {{TimerStep::kFrame, 3.0, {"note(b)", "note(a)"}}}},
    // While performing the timer runs twice a frame: before the textures and
    // again before "OnProcess"; what an alarm's block sets waits for the next
    // frame all the same.
    {"an alarm set from another alarm's block fires on the next frame",
     "sub OnPerform\nsetAlarm(0, 'first', 1.0);\nsetAlarm(0, 'second', 9.0);\nendsub\n"
     "onevent TIMER 0 alarm first\nnote('first');\nsetAlarm(0, 'second', 0);\nsetAlarm(0, 'third', 0);\n"
     "endonevent\n"
     "onevent TIMER 0 alarm second\nnote('second');\nendonevent\n"
     "onevent TIMER 0 alarm third\nnote('third');\nendonevent\n",
     {{TimerStep::kFrame, 1.0, {"note(first)"}},
      {TimerStep::kFrame, 0.0, {"note(second)", "note(third)"}},
      {TimerStep::kFrame, 9.0, {}}}},
    {"a 0 s alarm that sets itself again fires once a frame",
     "sub OnPerform\nsetAlarm(0, 'tick', 0);\nendsub\n"
     "onevent TIMER 0 alarm tick\nnote('tick');\nsetAlarm(0, 'tick', 0);\nendonevent\n",
     {{TimerStep::kFrame, 0.04, {"note(tick)"}},
      {TimerStep::kFrame, 0.04, {"note(tick)"}},
      {TimerStep::kFrame, 0.0, {"note(tick)"}}}},
    {"an alarm without a block is spent silently",
     "sub OnPerform\nsetAlarm(0, 'nobody', 0.5);\nsetAlarm(0, 'me', 1.0);\nendsub\n"
     "onevent TIMER 0 alarm me\nnote('me');\nendonevent\n",
     {{TimerStep::kFrame, 2.0, {"note(me)"}}}},
    {"a disabled timer spends due alarms without running them",
     kBlinkScript,
     {{TimerStep::kDisable, 0, {}},
      {TimerStep::kFrame, 3.0, {}},
      {TimerStep::kEnable, 0, {}},
      {TimerStep::kFrame, 10.0, {}}}},
    {"stopping the performance drops pending alarms",
     kBlinkScript,
     {{TimerStep::kFrame, 1.0, {}},
      {TimerStep::kToggle, 0, {}},
      {TimerStep::kFrame, 5.0, {}},
      {TimerStep::kToggle, 0, {}}, // OnPerform sets the alarm again, 2.5 s from now
      {TimerStep::kFrame, 2.0, {}},
      {TimerStep::kFrame, 0.5, {"note(blink)"}}}},
    {"long names are cut alike in the alarm and the block",
     "sub OnPerform\nsetAlarm(0, 'an_alarm_with_a_name_longer_than_forty_characters', 1.0);\nendsub\n"
     "onevent TIMER 0 alarm an_alarm_with_a_name_longer_than_forty_characters\nnote('long');\nendonevent\n",
     {{TimerStep::kFrame, 1.0, {"note(long)"}}}},
};

class TimerDelivery : public testing::TestWithParam<TimerCase> {};

// Each step is checked alone: take() right after the step returns only what that step caused.
TEST_P(TimerDelivery, AlarmsFollowTheEngineClock) {
    const TimerCase& c = GetParam();
    LiveEngine live;
    ASSERT_TRUE(live.load(c.script)) << scripttest::logText(live.e.scriptManager);
    live.togglePerformance();
    live.take();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const TimerStep& s = c.steps[i];
        switch (s.kind) {
        case TimerStep::kFrame:
            live.frame(s.seconds);
            break;
        case TimerStep::kKey:
            // The typed 'z' is the trigger of the case that sets alarms from a key block.
            live.e.handleKey(0, 'z', 0);
            break;
        case TimerStep::kToggle:
            live.togglePerformance();
            break;
        case TimerStep::kDisable:
            live.e.timerSource.enable(0);
            break;
        case TimerStep::kEnable:
            live.e.timerSource.enable(1);
            break;
        }
        // The step index in the failure message shows which step differed.
        EXPECT_EQ(live.take(), s.expected) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EventSources, TimerDelivery, testing::ValuesIn(kTimerCases),
                         [](const testing::TestParamInfo<TimerCase>& info) {
                             return caseName(info.param.description, info.index);
                         });

// Within one frame, the timer's blocks run before the script's OnProcess, so the alarm's note
// comes first.
TEST(EventSources, AlarmsRunBeforeOnProcessInTheSameFrame) {
    LiveEngine live;
    ASSERT_TRUE(live.load("sub OnPerform\nsetAlarm(0, 'a', 1.0);\nendsub\n"
                          "sub OnProcess\nnote('process');\nendsub\n"
                          "onevent TIMER 0 alarm a\nnote('alarm');\nendonevent\n"));
    live.togglePerformance();
    live.frame(1.0);
    EXPECT_EQ(live.take(), (Notes{"note(alarm)", "note(process)"}));
}

TEST(EventSources, ARenderMovesPendingAlarmsWithTheRestartedClock) {
    LiveEngine live;
    ASSERT_TRUE(live.load(kBlinkScript));
    live.togglePerformance();
    live.frame(10.0); // performed for a while: the blink fires, and is due again at 12.5 s
    EXPECT_EQ(live.take(), (Notes{"note(blink)"}));
    live.frame(1.0); // 11 s: 1.5 s to go
    EXPECT_EQ(live.take(), Notes{});
    live.e.startRender(); // the clock starts again at 0
    live.frame(1.4);
    EXPECT_EQ(live.take(), Notes{});
    live.frame(0.1); // 1.5 s after the render began
    EXPECT_EQ(live.take(), (Notes{"note(blink)"}));
    live.frame(2.5);
    EXPECT_EQ(live.take(), (Notes{"note(blink)"}));
}

// One process() pass fires only the alarms already due when it begins. 'second', set due from
// inside the block of 'first', waits for the next pass. Spent alarms stay in the table, marked
// inactive, so the third pass finds nothing and the count stays 2.
TEST(EventSources, OnePassFiresOnlyWhatWasDueWhenItBegan) {
    LiveEngine live;
    ASSERT_TRUE(live.load("onevent TIMER 0 alarm first\nnote('first');\nsetAlarm(0, 'second', -1);\n"
                          "endonevent\nonevent TIMER 0 alarm second\nnote('second');\nendonevent\n"));
    // Set straight on the source, with no performance running, at 0 s, so it is already due.
    live.e.timerSource.setAlarm("first", 0.0);
    live.e.timerSource.process();
    EXPECT_EQ(live.take(), Notes{"note(first)"});
    live.e.timerSource.process();
    EXPECT_EQ(live.take(), Notes{"note(second)"});
    live.e.timerSource.process();
    EXPECT_EQ(live.take(), Notes{});
    ASSERT_EQ(live.e.timerSource.alarmCount(), 2); // spent alarms stay in the table
    EXPECT_STREQ(live.e.timerSource.alarmAt(1)->name, "second");
    EXPECT_EQ(live.e.timerSource.alarmAt(1)->active, 0);
}

// The engine registers six sources in a fixed order, and findSource returns an index while
// ignoring case. bind returns -1 only for an unknown source name. When a known source refuses the
// event word, bind still returns 0.
TEST(EventSources, StartUpEnablesAndRegistersTheSourcesInOrder) {
    LiveEngine live;
    EventDispatcher& d = live.e.eventDispatcher;
    ASSERT_EQ(d.sourceCount(), 6);
    EXPECT_STREQ(d.sourceAt(0)->name(), "KBD");
    EXPECT_STREQ(d.sourceAt(1)->name(), "MOUSE");
    EXPECT_STREQ(d.sourceAt(2)->name(), "MIC");
    EXPECT_STREQ(d.sourceAt(3)->name(), "TIMER");
    EXPECT_STREQ(d.sourceAt(4)->name(), "MIDI");
    EXPECT_STREQ(d.sourceAt(5)->name(), "OSC");
    EXPECT_EQ(d.findSource("timer"), 3);
    EXPECT_EQ(d.findSource("mic"), 2);
    EXPECT_EQ(d.bind("nosuch", 0, "press a", nullptr, 0), -1);
    EXPECT_EQ(d.bind("Mouse", 0, "wiggle", nullptr, 0), 0); // the source refused; still 0
    // The microphone, MIDI and OSC start closed; the others start on.
    for (int i = 0; i < d.sourceCount(); ++i)
        EXPECT_EQ(d.sourceAt(i)->isEnabled(), i == 2 || i >= 4 ? 0 : 1) << i;
    // The buffer starts out holding 'mouse', so the check shows that querySignature writes the
    // signature over it. 'SETALARM' shows the lookup ignores case.
    char sig[FunctionProvider::kSignatureSize] = "mouse";
    ASSERT_EQ(live.e.scriptManager.querySignature("mouse", sig), 0);
    EXPECT_STREQ(sig, "IS");
    ASSERT_EQ(live.e.scriptManager.querySignature("SETALARM", sig), 0);
    EXPECT_STREQ(sig, "ISF");
}

// A bare source for the dispatcher test: it counts clearBindings calls and refuses every bind with
// -1.
class NamedSource : public EventSource {
  public:
    explicit NamedSource(const char* n) : name_(n) {}
    int clearBindings() override {
        ++cleared;
        return 0;
    }
    const char* name() const override { return name_; }
    int bind(int, const char*, Script*, int) override { return -1; }
    int cleared = 0;

  private:
    const char* name_;
};

// The dispatcher holds 64 sources; a 65th or a null pointer gets -1 and leaves the count alone.
// findSource returns the first match ignoring case, so 's' finds index 1. clearAllBindings clears
// each registered source once and does not touch the refused one.
TEST(EventSources, DispatcherHoldsSixtyFourSources) {
    EventDispatcher d;
    // sources[0] becomes the refused 65th registration, sources[1] to sources[63] fill slots 1 to
    // 63, and sources[64] is never registered.
    std::vector<NamedSource> sources(65, NamedSource("S"));
    NamedSource first("First");
    EXPECT_EQ(d.registerSource(&first, 1), 0);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(d.registerSource(&sources[static_cast<size_t>(i)], 1), 0);
    EXPECT_EQ(d.registerSource(&sources[0], 1), -1);
    EXPECT_EQ(d.registerSource(nullptr, 1), -1);
    EXPECT_EQ(d.sourceCount(), 64);
    EXPECT_EQ(d.findSource("s"), 1);
    EXPECT_EQ(d.findSource(nullptr), -1);
    d.clearAllBindings();
    EXPECT_EQ(first.cleared, 1);
    EXPECT_EQ(sources[63].cleared, 1);
    EXPECT_EQ(sources[0].cleared, 0);
}

// With no engine, each source's raise call returns -1 even while enabled; the mouse source still
// stores the position it was given.
TEST(EventSources, SourcesWithoutAnEngineRaiseNothing) {
    KeyboardSource k;
    MouseSource m;
    TimerSource t;
    k.enable(1);
    m.enable(1);
    t.enable(1);
    EXPECT_EQ(k.raiseKey(0, 1, 32, 0), -1);
    EXPECT_EQ(m.raiseMouse(0, 0, 0.5f, 0.5f, 0), -1);
    EXPECT_FLOAT_EQ(m.x, 0.5f); // the position is kept all the same
    EXPECT_EQ(t.raiseAlarm(0, "a"), -1);
}

// Every name is unique, and codes rise strictly through the table. keyCodeOfName ignores case, as
// 'key_space' shows, and returns -1 for a name not in the table or for the bare 'KEY_' prefix.
TEST(EventSources, KeyNameTable) {
    std::set<std::string> names;
    int previous = 0;
    for (const KeyName& k : kKeyNames) {
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        EXPECT_GT(k.code, previous) << k.name; // the table follows the virtual-key codes
        previous = k.code;
    }
    const struct {
        const char* name;
        int code;
    } spots[] = {{"KEY_LBUTTON", 1},     {"key_space", 32},
                 {"KEY_EXECUTE", 43},    {"KEY_SNAPSHOT", 44},
                 {"KEY_9", 57},          {"KEY_Z", 90},
                 {"KEY_NUMPAD0", 96},    {"KEY_DIVIDE", 111},
                 {"KEY_F24", 135},       {"KEY_SCROLL", 145},
                 {"KEY_OEM_CLEAR", 254}, {"KEY_PRINT", -1},
                 {"KEY_", -1},           {"", -1}};
    for (const auto& s : spots)
        EXPECT_EQ(keyCodeOfName(s.name), s.code) << s.name;
}

} // namespace
