#pragma once
// The performance recorder: a timed list of keyboard and mouse events that is
// recorded from live input, played back into the same event sources, and
// kept in a plain text take file.
//
// Recording and playback share one time line. Play starts it; while it runs,
// events already in the list are played when their time comes, and new live
// events are inserted at the current position, so a take can be built up in
// several passes. Events added since the last rewind are "fresh" and are not
// replayed until Stop rewinds the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Manager.h"
#include "platform/OscReceiver.h"
#include "recording/TakeVoice.h"

class EngineContext;
class KeyboardSource;
class MicInput;
class MidiSource;
class MouseSource;
class OscSource;
class Recorder;

struct RecordedEvent {
    // MIDI and OSC events are recorded and played with the keyboard's
    // "Rec." and "Play" boxes: they are keys of another kind.
    enum { kKeyboard = 1, kMouse = 2, kMidi = 3, kOsc = 4 };
    float time = 0.0f;
    int kind = 0;
    int fresh = 0;
    // Keyboard: the arguments of the keyboard source's raiseKey.
    int first = 0, eventType = 0, keyCode = 0, keyData = 0;
    // Mouse: the arguments of the mouse source's raiseMouse.
    int mouseType = 0, flags = 0;
    float x = 0.0f, y = 0.0f;
    int extra = 0;
    // MIDI: the message's three bytes.
    int midiStatus = 0, midiData1 = 0, midiData2 = 0;
    // OSC: the message, kept in the recorder's table at this index.
    int oscIndex = -1;
};

// Whoever shows the recorder (the Record panel) hears of its changes here.
class RecorderListener {
  public:
    virtual ~RecorderListener() = default;
    // The number of events in the take changed (an event was recorded).
    virtual void eventCountChanged(const Recorder& recorder) = 0;
    // Once per frame: the position and the played count.
    virtual void frameStepped(const Recorder& recorder) = 0;
};

class Recorder : public Manager {
  public:
    enum { kStopped = 0, kPlaying = 1, kPaused = 2 };
    // A take longer than this is refused event by event: it keeps memory
    // bounded whatever file is loaded.
    static constexpr size_t kMaxEvents = 1000000;

    int state = kStopped;
    int running = 0; // new live events may be recorded
    int recordKbd = 0;
    int recordMouseOn = 0; // (recordMouse() is the operation that records)
    int playKbd = 0, playMouse = 0;
    int audioEnabled = 0;
    double now = 0.0;   // the Engine clock at the last step
    double start = 0.0; // the Engine clock at position 0
    float position = 0.0f;
    int playedCount = 0;

    // Where the clock and the event sources come from. The Engine sets them.
    EngineContext* context = nullptr;
    KeyboardSource* keyboard = nullptr;
    MouseSource* mouse = nullptr;
    MidiSource* midi = nullptr;
    OscSource* osc = nullptr;
    RecorderListener* listener = nullptr;
    // The microphone whose samples a take keeps as its voice and into which
    // the voice plays back. The Engine sets it.
    MicInput* mic = nullptr;
    TakeVoice voice;

    int init(Engine* engine) override;
    int process() override;
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // Before the microphone's step each frame: while a take with a voice
    // plays with "Mic" on, the voice is the microphone (instead of the
    // device), heard in step with the take's clock.
    void feedVoice();

    void play();
    void pause();
    void stop();
    void clear();
    // Seconds from the start to the last event, or to the voice's end when
    // the voice goes on longer: a render of the take's length must not cut
    // off what was said after the last key.
    double length() const;

    // Insert a fresh event at the current position; -1 when the take is full.
    int recordKeyboard(int first, int eventType, int keyCode, int keyData);
    int recordMouse(int type, int flags, float x, float y, int extra);
    int recordMidi(int status, int data1, int data2);
    int recordOsc(const platform::OscMessage& message);
    // The message of an OSC event.
    const platform::OscMessage& oscMessage(const RecordedEvent& event) const;

    void setRecordKbd(int on) { recordKbd = on ? 1 : 0; }
    void setRecordMouse(int on) { recordMouseOn = on ? 1 : 0; }
    void setPlayKbd(int on) { playKbd = on ? 1 : 0; }
    void setPlayMouse(int on) { playMouse = on ? 1 : 0; }
    void setAudioEnabled(int on) { audioEnabled = on ? 1 : 0; }

    // Reads a take; with merge 0 the list is replaced, otherwise the file's
    // events are interleaved with it by time. -1 (and nothing changed) when
    // the file cannot be opened. The file's events are sorted once and merged
    // with the list, so a take loads in O(n log n) whatever its order.
    int load(const char* fileName, int merge);
    // What the last load found: the take lines it read, and how many of them
    // did not fit under kMaxEvents and were left out.
    struct LoadReport {
        size_t takeLines = 0;
        size_t dropped = 0;
    };
    const LoadReport& lastLoad() const { return lastLoad_; }
    // The warning for a load that left events out, or empty.
    std::string loadWarning(const char* fileName) const;
    // Writes the take. The new text goes to a file beside the old one that
    // then replaces it, so a save that fails half-way leaves the previous take
    // whole. A name that is a symbolic link saves to the link's target (the
    // link stays); a write-protected take, or a leftover "NAME.saving" from a
    // save that did not finish, is not overwritten. -1 when it cannot be
    // written; lastError() says why.
    int save(const char* fileName);
    // The whole take as save writes it.
    std::string text() const;
    const std::string& lastError() const { return lastError_; }

    int eventCount() const { return static_cast<int>(events_.size()); }
    const RecordedEvent& event(int index) const { return events_[static_cast<size_t>(index)]; }
    // The next event to play, or -1 when there is none.
    int cursor() const { return cursor_; }

    // Every change of the take's events counts one revision. markSaved()
    // notes the take as it is in a file now (saved or loaded); a take with
    // events that changed since is unsaved work.
    unsigned revision() const { return revision_; }
    void markSaved() { savedRevision_ = revision_; }
    bool unsaved() const { return !events_.empty() && revision_ != savedRevision_; }

    // Puts an event into the list by its time, after the events of the same
    // time that are already there.
    int insert(const RecordedEvent& event);

  private:
    std::vector<RecordedEvent> events_;
    // The messages of the OSC events (an event holds its index here).
    std::vector<platform::OscMessage> oscMessages_;
    int cursor_ = -1;
    std::string lastError_;
    LoadReport lastLoad_;
    bool feedingMic_ = false; // the microphone was switched to the voice
    bool keepingMic_ = false; // the microphone keeps what it hears for the voice
    void keepVoice();
    unsigned revision_ = 0, savedRevision_ = 0;
};
