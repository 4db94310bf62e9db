/*
 * Connects the Record dialog to the Engine's Recorder and to a sound clip that plays with the
 * take. The panel registers as the Recorder's listener when its dialog opens and unregisters on
 * destroy or destruction. The Recorder's callbacks then refresh the time, event count, played
 * count and status line. Commands start, pause and stop the take and the clip together, choose
 * which inputs are recorded or played, and run the file dialogs for takes and sound. The file
 * dialog writes take names straight into takeFileName, so Merge keeps a copy and restores it
 * afterwards.
 */
#include "panels/RecorderPanel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "resources/RecordingDialogs.h"

using namespace platform;

RecorderPanel::RecorderPanel() {
    dialogTemplate = IDD_RECORDER;
    caption = "Record";
}

RecorderPanel::~RecorderPanel() {
    // Unregisters only if the Recorder still points at this panel, so another listener is left in
    // place.
    if (Recorder* r = recorder(); r && r->listener == this) r->listener = nullptr;
}

Recorder* RecorderPanel::recorder() const {
    // Null until an Engine is known; the methods that use the take check for it.
    return engine ? &engine->recorder : nullptr;
}

intptr_t RecorderPanel::onInitDialog(LPARAM param) {
    // An Engine set before the dialog opens is kept; otherwise the init parameter supplies it.
    if (!engine) engine = reinterpret_cast<Engine*>(param);
    Recorder* r = recorder();
    if (!r) return 1;
    // From here on, the Recorder's callbacks reach this panel.
    r->listener = this;
    checkDlgButton(dialog, IDC_REC_RECORD_KBD, r->recordKbd);
    checkDlgButton(dialog, IDC_REC_RECORD_MOUSE, r->recordMouseOn);
    checkDlgButton(dialog, IDC_REC_PLAY_KBD, r->playKbd);
    checkDlgButton(dialog, IDC_REC_PLAY_MOUSE, r->playMouse);
    checkDlgButton(dialog, IDC_REC_RECORD_MIC, r->voice.recordOn);
    checkDlgButton(dialog, IDC_REC_PLAY_MIC, r->voice.playOn);
    checkDlgButton(dialog, IDC_REC_AUDIO_ENABLE, r->audioEnabled);
    setDlgItemText(dialog, IDC_REC_TAKE_NAME, takeFileName);
    setDlgItemText(dialog, IDC_REC_AUDIO_NAME, audioFileName);
    showAudioLength();
    showEventCount();
    // Fills the time, played and status fields as a frame step would.
    frameStepped(*r);
    return 1;
}

void RecorderPanel::onDestroy() {
    if (Recorder* r = recorder(); r && r->listener == this) r->listener = nullptr;
    DialogPanel::onDestroy();
}

void RecorderPanel::refresh() {
    fitToDialog(true);
}

void RecorderPanel::showEventCount() {
    Recorder* r = recorder();
    if (!dialog || !r) return;
    char text[24];
    // %7d pads to seven columns: 42 shows as "     42".
    std::snprintf(text, sizeof text, "%7d", r->eventCount());
    setDlgItemText(dialog, IDC_REC_KEYS, text);
}

void RecorderPanel::eventCountChanged(const Recorder&) {
    showEventCount();
}

void RecorderPanel::showAudioLength() {
    if (!dialog) return;
    double current = 0.0, length = 0.0;
    audioClip.getPosition(&current, &length);
    char text[32];
    std::snprintf(text, sizeof text, "%7.2f", length);
    setDlgItemText(dialog, IDC_REC_AUDIO_LENGTH, text);
}

void RecorderPanel::frameStepped(const Recorder& r) {
    if (!dialog) return;
    char text[32];
    // No clip reads as 0.
    double current = 0.0, length = 0.0;
    // With a clip open, its length is left as showAudioLength wrote it; only the position is
    // refreshed here.
    if (audioClip.isOpen()) {
        audioClip.getPosition(&current, &length);
    } else {
        // Without a sound the pair shows where the take is and how long it is.
        current = r.position;
        length = r.length();
        std::snprintf(text, sizeof text, "%7.2f", length);
        setDlgItemText(dialog, IDC_REC_AUDIO_LENGTH, text);
    }
    std::snprintf(text, sizeof text, "%7.2f", current);
    setDlgItemText(dialog, IDC_REC_AUDIO_POSITION, text);
    // The recorder's own time is shown whether a clip is open or not.
    std::snprintf(text, sizeof text, "%7.2f", static_cast<double>(r.position));
    setDlgItemText(dialog, IDC_REC_TIME, text);
    std::snprintf(text, sizeof text, "%d", r.playedCount);
    setDlgItemText(dialog, IDC_REC_PLAYED, text);
    showStatus();
}

void RecorderPanel::showStatus() {
    Recorder* r = recorder();
    if (!dialog || !r || !engine) return;
    // Keys and the mouse reach the take only through a running performance.
    const bool recording = r->running && (r->recordKbd || r->recordMouseOn);
    // The warning appears only while the take runs with key or mouse recording on and no
    // performance; otherwise the line is emptied.
    const char* text = recording && !engine->performing
                           ? "The performance is stopped: nothing is recorded. Start it with Ctrl+G."
                           : "";
    char shown[120];
    getDlgItemText(dialog, IDC_REC_STATUS, shown, sizeof shown);
    // This runs on every frame step, so the line is rewritten only when its text differs.
    if (std::strcmp(shown, text) != 0) setDlgItemText(dialog, IDC_REC_STATUS, text);
}

int RecorderPanel::chooseTake(const char* title, bool mustExist) {
    // An empty name starts the dialog in the working folder with a *.txt pattern; later calls
    // start from the last name.
    if (!takeFileName[0]) {
        std::string start = currentDirectory() + "/*.txt";
        copyText(takeFileName, sizeof takeFileName, start.c_str());
    }
    OpenFileName ofn;
    ofn.owner = window;
    ofn.title = title;
    ofn.filters = {{".txt Files", "*.txt"}};
    // The dialog writes the chosen name straight into takeFileName.
    ofn.file = takeFileName;
    ofn.maxFile = static_cast<int>(sizeof takeFileName);
    ofn.flags = OFN_PATHMUSTEXIST | (mustExist ? OFN_FILEMUSTEXIST : 0u);
    // Only Save may name a new file; its button says so.
    return mustExist ? getOpenFileName(&ofn) : getSaveFileName(&ofn);
}

void RecorderPanel::loadAudio() {
    // The dialog starts from the last choice; the first one starts in the
    // working folder.
    char chosen[sizeof audioFileName];
    if (audioFileName[0])
        copyText(chosen, sizeof chosen, audioFileName);
    else
        copyText(chosen, sizeof chosen, (currentDirectory() + "/*.wav").c_str());
    OpenFileName ofn;
    ofn.owner = window;
    ofn.title = "Load Audio File";
    ofn.filters = {{".WAV Files", "*.wav"}, {".MP3 Files", "*.mp3"}};
    ofn.file = chosen;
    ofn.maxFile = static_cast<int>(sizeof chosen);
    ofn.flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Cancelling returns before anything changes, because the choice sits in its own buffer until
    // here.
    if (!getOpenFileName(&ofn)) return;
    copyText(audioFileName, sizeof audioFileName, chosen);
    // A failed open still replaces the shown name and clears the Engine's takeAudioFile.
    audioClip.close();
    // Sound only: no picture is decoded.
    const int opened = audioClip.open(audioFileName, 0, 1);
    // Renders mix the same file into their sound track while it is enabled.
    if (engine) engine->takeAudioFile = opened == 0 ? audioFileName : "";
    setDlgItemText(dialog, IDC_REC_AUDIO_NAME, audioFileName);
    showAudioLength();
    if (opened != 0) {
        // Otherwise the take would just play in silence with no hint why.
        std::string text = std::string("Cannot play ") + audioFileName;
        messageBox(window, text.c_str(), "Load Audio File", MB_OK);
    }
}

bool RecorderPanel::saveTake() {
    Recorder* r = recorder();
    // Returns false with no Engine, on a cancelled dialog, or when the take cannot be written.
    if (!r) return false;
    if (!chooseTake("Save Recorded File", false)) return false;
    if (r->save(takeFileName) != 0) {
        // The previous file, if there was one, is still whole.
        std::string text = std::string("Cannot save the take to ") + takeFileName + ": " + r->lastError();
        messageBox(window, text.c_str(), "Save Recorded File", MB_OK);
        return false;
    }
    // The take counts as saved once its events are written. A voice that fails to save is
    // reported, but the call still returns true.
    r->markSaved();
    if (r->voice.save(takeFileName) != 0) {
        std::string text = std::string("Cannot save the take's voice to ") +
                           TakeVoice::fileFor(takeFileName) + ": " + r->voice.error();
        messageBox(window, text.c_str(), "Save Recorded File", MB_OK);
    }
    if (dialog) setDlgItemText(dialog, IDC_REC_TAKE_NAME, takeFileName);
    return true;
}

intptr_t RecorderPanel::onCommand(int id, unsigned code) {
    (void)code;
    Recorder* r = recorder();
    // No command acts before the Engine and the dialog exist.
    if (!r || !dialog) return 0;
    switch (id) {
    case IDC_REC_PLAY:
        r->play();
        // running is set after play() and cleared before pause() or stop(); the clip plays only
        // while audio is enabled.
        r->running = 1;
        if (r->audioEnabled) audioClip.play();
        showStatus();
        return 1;
    case IDC_REC_PAUSE:
        r->running = 0;
        r->pause();
        audioClip.stop();
        return 1;
    case IDC_REC_STOP:
        r->running = 0;
        r->stop();
        audioClip.stop();
        // Stop also rewinds the clip, so the next Play starts the sound from 0.
        audioClip.seek(0.0);
        return 1;
    case IDC_REC_RECORD_KBD:
        r->setRecordKbd(isDlgButtonChecked(dialog, id));
        return 1;
    case IDC_REC_RECORD_MOUSE:
        r->setRecordMouse(isDlgButtonChecked(dialog, id));
        return 1;
    case IDC_REC_PLAY_KBD:
        r->setPlayKbd(isDlgButtonChecked(dialog, id));
        return 1;
    case IDC_REC_PLAY_MOUSE:
        r->setPlayMouse(isDlgButtonChecked(dialog, id));
        return 1;
    case IDC_REC_RECORD_MIC:
        // The voice flags are written straight to the voice; the other inputs go through the
        // Recorder's setters.
        r->voice.recordOn = isDlgButtonChecked(dialog, id) ? 1 : 0;
        return 1;
    case IDC_REC_PLAY_MIC:
        r->voice.playOn = isDlgButtonChecked(dialog, id) ? 1 : 0;
        return 1;
    case IDC_REC_AUDIO_ENABLE:
        r->setAudioEnabled(isDlgButtonChecked(dialog, id));
        return 1;
    case IDC_REC_AUDIO_LOAD:
        loadAudio();
        return 1;
    case IDC_REC_LOAD:
    case IDC_REC_MERGE: {
        const bool merge = id == IDC_REC_MERGE;
        // Loading replaces the take: unsaved work is offered a save first.
        if (!merge && engine && !engine->confirmTakeSaved()) return 1;
        // The name buffer is the take's own: a merge leaves the shown name alone.
        char kept[sizeof takeFileName];
        copyText(kept, sizeof kept, takeFileName);
        if (!chooseTake(merge ? "Merge Recorded File" : "Load Recorded File", true)) return 1;
        // merge passes 1 to load; the name it reads was written into takeFileName by the dialog.
        const int loaded = r->load(takeFileName, merge ? 1 : 0);
        if (loaded == 0) {
            const std::string warning = r->loadWarning(takeFileName);
            if (!warning.empty())
                messageBox(window, warning.c_str(), merge ? "Merge Recorded File" : "Load Recorded File",
                           MB_OK);
            // A merge keeps the first take's voice; a load brings its own,
            // when one was saved beside it.
            if (!merge && r->voice.load(takeFileName) < 0) {
                std::string text = std::string("Cannot read the take's voice ") +
                                   TakeVoice::fileFor(takeFileName) + ": " + r->voice.error();
                messageBox(window, text.c_str(), "Load Recorded File", MB_OK);
            }
            // A render of the take covers it whole.
            engine->setRenderFramesFromTake();
        }
        // A merge puts back the previous name, so the next Save starts from it. A load shows the
        // new name and marks the take saved only when it loaded.
        if (merge) {
            copyText(takeFileName, sizeof takeFileName, kept);
        } else {
            setDlgItemText(dialog, IDC_REC_TAKE_NAME, takeFileName);
            if (loaded == 0) r->markSaved();
        }
        showEventCount();
        return 1;
    }
    case IDC_REC_SAVE:
        saveTake();
        return 1;
    case IDC_REC_RESET:
        // The count field is refreshed at once after clearing.
        r->clear();
        showEventCount();
        return 1;
    case IDC_REC_RENDER:
        if (engine) engine->showRenderPanel();
        return 1;
    default:
        return 0;
    }
}
