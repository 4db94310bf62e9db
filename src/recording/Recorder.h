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

class EngineContext;
class KeyboardSource;
class MouseSource;
class Recorder;

struct RecordedEvent {
    enum { kKeyboard = 1, kMouse = 2 };
    float time = 0.0f;
    int kind = 0;
    int fresh = 0;
    // Keyboard: the arguments of the keyboard source's raiseKey.
    int first = 0, eventType = 0, keyCode = 0, keyData = 0;
    // Mouse: the arguments of the mouse source's raiseMouse.
    int mouseType = 0, flags = 0;
    float x = 0.0f, y = 0.0f;
    int extra = 0;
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
    RecorderListener* listener = nullptr;

    int init(Engine* engine) override;
    int process() override;
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    void play();
    void pause();
    void stop();
    void clear();

    // Insert a fresh event at the current position; -1 when the take is full.
    int recordKeyboard(int first, int eventType, int keyCode, int keyData);
    int recordMouse(int type, int flags, float x, float y, int extra);

    void setRecordKbd(int on) { recordKbd = on ? 1 : 0; }
    void setRecordMouse(int on) { recordMouseOn = on ? 1 : 0; }
    void setPlayKbd(int on) { playKbd = on ? 1 : 0; }
    void setPlayMouse(int on) { playMouse = on ? 1 : 0; }
    void setAudioEnabled(int on) { audioEnabled = on ? 1 : 0; }

    // Reads a take; with merge 0 the list is replaced, otherwise the file's
    // events are interleaved with it by time. -1 (and nothing changed) when
    // the file cannot be opened.
    int load(const char* fileName, int merge);
    // Writes the take. The new text goes to a file beside the old one that
    // then replaces it, so a save that fails half-way leaves the previous take
    // whole. -1 when it cannot be written; lastError() says why.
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
    int cursor_ = -1;
    std::string lastError_;
    unsigned revision_ = 0, savedRevision_ = 0;
};
