// The Record and Render panels, driven by pressing their controls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/RecorderPanel.h"
#include "panels/RenderPanel.h"
#include "platform/Dialog.h"
#include "platform/MediaPlayer.h"
#include "platform/Modal.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "resources/RecordingDialogs.h"
#include "support/MediaFixtures.h"
#include "support/TgaFixture.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {

// Binary read, so line ends compare exactly.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A started Engine (no window, a manual clock) whose modal calls are
// answered here: file dialogs with the next name in `files` (or Cancel when
// there is none), message boxes with OK after noting their text.
struct PanelEngine {
    ManualClock clock;
    TempDir dir;
    Engine e;
    std::vector<std::string> files;
    std::vector<std::string> fileTitles;
    std::vector<std::string> messages;

    PanelEngine() {
        // The templates, the manual clock and the responder are all in place before startUp; the
        // destructor removes the last two only after shutDown.
        registerDialogTemplates();
        clockSetManual(&clock);
        setModalResponder([this](const ModalRequest& r) {
            // File dialogs note their caption, so tests can check which dialogs opened and in what
            // order. Each dialog takes the next queued name, and an empty queue answers Cancel.
            if (r.kind == ModalKind::OpenFile) {
                fileTitles.push_back(r.caption);
                if (files.empty()) return IDCANCEL;
                *r.file = files.front();
                files.erase(files.begin());
                return IDOK;
            }
            // Message boxes note their text. Any request other than a file dialog is answered OK.
            if (r.kind == ModalKind::MessageBox) messages.push_back(r.text);
            return IDOK;
        });
        e.startUp(nullptr, nullptr);
    }
    ~PanelEngine() {
        e.shutDown();
        setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    Dialog* recorderDialog() {
        e.showRecorderPanel();
        // Showing the panel makes its dialog; the result is null if there is no panel or no
        // dialog.
        return panelsOf(e).recorderPanel ? panelsOf(e).recorderPanel->dialog : nullptr;
    }
    Dialog* renderDialog() {
        e.showRenderPanel();
        return panelsOf(e).renderPanel ? panelsOf(e).renderPanel->dialog : nullptr;
    }
    void press(Dialog* d, int id) {
        // Pending messages are dispatched so the control's handler has run before the test checks
        // what it did.
        pressControl(d, id);
        dispatchPendingMessages();
    }
    void type(Dialog* d, int id, const char* text) {
        typeIntoControl(d, id, text);
        dispatchPendingMessages();
    }
    std::string text(Dialog* d, int id) {
        char buf[300];
        getDlgItemText(d, id, buf, sizeof buf);
        return buf;
    }
    void frameAt(double t) {
        clock.now = t;
        e.process();
    }
    // Frames until the condition holds or the time is up: a clip plays in
    // real time, and a loaded machine plays it slowly.
    bool framesUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        // Unlike frameAt, this waits on the real steady clock, running an engine step and checking
        // every 20 ms, and returns false at the deadline, 20 s by default.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            e.process();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string take(const char* name, const std::string& body) {
        // Writes a take file into the temp folder and returns its path, ready for the file-dialog
        // queue.
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
};

} // namespace

TEST(RecorderPanel, CheckBoxesSwitchWhatIsRecordedAndPlayed) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    Recorder& r = t.e.recorder;
    struct Case {
        int id;
        int* flag;
    };
    // Each control is paired with the recorder flag it switches. Every flag starts at 0, and two
    // presses leave it at 0 again for the next case.
    const Case cases[] = {
        {IDC_REC_RECORD_KBD, &r.recordKbd},      {IDC_REC_RECORD_MOUSE, &r.recordMouseOn},
        {IDC_REC_PLAY_KBD, &r.playKbd},          {IDC_REC_PLAY_MOUSE, &r.playMouse},
        {IDC_REC_AUDIO_ENABLE, &r.audioEnabled}, {IDC_REC_RECORD_MIC, &r.voice.recordOn},
        {IDC_REC_PLAY_MIC, &r.voice.playOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(*c.flag, 0);
        t.press(d, c.id);
        EXPECT_EQ(*c.flag, 1);
        t.press(d, c.id);
        EXPECT_EQ(*c.flag, 0);
    }
}

TEST(RecorderPanel, PlayPauseAndStopDriveTheTimeLineAndItsReadOuts) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    Recorder& r = t.e.recorder;
    // Play is pressed at clock 5.0, so the frame at 6.25 shows 1.25 in a field seven characters
    // wide.
    t.frameAt(5.0);
    t.press(d, IDC_REC_PLAY);
    EXPECT_EQ(r.state, Recorder::kPlaying);
    EXPECT_EQ(r.running, 1);
    t.frameAt(6.25);
    EXPECT_EQ(t.text(d, IDC_REC_TIME), "   1.25");

    // Pause clears running. The read-out holds 1.25 for two seconds, then, played again from 8.0,
    // reaches 2.25 at 9.0.
    t.press(d, IDC_REC_PAUSE);
    EXPECT_EQ(r.running, 0);
    t.frameAt(8.0);
    EXPECT_EQ(t.text(d, IDC_REC_TIME), "   1.25");
    t.press(d, IDC_REC_PLAY);
    t.frameAt(9.0);
    EXPECT_EQ(t.text(d, IDC_REC_TIME), "   2.25");

    t.press(d, IDC_REC_STOP);
    EXPECT_EQ(r.state, Recorder::kStopped);
    EXPECT_EQ(r.running, 0);
    // Play after Stop starts again from 0 at the current clock, 9.0.
    t.press(d, IDC_REC_PLAY);
    t.frameAt(9.0);
    EXPECT_EQ(t.text(d, IDC_REC_TIME), "   0.00");
}

TEST(RecorderPanel, KeysRecordedDuringAPerformanceAreCountedAndPlayedBack) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    t.e.startPerformance();
    t.press(d, IDC_REC_RECORD_KBD);
    t.press(d, IDC_REC_PLAY_KBD);
    t.frameAt(0.0);
    t.press(d, IDC_REC_PLAY);
    t.frameAt(0.5);
    // Play was pressed at clock 0.0, so this press is recorded at 0.5. The key count grows as each
    // event, press and release alike, is recorded.
    t.e.handleKey(1, 'A', 0);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      1");
    t.e.handleKey(2, 'A', 0);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      2");
    t.press(d, IDC_REC_STOP);
    // The new run starts at clock 0.5, so the frame at 1.0 reaches position 0.5 and plays both
    // recorded events.
    t.press(d, IDC_REC_PLAY);
    t.frameAt(1.0);
    // The read-out is refreshed at the start of each step, before that
    // step's events play: the next frame shows them.
    t.frameAt(1.1);
    EXPECT_EQ(t.text(d, IDC_REC_PLAYED), "2");
    // Reset empties the take and refreshes the count at once, with no frame needed.
    t.press(d, IDC_REC_RESET);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      0");
    EXPECT_EQ(t.e.recorder.eventCount(), 0);
}

TEST(RecorderPanel, LoadMergeAndSaveTakesThroughTheFileDialog) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    const std::string one = t.take("one.txt", "0 1.00 KBD 0 1 65 0\n");
    const std::string two = t.take("two.txt", "0 0.50 KBD 0 1 66 0\n");
    const std::string saved = t.dir.file("saved.txt");

    t.files = {one};
    t.press(d, IDC_REC_LOAD);
    // Load shows the full path as the take's name and the count of loaded events.
    EXPECT_EQ(t.text(d, IDC_REC_TAKE_NAME), one);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      1");

    // Merge adds the events and keeps the shown name.
    t.files = {two};
    t.press(d, IDC_REC_MERGE);
    EXPECT_EQ(t.text(d, IDC_REC_TAKE_NAME), one);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      2");

    t.files = {saved};
    t.press(d, IDC_REC_SAVE);
    EXPECT_EQ(t.text(d, IDC_REC_TAKE_NAME), saved);
    // The saved take is sorted by time, so the merged 66 at 0.50 comes before 65 at 1.00.
    EXPECT_EQ(readFile(saved), "    0    0.50  KBD  0 1 66 0\n    1    1.00  KBD  0 1 65 0\n");
    // The captions show that each button opened its own file dialog, in the order pressed.
    EXPECT_EQ(t.fileTitles,
              (std::vector<std::string>{"Load Recorded File", "Merge Recorded File", "Save Recorded File"}));

    // Cancelling changes nothing.
    t.press(d, IDC_REC_LOAD);
    EXPECT_EQ(t.e.recorder.eventCount(), 2);
    EXPECT_EQ(t.text(d, IDC_REC_TAKE_NAME), saved);
    EXPECT_TRUE(t.messages.empty());
}

TEST(RecorderPanel, ASaveThatFailsSaysSoAndKeepsTheName) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    // One default event, so there is something to save.
    t.e.recorder.insert(RecordedEvent());
    // A folder stands where the take should go.
    const std::string taken = t.dir.file("taken.txt");
    ASSERT_EQ(std::system(("mkdir -p '" + taken + "/inside'").c_str()), 0);
    t.files = {taken};
    t.press(d, IDC_REC_SAVE);
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_NE(t.messages[0].find("Cannot save the take"), std::string::npos) << t.messages[0];
    // The save never succeeded, so no take name was ever shown.
    EXPECT_EQ(t.text(d, IDC_REC_TAKE_NAME), "");
}

TEST(RecorderPanel, ClosingThePanelKeepsTheTakeAndItsSettings) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    t.press(d, IDC_REC_PLAY_KBD);
    t.e.recorder.insert(RecordedEvent());
    // pressCloseBox returns 0; once messages are dispatched, the panel's dialog is gone while the
    // panel object stays.
    ASSERT_EQ(pressCloseBox(panelsOf(t.e).recorderPanel->window), 0);
    dispatchPendingMessages();
    EXPECT_EQ(panelsOf(t.e).recorderPanel->dialog, nullptr);
    // The recorder goes on without a panel to show it.
    t.frameAt(1.0);
    // Showing the panel again rebuilds the dialog from the recorder's state: the ticked Play
    // Keyboard box and a count of one event.
    d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(isDlgButtonChecked(d, IDC_REC_PLAY_KBD), 1);
    EXPECT_EQ(t.text(d, IDC_REC_KEYS), "      1");
}

namespace {
double number(const std::string& text) {
    // strtod skips the read-out's leading spaces, and text with no number gives 0.
    return std::strtod(text.c_str(), nullptr);
}
} // namespace

TEST(RecorderPanel, AudioClipPlaysWithTheTakeWhenEnabledAndStopRewindsIt) {
    platform::useSilentAudio(true);
    PanelEngine t;
    const std::string wav = t.dir.file("music.wav");
    // A two-second clip, so its length reads 2.00.
    ASSERT_TRUE(makeTestWav(wav, 2.0));
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    platform::MediaPlayer& clip = panelsOf(t.e).recorderPanel->audioClip;
    ASSERT_NE(d->control(IDC_REC_AUDIO_LOAD), nullptr);
    // The audio Load button is enabled before any clip is open.
    EXPECT_TRUE(d->control(IDC_REC_AUDIO_LOAD)->enabled);

    t.files = {wav};
    t.press(d, IDC_REC_AUDIO_LOAD);
    EXPECT_EQ(t.fileTitles, (std::vector<std::string>{"Load Audio File"}));
    ASSERT_EQ(clip.isOpen(), 1);
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_NAME), wav);
    // The length, as "%7.2f".
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_LENGTH), "   2.00");
    t.frameAt(1.0);
    // The clip is opened but not started, so its position reads 0.00.
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_POSITION), "   0.00");

    // "Enable" off: the take plays, the clip does not.
    t.press(d, IDC_REC_PLAY);
    EXPECT_EQ(t.e.recorder.state, Recorder::kPlaying);
    EXPECT_EQ(clip.isStarted(), 0);
    t.press(d, IDC_REC_STOP);

    t.press(d, IDC_REC_AUDIO_ENABLE);
    t.press(d, IDC_REC_PLAY);
    EXPECT_EQ(clip.isStarted(), 1);
    // The per-frame step shows the clip's position.
    ASSERT_TRUE(t.framesUntil([&] { return number(t.text(d, IDC_REC_AUDIO_POSITION)) >= 0.2; }))
        << "the clip did not advance: " << t.text(d, IDC_REC_AUDIO_POSITION);
    // The position keeps its field seven characters wide.
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_POSITION).size(), 7u);

    // Pause holds the clip where it is; Play goes on from there.
    t.press(d, IDC_REC_PAUSE);
    EXPECT_EQ(clip.isStarted(), 0);
    double held = 0.0, length = 0.0;
    // The position at Pause is compared with one read 300 ms later, showing that the clip stays
    // where it is.
    ASSERT_EQ(clip.getPosition(&held, &length), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double later = 0.0;
    clip.getPosition(&later, &length);
    EXPECT_NEAR(later, held, 0.05);
    t.press(d, IDC_REC_PLAY);
    // Play resumes from the held position: the read-out must pass it by more than 0.1 s.
    ASSERT_TRUE(t.framesUntil([&] { return number(t.text(d, IDC_REC_AUDIO_POSITION)) > held + 0.1; }));

    // Stop: the clip is back at its beginning.
    t.press(d, IDC_REC_STOP);
    EXPECT_EQ(clip.isStarted(), 0);
    t.frameAt(2.0);
    // The frame after Stop shows the clip rewound to 0.00.
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_POSITION), "   0.00");

    // Closing the window keeps the clip; the dialog made again shows it.
    ASSERT_EQ(pressCloseBox(panelsOf(t.e).recorderPanel->window), 0);
    dispatchPendingMessages();
    // The clip is a member of the panel, not of its dialog, so closing the window leaves it open.
    EXPECT_EQ(clip.isOpen(), 1);
    d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_NAME), wav);
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_LENGTH), "   2.00");
    // Play from the reopened panel starts the same clip.
    t.press(d, IDC_REC_PLAY);
    EXPECT_EQ(clip.isStarted(), 1);
    t.press(d, IDC_REC_STOP);

    // A cancelled dialog changes nothing.
    t.press(d, IDC_REC_AUDIO_LOAD);
    EXPECT_EQ(clip.isOpen(), 1);
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_NAME), wav);
    EXPECT_TRUE(t.messages.empty());
}

TEST(RecorderPanel, WithoutAPlayableClipTheAudioControlsDoNothing) {
    platform::useSilentAudio(true);
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    platform::MediaPlayer& clip = panelsOf(t.e).recorderPanel->audioClip;
    t.press(d, IDC_REC_AUDIO_ENABLE);
    // With Enable ticked and no clip loaded, each press leaves the clip closed.
    for (int id : {IDC_REC_PLAY, IDC_REC_PAUSE, IDC_REC_PLAY, IDC_REC_STOP}) {
        SCOPED_TRACE(id);
        t.press(d, id);
        EXPECT_EQ(clip.isOpen(), 0);
        t.frameAt(1.0);
        // Without a clip the pair shows the take: its place and its length
        // (an empty take's).
        EXPECT_EQ(t.text(d, IDC_REC_AUDIO_POSITION), t.text(d, IDC_REC_TIME));
        EXPECT_EQ(t.text(d, IDC_REC_AUDIO_LENGTH), "   0.00");
    }
    // A file that is no sound: the person is told, and nothing plays.
    const std::string notes = t.take("notes.wav", "these are not samples\n");
    t.files = {notes};
    t.press(d, IDC_REC_AUDIO_LOAD);
    EXPECT_EQ(clip.isOpen(), 0);
    // The chosen name is still shown, but the length stays 0.00, and Play starts nothing.
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_NAME), notes);
    EXPECT_EQ(t.text(d, IDC_REC_AUDIO_LENGTH), "   0.00");
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_NE(t.messages[0].find("Cannot play"), std::string::npos) << t.messages[0];
    t.press(d, IDC_REC_PLAY);
    EXPECT_EQ(clip.isStarted(), 0);
}

TEST(RecorderPanel, RenderOpensTheRenderPanel) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(panelsOf(t.e).renderPanel, nullptr);
    // Pressing Render creates the Render panel, visible and titled Render.
    t.press(d, IDC_REC_RENDER);
    ASSERT_NE(panelsOf(t.e).renderPanel, nullptr);
    ASSERT_NE(panelsOf(t.e).renderPanel->window, nullptr);
    EXPECT_TRUE(isWindowVisible(panelsOf(t.e).renderPanel->window));
    EXPECT_STREQ(getWindowTitle(panelsOf(t.e).renderPanel->window), "Render");
}

TEST(RenderPanel, TypedSettingsTakeEffectAtOnce) {
    PanelEngine t;
    Dialog* d = t.renderDialog();
    ASSERT_NE(d, nullptr);
    // The values shown when the panel first opens.
    EXPECT_EQ(t.text(d, IDC_RENDER_WIDTH), "320");
    EXPECT_EQ(t.text(d, IDC_RENDER_HEIGHT), "240");
    EXPECT_EQ(t.text(d, IDC_RENDER_FRAMES), "30");
    struct Case {
        int id;
        const char* typed;
        int* setting;
        int expected;
    };
    // Typed text takes effect at once and is read as a leading integer, so "12 frames" gives 12
    // and an empty field gives 0. The long run of zeros keeps 18 zeros and the 7, dropping 123.
    // Twenty nines clamp to the largest int.
    const Case cases[] = {
        {IDC_RENDER_WIDTH, "640", &t.e.renderWidth, 640},
        {IDC_RENDER_HEIGHT, "480", &t.e.renderHeight, 480},
        {IDC_RENDER_FRAMES, "90", &t.e.renderFrames, 90},
        {IDC_RENDER_FRAMES, "12 frames", &t.e.renderFrames, 12},
        {IDC_RENDER_WIDTH, "", &t.e.renderWidth, 0},
        // Only the first 19 characters count, and they are held inside an int.
        {IDC_RENDER_WIDTH, "0000000000000000007123", &t.e.renderWidth, 7},
        {IDC_RENDER_HEIGHT, "99999999999999999999", &t.e.renderHeight, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        t.type(d, c.id, c.typed);
        EXPECT_EQ(*c.setting, c.expected);
    }
}

TEST(RenderPanel, SaveFileNamesTheVideoAndRenderStartsTheRenderStep) {
    PanelEngine t;
    Dialog* d = t.renderDialog();
    ASSERT_NE(d, nullptr);
    const std::string out = t.dir.file("out.avi");
    t.files = {out};
    // The chosen name goes to both the engine's render file name and the panel's read-out.
    t.press(d, IDC_RENDER_SAVE_FILE);
    EXPECT_EQ(t.fileTitles, (std::vector<std::string>{"Render Filename"}));
    EXPECT_STREQ(t.e.renderFileName, out.c_str());
    EXPECT_EQ(t.text(d, IDC_RENDER_FILE_NAME), out);

    // Render with no file: nothing opens, but the clock and the take restart.
    t.e.renderFileName[0] = '\0';
    Recorder& r = t.e.recorder;
    r.insert(RecordedEvent());
    t.frameAt(7.0);
    r.play();
    t.frameAt(9.0);
    // Render hides its panel, takes the frame total from the frames setting, 30, and restarts the
    // take: playing, with the cursor at 0.
    t.press(d, IDC_RENDER_START);
    EXPECT_EQ(t.e.rendering, 1);
    EXPECT_EQ(t.e.renderTotalFrames, 30);
    EXPECT_EQ(t.e.aviWriter.open, 0);
    EXPECT_TRUE(t.messages.empty());
    EXPECT_FALSE(isWindowVisible(panelsOf(t.e).renderPanel->window));
    EXPECT_EQ(r.state, Recorder::kPlaying);
    EXPECT_EQ(r.cursor(), 0);
    // The next engine step shows the engine clock reset to 0, and the take's position with it.
    t.e.process();
    EXPECT_DOUBLE_EQ(t.e.timing.now, 0.0);
    EXPECT_FLOAT_EQ(r.position, 0.0f);
}

TEST(RecorderPanel, TheTakesVoiceIsSavedBesideItLoadedWithItAndPlayedIntoTheMicrophone) {
    PanelEngine t;
    Dialog* d = t.recorderDialog();
    ASSERT_NE(d, nullptr);
    Recorder& r = t.e.recorder;
    // Ten buffers, buffer k at the level (k + 1) x 1000.
    std::vector<int16_t> voice;
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 512; ++i)
            voice.push_back(static_cast<int16_t>((k + 1) * 1000 * (i % 2 ? 1 : -1)));
    t.files = {t.take("act.txt", "0 1.00 KBD 0 1 65 0\n")};
    t.press(d, IDC_REC_LOAD);
    r.voice.setSamples(voice);
    const std::string saved = t.dir.file("saved.txt");
    t.files = {saved};
    t.press(d, IDC_REC_SAVE);
    // Saving saved.txt also writes the voice to saved.wav, the same name with .wav.
    ASSERT_TRUE(std::filesystem::exists(t.dir.file("saved.wav"))) << "the voice is saved beside the take";
    t.press(d, IDC_REC_RESET);
    EXPECT_TRUE(r.voice.empty()) << "Reset drops the voice with the events";
    t.files = {saved};
    t.press(d, IDC_REC_LOAD);
    EXPECT_TRUE(r.voice.samples() == voice) << "Load reads the voice beside the take";
    // A merged take's voice does not replace the first take's.
    const std::string other = t.take("other.txt", "0 0.50 KBD 0 1 66 0\n");
    TakeVoice otherVoice;
    // The merged take gets a voice of its own, 2048 samples of 77, saved for other.txt.
    otherVoice.setSamples(std::vector<int16_t>(2048, 77));
    ASSERT_EQ(otherVoice.save(other.c_str()), 0);
    t.files = {other};
    t.press(d, IDC_REC_MERGE);
    EXPECT_EQ(r.eventCount(), 2);
    EXPECT_TRUE(r.voice.samples() == voice);
    EXPECT_TRUE(t.messages.empty());

    // Played with "Mic" ticked and the microphone on, the voice is what the
    // microphone hears, a buffer once its last sample's time has come.
    r.voice.aloud = false;
    t.press(d, IDC_REC_PLAY_MIC);
    // The microphone source and input are switched on, so the played voice reaches the measured
    // input.
    t.e.micSource.EventSource::enable(1);
    t.e.micInput.enabled = 1;
    t.frameAt(1.0);
    t.press(d, IDC_REC_PLAY);
    const int before = t.e.micInput.buffersMeasured;
    // Play was pressed at clock 1.0. At 11025 samples a second, the first 512-sample buffer ends
    // at 512/11025 s, so at 500 samples in it is not yet measured, though the voice already feeds
    // the input.
    t.frameAt(1.0 + 500.0 / 11025);
    EXPECT_EQ(t.e.micInput.buffersMeasured, before);
    EXPECT_TRUE(t.e.micInput.fedInput());
    // At 520 samples the first buffer is complete, and its peak is 1000 scaled by 32767.
    t.frameAt(1.0 + 520.0 / 11025);
    EXPECT_EQ(t.e.micInput.buffersMeasured, before + 1);
    EXPECT_FLOAT_EQ(t.e.micInput.peakLevel, 1000.0f / 32767.0f);
    // 2100 samples cover four full buffers (2048 samples) but not five (2560), and the last buffer
    // measured, the fourth, peaks at 4000.
    t.frameAt(1.0 + 2100.0 / 11025);
    EXPECT_EQ(t.e.micInput.buffersMeasured, before + 4);
    EXPECT_FLOAT_EQ(t.e.micInput.peakLevel, 4000.0f / 32767.0f);
    // Stopped, the microphone is the device again.
    t.press(d, IDC_REC_STOP);
    t.frameAt(2.0);
    EXPECT_FALSE(t.e.micInput.fedInput());
    t.e.micInput.enabled = 0;
}
