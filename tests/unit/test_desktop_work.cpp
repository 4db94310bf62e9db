// Work a person must not lose at the desktop, driven through the panels with
// the modal calls answered here: file dialogs that refuse names they cannot
// take, save dialogs that say Save, a take offered a save before it goes, the
// render covering the take, and words instead of silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/ControllerPanel.h"
#include "panels/MicPanel.h"
#include "panels/PlayPanel.h"
#include "panels/RecorderPanel.h"
#include "panels/RenderPanel.h"
#include "platform/Audio.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "resources/MicDialog.h"
#include "resources/RecordingDialogs.h"
#include "support/TgaFixture.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {

// A started Engine (no window, a manual clock). File dialogs are answered
// with the next name of `files` (Cancel when there is none), questions with
// the next answer of `answers` (Cancel when there is none), message boxes
// with OK; each request is noted.
struct DeskEngine {
    ManualClock clock;
    TempDir dir;
    Engine e;
    std::vector<std::string> files;
    std::vector<int> answers;
    struct Asked {
        std::string caption;
        bool save = false;
        unsigned type = 0;
    };
    std::vector<Asked> asked;

    DeskEngine() {
        clockSetManual(&clock);
        setModalResponder([this](const ModalRequest& r) {
            asked.push_back({r.caption, r.save, r.type});
            if (r.kind == ModalKind::OpenFile) {
                if (files.empty()) return IDCANCEL;
                *r.file = files.front();
                files.erase(files.begin());
                return IDOK;
            }
            if (r.kind == ModalKind::MessageBox && r.type == MB_YESNOCANCEL) {
                if (answers.empty()) return IDCANCEL;
                const int a = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            return IDOK;
        });
        e.startUp(nullptr, nullptr);
    }
    ~DeskEngine() {
        e.shutDown();
        setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    Dialog* recorder() {
        e.showRecorderPanel();
        return panelsOf(e).recorderPanel ? panelsOf(e).recorderPanel->dialog : nullptr;
    }
    void press(Dialog* d, int id) {
        pressControl(d, id);
        dispatchPendingMessages();
    }
    std::string text(Dialog* d, int id) {
        char buf[300];
        getDlgItemText(d, id, buf, sizeof buf);
        return buf;
    }
    std::string take(const char* name, const std::string& body) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    // One key recorded into the take, as a performer's press would be.
    void recordKey() { e.recorder.recordKeyboard(0, 1, 'W', 0); }
};

const char* const kTwoSecondTake = "    0    0.50  KBD  0 1 72 0\n    1    2.00  KBD  0 2 72 0\n";

} // namespace

TEST(FileChoice, ANameTheRequestCannotTakeIsRefusedWithTheReason) {
    TempDir dir;
    std::ofstream(dir.file("there.txt")) << "x";
    struct Case {
        const char* what;
        std::string path;
        unsigned flags;
        const char* says; // empty: taken
    };
    const Case cases[] = {
        {"a file that is there", dir.file("there.txt"), OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, ""},
        {"a file that is not there", dir.file("missing.txt"), OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
         "missing.txt: File not found."},
        {"a new file to save", dir.file("new.txt"), OFN_PATHMUSTEXIST, ""},
        {"a folder that is not there", dir.file("none/new.txt"), OFN_PATHMUSTEXIST, "Path does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = chosenFileProblem(c.path, c.flags);
        if (!*c.says)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        // The answer of a dialog is checked the same way: a refused name
        // leaves the buffer alone.
        setModalResponder([&](const ModalRequest& r) {
            *r.file = c.path;
            return IDOK;
        });
        char buffer[300] = "untouched";
        OpenFileName ofn;
        ofn.file = buffer;
        ofn.maxFile = sizeof buffer;
        ofn.flags = c.flags | OFN_NOCHANGEDIR;
        EXPECT_EQ(getOpenFileName(&ofn), *c.says ? 0 : 1);
        EXPECT_EQ(std::string(buffer), *c.says ? "untouched" : c.path);
        setModalResponder(nullptr);
    }
}

TEST(FileChoice, DialogsThatWriteAFileSaySave) {
    DeskEngine t;
    Dialog* rec = t.recorder();
    ASSERT_TRUE(rec);
    t.press(rec, IDC_REC_SAVE);
    t.press(rec, IDC_REC_LOAD);
    t.press(rec, IDC_REC_MERGE);
    t.e.showRenderPanel();
    ASSERT_TRUE(panelsOf(t.e).renderPanel && panelsOf(t.e).renderPanel->dialog);
    t.press(panelsOf(t.e).renderPanel->dialog, IDC_RENDER_SAVE_FILE);
    ASSERT_EQ(t.asked.size(), 4u);
    const std::pair<const char*, bool> expected[] = {{"Save Recorded File", true},
                                                     {"Load Recorded File", false},
                                                     {"Merge Recorded File", false},
                                                     {"Render Filename", true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.asked[i].caption, expected[i].first);
        EXPECT_EQ(t.asked[i].save, expected[i].second) << expected[i].first;
    }
}

TEST(UnsavedTake, ATakeChangedSinceItsSaveIsOfferedASaveBeforeItGoes) {
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<std::string> files; // the save dialog's answer
        bool goesOn;
        bool saved;
    };
    const Case cases[] = {
        {"Cancel keeps it", {IDCANCEL}, {}, false, false},
        {"Don't Save lets it go", {IDNO}, {}, true, false},
        {"Save writes it first", {IDYES}, {"kept.txt"}, true, true},
        {"Save, then Cancel in the file dialog, keeps it", {IDYES}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeskEngine t;
        // Nothing recorded: nothing to ask.
        EXPECT_TRUE(t.e.confirmTakeSaved());
        EXPECT_TRUE(t.asked.empty());
        t.recordKey();
        t.answers = c.answers;
        for (const std::string& f : c.files)
            t.files.push_back(t.dir.file(f));
        EXPECT_EQ(t.e.confirmTakeSaved(), c.goesOn);
        ASSERT_FALSE(t.asked.empty());
        EXPECT_EQ(t.asked.front().type, MB_YESNOCANCEL);
        std::ifstream kept(t.dir.file("kept.txt"));
        EXPECT_EQ(kept.good(), c.saved);
        // Once saved, nothing more is asked; otherwise the question stays.
        t.asked.clear();
        t.answers = {IDCANCEL};
        EXPECT_EQ(t.e.confirmTakeSaved(), c.saved);
        EXPECT_EQ(t.asked.empty(), c.saved);
    }
}

TEST(UnsavedTake, LoadingOverItAsksFirstAndCancelKeepsIt) {
    DeskEngine t;
    Dialog* rec = t.recorder();
    ASSERT_TRUE(rec);
    const std::string other = t.take("other.txt", kTwoSecondTake);
    t.recordKey();
    t.answers = {IDCANCEL};
    t.files = {other};
    t.press(rec, IDC_REC_LOAD);
    // Cancelled before the file dialog: the take is the recorded one.
    ASSERT_EQ(t.e.recorder.eventCount(), 1);
    EXPECT_EQ(t.files.size(), 1u);
    // Don't Save: the other take replaces it, and counts as saved.
    t.answers = {IDNO};
    t.press(rec, IDC_REC_LOAD);
    EXPECT_EQ(t.e.recorder.eventCount(), 2);
    EXPECT_FALSE(t.e.recorder.unsaved());
    // A merge changes it again, and a reset leaves nothing to lose.
    t.files = {other};
    t.press(rec, IDC_REC_MERGE);
    EXPECT_TRUE(t.e.recorder.unsaved());
    t.press(rec, IDC_REC_RESET);
    EXPECT_FALSE(t.e.recorder.unsaved());
}

TEST(TakeReadouts, RenderFramesCoverTheLoadedTakeAndTheSecondsShowTheTake) {
    DeskEngine t;
    Dialog* rec = t.recorder();
    ASSERT_TRUE(rec);
    t.files = {t.take("two.txt", kTwoSecondTake)};
    t.press(rec, IDC_REC_LOAD);
    ASSERT_EQ(t.e.recorder.eventCount(), 2);
    // Two seconds at 30 frames a second, frame 0 at the start.
    EXPECT_EQ(t.e.renderFrames, 61);
    t.e.showRenderPanel();
    ASSERT_TRUE(panelsOf(t.e).renderPanel && panelsOf(t.e).renderPanel->dialog);
    EXPECT_EQ(t.text(panelsOf(t.e).renderPanel->dialog, IDC_RENDER_FRAMES), "61");
    // Without a sound the seconds read-outs are the take's place and length.
    t.clock.now = 0.0;
    t.e.process();
    t.press(rec, IDC_REC_PLAY);
    t.clock.now = 1.25;
    t.e.process();
    EXPECT_EQ(t.text(rec, IDC_REC_AUDIO_LENGTH), "   2.00");
    EXPECT_EQ(t.text(rec, IDC_REC_AUDIO_POSITION), "   1.25");
}

TEST(TakeReadouts, RecordingWhileThePerformanceIsStoppedSaysSo) {
    DeskEngine t;
    Dialog* rec = t.recorder();
    ASSERT_TRUE(rec);
    t.press(rec, IDC_REC_RECORD_KBD);
    t.press(rec, IDC_REC_PLAY);
    t.e.process();
    EXPECT_NE(t.text(rec, IDC_REC_STATUS).find("performance is stopped"), std::string::npos);
    t.e.startPerformance();
    t.e.process();
    EXPECT_EQ(t.text(rec, IDC_REC_STATUS), "");
}

TEST(MicrophoneWords, AMicrophoneWithoutADeviceSaysSoInTheWindows) {
    DeskEngine t;
    // The panels in a window of their own, as the program makes them.
    WindowHandle main = createChildWindow(
        nullptr, "desk",
        [](WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
            return defWindowProc(w, m, wp, lp);
        },
        0, 0, 800, 581, false);
    ASSERT_TRUE(main);
    t.e.mainWindow = main;
    t.e.createPanels();
    // MIC enabled on the Controllers page with a sound system that cannot
    // start, so no capture device opens (SDL's dummy driver has one).
    ASSERT_FALSE(platform::audioRunning()) << "another part of the test left the sound system running";
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string restore = oldDriver ? oldDriver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    struct Restore {
        std::string driver;
        ~Restore() {
            if (driver.empty())
                unsetenv("SDL_AUDIODRIVER");
            else
                setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        }
    } restoreDriver{restore};
    Dialog* ctl = panelsOf(t.e).controllerPanel.dialog;
    ASSERT_TRUE(ctl);
    for (int i = 0; i < listCount(ctl, IDC_CTL_LIST); ++i) {
        char name[32];
        listGetText(ctl, IDC_CTL_LIST, i, name, sizeof name);
        if (std::string(name) == "MIC") selectListItem(ctl, IDC_CTL_LIST, i);
    }
    dispatchPendingMessages();
    EXPECT_EQ(t.text(ctl, IDC_CTL_STATUS), "");
    t.press(ctl, IDC_CTL_ENABLE);
    ASSERT_EQ(t.e.micInput.enabled, 1);
    // Only a driver without a capture device shows the words.
    ASSERT_FALSE(t.e.micInput.captureOpen());
    const std::string problem = t.e.micInput.problem();
    EXPECT_NE(problem.find("No microphone"), std::string::npos) << problem;
    EXPECT_EQ(t.text(ctl, IDC_CTL_STATUS), problem);
    ASSERT_TRUE(panelsOf(t.e).micPanel);
    MicPanel* mic = static_cast<MicPanel*>(panelsOf(t.e).micPanel.get());
    mic->show();
    ASSERT_TRUE(mic->dialog);
    EXPECT_EQ(t.text(mic->dialog, IDC_MIC_STATUS), problem);
    // Switched off, it is silent by choice: nothing to say.
    t.press(ctl, IDC_CTL_ENABLE);
    EXPECT_EQ(t.e.micInput.enabled, 0);
    EXPECT_EQ(t.text(ctl, IDC_CTL_STATUS), "");
    EXPECT_EQ(t.text(mic->dialog, IDC_MIC_STATUS), "");
}

TEST(KeyboardHelp, EveryCommandOfTheEngineIsListed) {
    Engine e;
    const std::string help = keyboardHelpText();
    for (int diagnostic = 0; diagnostic <= 1; ++diagnostic) {
        e.diagnosticMode = diagnostic;
        for (int code = 1; code <= 26; ++code)
            if (e.isCommandKey(0, code)) {
                const std::string chord = std::string("Ctrl+") + static_cast<char>('A' + code - 1);
                EXPECT_NE(help.find(chord), std::string::npos) << chord;
            }
    }
    for (const char* other :
         {"Ctrl+A", "Ctrl+Z", "Shift drag", "Ctrl drag", "Alt+F", "Esc", "F6", "Ctrl+Tab", "Ctrl+Shift+Tab"})
        EXPECT_NE(help.find(other), std::string::npos) << other;
}

TEST(IdleFrames, OnlyAViewThatChangesByItselfAsksForFrames) {
    DeskEngine t;
    EXPECT_FALSE(t.e.needsFrames());
    struct Case {
        const char* what;
        std::function<void(Engine&)> set, unset;
    };
    const Case cases[] = {
        {"a performance", [](Engine& e) { e.startPerformance(); }, [](Engine& e) { e.stopPerformance(); }},
        {"playback", [](Engine& e) { panelsOf(e).playPanel.state.playing = 1; },
         [](Engine& e) { panelsOf(e).playPanel.state.playing = 0; }},
        {"the diagnostic read-outs", [](Engine& e) { e.diagnosticMode = 1; },
         [](Engine& e) { e.diagnosticMode = 0; }},
        {"a take that plays", [](Engine& e) { e.recorder.play(); }, [](Engine& e) { e.recorder.stop(); }},
        {"the microphone", [](Engine& e) { e.micInput.setEnabled(1); },
         [](Engine& e) { e.micInput.setEnabled(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(t.e);
        EXPECT_TRUE(t.e.needsFrames());
        c.unset(t.e);
        EXPECT_FALSE(t.e.needsFrames());
    }
}
