// The performance recorder: where events go in the list, the time line of
// Play, Pause and Stop, what is played back when, and take files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/EngineContext.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "recording/Recorder.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"

namespace {

// The recorder's clock, moved by hand.
struct FixedClock : EngineContext {
    // The recorder reads its time from frameNow through its context; tests set t to move that time
    // by hand, and no renderer or scene is needed.
    double t = 0.0;
    double frameNow() const override { return t; }
    Renderer* frameRenderer() const override { return nullptr; }
    SceneSet* frameScene() const override { return nullptr; }
};

// A keyboard event whose keyCode names it in the tests.
RecordedEvent key(float time, int code) {
    // Only the fields the recorder and these tests read are set; eventType 1 matches the type the
    // tests pass to handleKey for a press.
    RecordedEvent e;
    e.time = time;
    e.kind = RecordedEvent::kKeyboard;
    e.eventType = 1;
    e.keyCode = code;
    return e;
}

// Key codes in list order, so one comparison checks the whole order of the events.
std::vector<int> codes(const Recorder& r) {
    std::vector<int> out;
    for (int i = 0; i < r.eventCount(); ++i)
        out.push_back(r.event(i).keyCode);
    return out;
}

std::string readFile(const std::string& path) {
    // Binary mode, so bytes and line ends compare exactly with the expected text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads or loads it.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(RecorderInsert, NewEventsFindTheirPlaceByTime) {
    struct Case {
        const char* what;
        std::vector<float> times; // existing events get codes 1, 2, 3 ...
        float t;                  // the new event gets code 99
        std::vector<int> expected;
    };
    // Each case inserts its times in the order given, with codes 1, 2, 3 and so on, then the new
    // event. An event whose time equals others goes after all of them. In the last case, 3.0 then
    // 1.0 gives [2, 1], and 2.0 falls between them.
    const Case cases[] = {
        {"into an empty list", {}, 1.0f, {99}},
        {"before an earlier first event", {1, 2}, 0.5f, {99, 1, 2}},
        {"between two times", {1, 2}, 1.5f, {1, 99, 2}},
        {"after the last", {1, 2}, 3.0f, {1, 2, 99}},
        {"equal to a run that starts the list: after the run", {1, 1, 1}, 1.0f, {1, 2, 3, 99}},
        {"equal to a run after an earlier time: after the run", {0, 1, 1}, 1.0f, {1, 2, 3, 99}},
        {"equal to a run before a later time: between them", {1, 1, 2}, 1.0f, {1, 2, 99, 3}},
        {"equal to the only event", {2}, 2.0f, {1, 99}},
        {"events inserted out of order are sorted first", {3, 1}, 2.0f, {2, 99, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        for (size_t i = 0; i < c.times.size(); ++i) {
            ASSERT_EQ(r.insert(key(c.times[i], static_cast<int>(i) + 1)), 0);
        }
        ASSERT_EQ(r.insert(key(c.t, 99)), 0);
        EXPECT_EQ(codes(r), c.expected);
    }
}

TEST(RecorderInsert, TheCursorKeepsNamingTheSameEvent) {
    FixedClock clock;
    Recorder r;
    r.context = &clock;
    r.insert(key(1.0f, 1));
    r.insert(key(2.0f, 2));
    // Stop puts the cursor on the first event. The Play after it measures from the clock's time,
    // 0, so at 1.5 s only the event at 1.0 is due.
    r.stop();
    ASSERT_EQ(r.cursor(), 0);
    r.play();
    clock.t = 1.5;
    r.process(); // plays event 1; the cursor moves to event 2
    ASSERT_EQ(r.cursor(), 1);
    r.insert(key(0.5f, 3)); // goes in front of everything
    // The insert in front moved the cursor's index from 1 to 2, so it still names the event with
    // code 2.
    EXPECT_EQ(r.event(r.cursor()).keyCode, 2);
    r.insert(key(5.0f, 4)); // after the cursor: it stays
    EXPECT_EQ(r.event(r.cursor()).keyCode, 2);
}

TEST(RecorderTimeLine, PlayPauseStopMoveThePositionAsAPlayerDoes) {
    FixedClock clock;
    Recorder r;
    r.context = &clock;
    clock.t = 10.0;
    // Play at clock 10 is the origin of the run, so three seconds later the position is 3.
    r.process();
    r.play();
    clock.t = 13.0;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 3.0f);

    // Pause for two seconds: the position holds, and continues afterwards.
    r.pause();
    // While paused, the position holds at 3 though the clock moves on two seconds; Play resumes
    // from 3, so at 16 it is 4, not 6.
    clock.t = 15.0;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 3.0f);
    r.play();
    clock.t = 16.0;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 4.0f);

    // Play while playing changes nothing.
    r.play();
    clock.t = 17.0;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 5.0f);

    // Stop keeps the position until the next Play starts again from 0.
    r.stop();
    clock.t = 20.0;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 5.0f);
    // Play after Stop starts a new run at clock 20: the first process gives 0, and 21.5 gives 1.5.
    r.play();
    r.process();
    EXPECT_FLOAT_EQ(r.position, 0.0f);
    clock.t = 21.5;
    r.process();
    EXPECT_FLOAT_EQ(r.position, 1.5f);
}

namespace {

// A started Engine on a manual clock whose performance notes every key and
// click that reaches it.
struct TakeEngine {
    ManualClock clock;
    TempDir dir;
    Engine e;
    scripttest::RecordingProvider notes;

    // Setup order: the manual clock and a responder that answers OK are installed before startUp,
    // the note provider before the script that calls it is loaded, and the performance is started
    // last, after the script's onevent handlers are in place.
    TakeEngine() {
        clockSetManual(&clock);
        platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
        e.startUp(nullptr, nullptr);
        // note takes one string, "S"; each call is noted as note(text), the form heard() returns.
        notes.add("note", "S");
        e.scriptManager.addProvider(&notes);
        const std::string path = dir.file("take.pde");
        // Four handlers, for space press, space release, A press and a left-button mouse down,
        // each noting its own text so every delivered event can be told apart.
        writeFile(path, "onevent KBD 0 press KEY_SPACE\nnote('space');\nendonevent\n"
                        "onevent KBD 0 release KEY_SPACE\nnote('space up');\nendonevent\n"
                        "onevent KBD 0 press KEY_A\nnote('a');\nendonevent\n"
                        "onevent MOUSE 0 lbuttondown\nnote('click');\nendonevent\n");
        e.loadScript(path.c_str());
        e.startPerformance();
    }
    ~TakeEngine() {
        // Teardown reverses the setup: the engine shuts down while the responder and the manual
        // clock are still installed.
        e.shutDown();
        platform::setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    void frameAt(double t) {
        // The manual clock moves first, so the recorder's position in this engine step follows it.
        clock.now = t;
        e.process();
    }
    std::vector<std::string> heard() {
        std::vector<std::string> out;
        // Swapping empties the noted calls, so each call returns only what was heard since the
        // last one.
        out.swap(notes.calls);
        return out;
    }
};

// Key codes passed to handleKey; the notes show the script's KEY_SPACE and KEY_A handlers answer
// to them.
const int kSpace = 32, kA = 65;

} // namespace

TEST(RecorderPlayback, RecordedKeysComeBackAfterStopAtTheirTimes) {
    TakeEngine t;
    Recorder& r = t.e.recorder;
    // Recording needs the kind's record switch on and running set. Play alone only starts the time
    // line.
    r.setRecordKbd(1);
    r.setPlayKbd(1);
    r.play();
    r.running = 1;
    t.frameAt(0.0);
    // Play came before the frame at 0.0, so the frame at 1.0 puts the position at 1.0, the time
    // the tap is recorded at.
    t.frameAt(1.0);
    // A tap within one frame: press and release are recorded at one position.
    t.e.handleKey(1, kSpace, 0); // live: heard at once, and recorded at 1.0
    t.e.handleKey(2, kSpace, 0);
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(space)", "note(space up)"}));
    ASSERT_EQ(r.eventCount(), 2);
    EXPECT_FLOAT_EQ(r.event(0).time, 1.0f);
    // Events recorded live are marked fresh.
    EXPECT_EQ(r.event(0).fresh, 1);

    // Fresh events are not replayed in the pass that recorded them.
    t.frameAt(3.0);
    EXPECT_TRUE(t.heard().empty());
    // Though the position, 3.0, has passed their time of 1.0, neither event was played, so
    // playedCount is still 0.
    EXPECT_EQ(r.playedCount, 0);

    // Stop rewinds; the next Play replays them on the new time line.
    r.running = 0;
    r.stop();
    // Play after the frame at 10 starts the new run there. At 10.5 the position is 0.5, before the
    // events at 1.0; at 11.0 both come due.
    t.frameAt(10.0);
    r.play();
    t.frameAt(10.5);
    EXPECT_TRUE(t.heard().empty());
    t.frameAt(11.0);
    // Replayed in the order they were made.
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(space)", "note(space up)"}));
    EXPECT_EQ(r.playedCount, 2);
}

TEST(RecorderPlayback, AKeyRecordedAtTheTimeOfAnotherLandsBesideItAndWaitsForStop) {
    TakeEngine t;
    Recorder& r = t.e.recorder;
    r.setRecordKbd(1);
    r.setPlayKbd(1);
    RecordedEvent space = key(1.0f, kSpace);
    r.insert(space);
    r.stop();
    // With Stop called after the insert, this event is due on this first pass and is heard at 1.0.
    r.play();
    r.running = 1;
    t.frameAt(0.0);
    t.frameAt(1.0);
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(space)"}));
    // A second pass adds "a" at the same time: it is heard live, not replayed.
    t.e.handleKey(1, kA, 0);
    // A is recorded at position 1.0, equal to space's time, so it goes after space, as equal times
    // do on insert.
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(a)"}));
    ASSERT_EQ(r.eventCount(), 2);
    EXPECT_EQ(codes(r), (std::vector<int>{kSpace, kA}));
    t.frameAt(2.0);
    // At 2.0 nothing is heard: space has already played, and A is fresh.
    EXPECT_TRUE(t.heard().empty());
    r.running = 0;
    r.stop();
    // The new run starts at clock 2.0, so the frame at 3.0 is position 1.0, and both events play
    // in list order.
    r.play();
    t.frameAt(2.0);
    t.frameAt(3.0);
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(space)", "note(a)"}));
}

TEST(RecorderPlayback, SwitchedOffKindsAreCountedButNotDelivered) {
    struct Case {
        const char* what;
        int playKbd, playMouse;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"both on", 1, 1, {"note(space)", "note(click)"}},
        {"keyboard off", 0, 1, {"note(click)"}},
        {"mouse off", 1, 0, {"note(space)"}},
        {"both off", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeEngine t;
        Recorder& r = t.e.recorder;
        r.insert(key(0.5f, kSpace));
        RecordedEvent click;
        click.time = 0.7f;
        click.kind = RecordedEvent::kMouse;
        click.mouseType = 1;
        click.x = 0.25f;
        click.y = 0.5f;
        click.extra = 0x100 | 'L'; // only the low byte is the button
        r.insert(click);
        r.setPlayKbd(c.playKbd);
        r.setPlayMouse(c.playMouse);
        r.stop();
        // Stop, then a frame at 0 and Play, so by the frame at 1.0 both events, at 0.5 and 0.7,
        // are due.
        t.frameAt(0.0);
        r.play();
        t.frameAt(1.0);
        EXPECT_EQ(t.heard(), c.heard);
        // playedCount is 2 in every case, including those where a kind switched off kept an event
        // from being delivered.
        EXPECT_EQ(r.playedCount, 2);
        // A delivered click moves the engine's mouse source to the recorded position, 0.25 and
        // 0.5.
        if (c.playMouse) {
            EXPECT_FLOAT_EQ(t.e.mouseSource.x, 0.25f);
            EXPECT_FLOAT_EQ(t.e.mouseSource.y, 0.5f);
        }
    }
}

TEST(RecorderPlayback, NothingIsRecordedUnlessTheRecorderRunsWithThatKindOn) {
    struct Case {
        const char* what;
        int running, recordKbd, recordMouse, performing;
        int expectedEvents;
    };
    // An event is recorded only when the recorder runs, its kind's record switch is on and a
    // performance is going; each case turns one of these off. With all on, the key and the click
    // give two events.
    const Case cases[] = {
        {"all on", 1, 1, 1, 1, 2},     {"not running", 0, 1, 1, 1, 0},    {"keyboard only", 1, 1, 0, 1, 1},
        {"mouse only", 1, 0, 1, 1, 1}, {"no performance", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeEngine t;
        // TakeEngine starts a performance in its setup, so this case stops it again.
        if (!c.performing) t.e.stopPerformance();
        Recorder& r = t.e.recorder;
        r.setRecordKbd(c.recordKbd);
        r.setRecordMouse(c.recordMouse);
        r.play();
        r.running = c.running;
        t.frameAt(0.25);
        t.e.handleKey(1, kSpace, 0);
        t.e.handleViewMouse(1, 0, 10, 10, 'L');
        EXPECT_EQ(r.eventCount(), c.expectedEvents);
    }
}

TEST(RecorderPlayback, SavingWhilePlayingDoesNotStopThePlayback) {
    TakeEngine t;
    Recorder& r = t.e.recorder;
    r.setPlayKbd(1);
    r.insert(key(1.0f, kSpace));
    r.insert(key(2.0f, kA));
    r.stop();
    r.play();
    // Play before the frame at 0.0 makes the events at 1.0 and 2.0 due at the frames of those
    // times.
    t.frameAt(0.0);
    t.frameAt(1.0);
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(space)"}));
    ASSERT_EQ(r.save(t.dir.file("during.txt").c_str()), 0);
    // A is still heard at 2.0: saving left the run going.
    t.frameAt(2.0);
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"note(a)"}));
}

TEST(TakeFile, SaveWritesOneLinePerEventInTheTakeFormat) {
    TempDir dir;
    Recorder r;
    // 1.005f is stored just below 1.005, so it is written with two decimals as 1.00.
    RecordedEvent k = key(1.005f, 32);
    k.keyData = -1073741823; // a key-up's extra data is negative
    k.eventType = 2;
    r.insert(k);
    RecordedEvent m;
    m.kind = RecordedEvent::kMouse;
    m.time = 0.25f;
    m.mouseType = 1;
    m.flags = 1;
    m.x = 0.12345f;
    m.y = 1.0f;
    m.extra = 'L';
    r.insert(m);
    const std::string path = dir.file("take.txt");
    // The mouse event, at 0.25, comes first. Each line holds its index, the time to two decimals
    // and the kind. A key line then holds first, eventType, keyCode and keyData. A mouse line
    // holds its two ints, x and y to three decimals, and extra as a number.
    ASSERT_EQ(r.save(path.c_str()), 0);
    EXPECT_EQ(readFile(path), "    0    0.25  MOUSE  1 1   0.123   1.000 76\n"
                              "    1    1.00  KBD  0 2 32 -1073741823\n");
}

TEST(TakeFile, ARoundTripKeepsEveryEventToTheFilesResolution) {
    TempDir dir;
    Recorder r;
    for (int i = 0; i < 20; ++i) {
        // Twenty key and twenty mouse events at different time steps interleave on insert. The
        // fields cycle, so all three values of first, eventType and mouseType and both buttons are
        // written.
        RecordedEvent e = key(0.337f * static_cast<float>(i), 65 + i);
        e.first = i % 3;
        e.eventType = i % 3;
        e.keyData = -i * 1000;
        r.insert(e);
        RecordedEvent m;
        m.kind = RecordedEvent::kMouse;
        m.time = 0.5f * static_cast<float>(i);
        m.mouseType = i % 3;
        m.flags = i;
        m.x = 0.0437f * static_cast<float>(i);
        m.y = 1.0f - 0.05f * static_cast<float>(i);
        m.extra = i % 2 ? 'R' : 'L';
        r.insert(m);
    }
    const std::string path = dir.file("take.txt");
    ASSERT_EQ(r.save(path.c_str()), 0);
    Recorder back;
    ASSERT_EQ(back.load(path.c_str(), 0), 0);
    ASSERT_EQ(back.eventCount(), r.eventCount());
    for (int i = 0; i < r.eventCount(); ++i) {
        SCOPED_TRACE(i);
        const RecordedEvent &a = r.event(i), &b = back.event(i);
        EXPECT_EQ(b.kind, a.kind);
        // Times are written to two decimals, so they come back within 0.005; positions are written
        // to three decimals, so they come back within 0.0005.
        EXPECT_NEAR(b.time, a.time, 0.005f + 1e-6f);
        EXPECT_EQ(b.fresh, 1); // loaded events wait for the next Stop
        if (a.kind == RecordedEvent::kKeyboard) {
            EXPECT_EQ(b.first, a.first);
            EXPECT_EQ(b.eventType, a.eventType);
            EXPECT_EQ(b.keyCode, a.keyCode);
            EXPECT_EQ(b.keyData, a.keyData);
        } else {
            EXPECT_EQ(b.mouseType, a.mouseType);
            EXPECT_EQ(b.flags, a.flags);
            EXPECT_NEAR(b.x, a.x, 0.0005f + 1e-6f);
            EXPECT_NEAR(b.y, a.y, 0.0005f + 1e-6f);
            EXPECT_EQ(b.extra, a.extra);
        }
    }
    // And the saved text of the loaded take is the same text.
    EXPECT_EQ(back.text(), readFile(path));
}

TEST(TakeFile, LinesThatAreNoEventAreSkipped) {
    struct Case {
        const char* what;
        const char* line;
        int events; // events read from the line
    };
    // Each line is followed by a valid line at 2.00, so a count of events + 1 also shows that
    // reading went on past a skipped line. A key line needs seven fields and a mouse line eight,
    // the time must be a finite number, and the kind is matched without case.
    const Case cases[] = {
        {"a keyboard line", "0 1.00 KBD 0 1 32 0", 1},
        {"kinds ignore case", "0 1.00 kBd 0 1 32 0", 1},
        {"a mouse line", "0 1.00 mouse 0 0 0.5 0.5 0", 1},
        {"a comment", "# 0 1.00 KBD 0 1 32 0", 0},
        {"two fields", "0 1.00", 0},
        {"another kind", "0 1.00 JOY 0 1 32 0", 0},
        {"a keyboard line cut short", "0 1.00 KBD 0 1 32", 0},
        {"a mouse line cut short", "0 1.00 MOUSE 0 0 0.5 0.5", 0},
        {"a time that is no number", "0 soon KBD 0 1 32 0", 0},
        {"a time that never comes", "0 nan KBD 0 1 32 0", 0},
        {"an endless time", "0 inf KBD 0 1 32 0", 0},
        {"a position that is no number", "0 1.00 MOUSE 0 0 left 0.5 0", 0},
        {"tabs between fields", "0\t1.00\tKBD\t0\t1\t32\t0", 1},
        {"a line end of the desktop", "0 1.00 KBD 0 1 32 0\r", 1},
        {"numbers far out of range", "0 1.00 KBD 99999999999 1 32 -99999999999", 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("lines.txt");
        writeFile(path, std::string(c.line) + "\n0 2.00 KBD 0 1 65 0\n");
        Recorder r;
        ASSERT_EQ(r.load(path.c_str(), 0), 0);
        EXPECT_EQ(r.eventCount(), c.events + 1);
    }
    // Out-of-range numbers are held at the ends of an int.
    writeFile(dir.file("range.txt"), "0 1.00 KBD 99999999999 1 32 -99999999999\n");
    Recorder r;
    ASSERT_EQ(r.load(dir.file("range.txt").c_str(), 0), 0);
    ASSERT_EQ(r.eventCount(), 1);
    EXPECT_EQ(r.event(0).first, 2147483647);
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so the literal
    // -2147483648 would be a negated wider value.
    EXPECT_EQ(r.event(0).keyData, -2147483647 - 1);
}

TEST(TakeFile, ReadingStopsAtALineThatStartsWithNul) {
    TempDir dir;
    const std::string path = dir.file("nul.txt");
    writeFile(path,
              std::string("0 1.00 KBD 0 1 32 0\n") + std::string(1, '\0') + "junk\n0 2.00 KBD 0 1 65 0\n");
    Recorder r;
    ASSERT_EQ(r.load(path.c_str(), 0), 0);
    EXPECT_EQ(codes(r), (std::vector<int>{32}));
}

TEST(TakeFile, LoadReplacesMergeInterleavesByTime) {
    TempDir dir;
    // A second argument of 0 replaces the events; 1 merges the file's events into them by time.
    writeFile(dir.file("one.txt"), "0 0.50 KBD 0 1 1 0\n1 1.50 KBD 0 1 2 0\n2 2.50 KBD 0 1 3 0\n");
    writeFile(dir.file("two.txt"), "0 0.25 KBD 0 1 11 0\n1 1.50 KBD 0 1 12 0\n2 9.00 KBD 0 1 13 0\n");
    Recorder r;
    ASSERT_EQ(r.load(dir.file("one.txt").c_str(), 0), 0);
    ASSERT_EQ(r.load(dir.file("two.txt").c_str(), 1), 0);
    // At 1.5 s both takes have an event: the one already there stays first.
    EXPECT_EQ(codes(r), (std::vector<int>{11, 1, 2, 12, 3, 13}));
    // Loading two.txt again with 0 drops the events from one.txt along with the earlier merge.
    ASSERT_EQ(r.load(dir.file("two.txt").c_str(), 0), 0);
    EXPECT_EQ(codes(r), (std::vector<int>{11, 12, 13}));
}

TEST(TakeFile, AFileThatCannotBeOpenedChangesNothing) {
    TempDir dir;
    writeFile(dir.file("one.txt"), "0 0.50 KBD 0 1 1 0\n");
    for (int merge : {0, 1}) {
        SCOPED_TRACE(merge);
        Recorder r;
        ASSERT_EQ(r.load(dir.file("one.txt").c_str(), 0), 0);
        EXPECT_EQ(r.load(dir.file("missing.txt").c_str(), merge), -1);
        EXPECT_EQ(r.load(dir.path.c_str(), merge), -1); // a folder
        // After both failed loads, whether replacing or merging, the take still holds only the
        // event from one.txt.
        EXPECT_EQ(codes(r), (std::vector<int>{1}));
    }
}

TEST(TakeFile, AFailedSaveSaysWhyAndLeavesThePreviousTakeWhole) {
    TempDir dir;
    Recorder r;
    r.insert(key(1.0f, 1));
    const std::string path = dir.file("take.txt");
    ASSERT_EQ(r.save(path.c_str()), 0);
    const std::string before = readFile(path);

    // The new text cannot be put beside the old file: the old take stays.
    const std::string blocker = path + ".saving";
    // mkdir -p makes a folder, with another folder inside it, at the take's name plus .saving, the
    // name save writes its new text to.
    ASSERT_EQ(std::system(("mkdir -p '" + blocker + "/x'").c_str()), 0);
    r.insert(key(2.0f, 2));
    EXPECT_EQ(r.save(path.c_str()), -1);
    EXPECT_FALSE(r.lastError().empty());
    EXPECT_EQ(readFile(path), before);

    // A folder that does not exist.
    EXPECT_EQ(r.save(dir.file("no/such/folder/take.txt").c_str()), -1);
    EXPECT_FALSE(r.lastError().empty());
}

TEST(TakeFile, SaveReplacesTheFileAndLeavesNothingElseBehind) {
    TempDir dir;
    const std::string path = dir.file("take.txt");
    writeFile(path, "an older, longer take that must not show through at the end\n");
    Recorder r;
    r.insert(key(1.0f, 1));
    ASSERT_EQ(r.save(path.c_str()), 0);
    // The old, longer text leaves nothing after the new line, and no .saving file remains
    // afterwards.
    EXPECT_EQ(readFile(path), "    0    1.00  KBD  0 1 1 0\n");
    std::FILE* f = std::fopen((path + ".saving").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
}

TEST(TakeFile, SaveKeepsAWriteProtectedTakeAndTheFilesPermissions) {
    TempDir dir;
    const std::string path = dir.file("take.txt");
    writeFile(path, "    0    9.00  KBD  0 1 9 0\n");
    Recorder r;
    r.insert(key(1.0f, 1));

    // A take made read-only stays as it is, for every user (the superuser
    // too, whom access() would let write).
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Mode 0444 makes the take read-only for everyone. The save returns -1 with an error naming
    // the write protection, and the take's text and mode bits stay as they were.
    EXPECT_EQ(r.save(path.c_str()), -1);
    EXPECT_NE(r.lastError().find("write-protected"), std::string::npos) << r.lastError();
    EXPECT_EQ(readFile(path), "    0    9.00  KBD  0 1 9 0\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // A writable take keeps its own permissions when it is replaced.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // After the replacing save, the file still has the 0640 set just before, with the new text.
    ASSERT_EQ(r.save(path.c_str()), 0) << r.lastError();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "    0    1.00  KBD  0 1 1 0\n");
}

TEST(TakeFile, SavingThroughALinkReplacesTheLinksTarget) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("takes").c_str(), 0755), 0);
    const std::string target = dir.file("takes/real.txt");
    writeFile(target, "old\n");
    const std::string link = dir.file("current.txt");
    // A relative link in the temp folder that points into takes/.
    ASSERT_EQ(symlink("takes/real.txt", link.c_str()), 0);

    Recorder r;
    r.insert(key(1.0f, 1));
    ASSERT_EQ(r.save(link.c_str()), 0) << r.lastError();
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    EXPECT_EQ(readFile(target), "    0    1.00  KBD  0 1 1 0\n");
    // The new text was written beside the target, not beside the link.
    EXPECT_NE(lstat(dir.file("current.txt.saving").c_str(), &st), 0);
    // After the save, there is no .saving file either beside the link or beside its target.
    EXPECT_NE(lstat(dir.file("takes/real.txt.saving").c_str(), &st), 0);

    // A link whose target does not exist yet gets it made.
    ASSERT_EQ(symlink("takes/new.txt", dir.file("next.txt").c_str()), 0);
    ASSERT_EQ(r.save(dir.file("next.txt").c_str()), 0) << r.lastError();
    EXPECT_EQ(readFile(dir.file("takes/new.txt")), "    0    1.00  KBD  0 1 1 0\n");
}

TEST(TakeFile, ALeftoverSavingFileIsNotOverwritten) {
    TempDir dir;
    const std::string path = dir.file("take.txt");
    writeFile(path, "before\n");
    writeFile(path + ".saving", "someone's own file\n");
    Recorder r;
    r.insert(key(1.0f, 1));
    // An existing .saving file makes the save fail with -1 and an error naming it, and neither
    // file is changed.
    EXPECT_EQ(r.save(path.c_str()), -1);
    EXPECT_NE(r.lastError().find(".saving"), std::string::npos) << r.lastError();
    EXPECT_EQ(readFile(path + ".saving"), "someone's own file\n");
    EXPECT_EQ(readFile(path), "before\n");
}

TEST(TakeFile, LoadingSortsByTimeAndKeepsTheOrderOfEqualTimes) {
    struct Case {
        const char* what;
        const char* first;  // loaded
        const char* second; // merged into it, or null
        std::vector<int> expected;
    };
    // In case 3 the first file sorts to 1 and 2, both at 1.00, then 3. The merged file sorts
    // stably to 10, 11, 12, 13. Interleaved, 11 and 12 follow 1 and 2, and 13 follows 3.
    const Case cases[] = {
        {"reverse order", "0 3.00 KBD 0 1 3 0\n1 2.00 KBD 0 1 2 0\n2 1.00 KBD 0 1 1 0\n", nullptr, {1, 2, 3}},
        {"equal times keep the file's order wherever they stand",
         "0 2.00 KBD 0 1 20 0\n1 1.00 KBD 0 1 10 0\n2 2.00 KBD 0 1 21 0\n3 1.00 KBD 0 1 11 0\n4 2.00 KBD 0 1 "
         "22 0\n",
         nullptr,
         {10, 11, 20, 21, 22}},
        {"a merged event goes after the events of its time already there",
         "0 1.00 KBD 0 1 1 0\n1 1.00 KBD 0 1 2 0\n2 3.00 KBD 0 1 3 0\n",
         "0 3.00 KBD 0 1 13 0\n1 1.00 KBD 0 1 11 0\n2 1.00 KBD 0 1 12 0\n3 0.50 KBD 0 1 10 0\n",
         {10, 1, 2, 11, 12, 3, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("a.txt"), c.first);
        Recorder r;
        ASSERT_EQ(r.load(dir.file("a.txt").c_str(), 0), 0);
        if (c.second) {
            writeFile(dir.file("b.txt"), c.second);
            ASSERT_EQ(r.load(dir.file("b.txt").c_str(), 1), 0);
        }
        EXPECT_EQ(codes(r), c.expected);
        // Every loaded event waits for the next Stop.
        for (int i = 0; i < r.eventCount(); ++i)
            EXPECT_EQ(r.event(i).fresh, 1);
    }
}

TEST(TakeFile, AMergeKeepsTheCursorOnTheSameEvent) {
    TempDir dir;
    FixedClock clock;
    Recorder r;
    r.context = &clock;
    r.insert(key(1.0f, 1));
    r.insert(key(2.0f, 2));
    r.stop();
    r.play();
    clock.t = 1.5;
    r.process();
    ASSERT_EQ(r.event(r.cursor()).keyCode, 2);
    writeFile(dir.file("m.txt"), "0 0.25 KBD 0 1 7 0\n1 2.00 KBD 0 1 8 0\n2 0.50 KBD 0 1 9 0\n");
    // The merge puts 7 and 9 before the cursor, and 8 after event 2 because an equal time goes
    // after the event already there. The cursor's index moves from 1 to 3 and still names code 2.
    ASSERT_EQ(r.load(dir.file("m.txt").c_str(), 1), 0);
    EXPECT_EQ(codes(r), (std::vector<int>{7, 9, 1, 2, 8}));
    EXPECT_EQ(r.event(r.cursor()).keyCode, 2);
}

TEST(TakeFile, ATakeOverTheCapSaysHowManyEventsWereLeftOut) {
    TempDir dir;
    // A take one event short of the cap, then a merge of three more.
    {
        std::ofstream out(dir.file("big.txt"), std::ios::binary);
        // One line short of the cap, all code 1 at 1.00, so the first load fits with nothing
        // dropped and no warning.
        for (size_t i = 0; i + 1 < Recorder::kMaxEvents; ++i)
            out << "0 1.00 KBD 0 1 1 0\n";
    }
    writeFile(dir.file("three.txt"), "0 0.50 KBD 0 1 2 0\n1 0.60 KBD 0 1 3 0\n2 0.70 KBD 0 1 4 0\n");
    Recorder r;
    ASSERT_EQ(r.load(dir.file("big.txt").c_str(), 0), 0);
    EXPECT_EQ(r.lastLoad().dropped, 0u);
    EXPECT_EQ(r.loadWarning("big.txt"), "");
    ASSERT_EQ(r.load(dir.file("three.txt").c_str(), 1), 0);
    EXPECT_EQ(static_cast<size_t>(r.eventCount()), Recorder::kMaxEvents);
    EXPECT_EQ(r.lastLoad().takeLines, 3u);
    // Only one more event fits under the cap. takeLines counts all three of the file's events, and
    // dropped counts the two left out.
    EXPECT_EQ(r.lastLoad().dropped, 2u);
    // The first of the file's events fits: the later ones are left out.
    EXPECT_EQ(r.event(0).keyCode, 2);
    EXPECT_EQ(r.event(1).keyCode, 1);
    EXPECT_EQ(r.loadWarning("three.txt"),
              "three.txt: 2 events of the take were left out: a take holds at most 1000000 events");
}
