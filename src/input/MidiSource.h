#pragma once
// The source "MIDI": note and controller messages from a MIDI keyboard, pad
// or knob box. Messages come on another thread (the MIDI service's, or a MIDI
// file's player) as raw bytes through feed(), wait in a bounded queue and are
// delivered in the frame's event step, in the order they came. Bindings:
//   noteon [NOTE] [CHANNEL]   noteoff [NOTE] [CHANNEL]   cc NUMBER [CHANNEL]
// (NOTE and NUMBER 0..127, CHANNEL 1..16; left out, any). Every matching
// binding runs, in binding order. The built-in `midi` reads the last values.
// Off at start; enabling opens the chosen input port unless the source is fed.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/FunctionProvider.h"
#include "input/EventSource.h"
#include "platform/MidiInput.h"

class MidiSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxBindings = 1024;
    // Messages waiting for the next frame; more are dropped (and counted).
    static constexpr size_t kQueueCapacity = 65536;

    struct Message {
        uint64_t sequence = 0; // arrival order among all live input
        unsigned char status = 0, data1 = 0, data2 = 0;
    };

    // Opens or closes the chosen port (not in fed mode).
    int enable(int flag) override;
    // MIDI's thread ends before the queue it writes into goes.
    ~MidiSource() { port.close(); }
    int shutDown() override;
    int hasInfoPanel() override { return 1; }
    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "MIDI"; }
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // Any thread: one raw MIDI message. Channel voice messages of a note,
    // controller or pitch bend are queued; anything else is ignored. -1 when
    // the message is refused (source off, not understood, queue full).
    int feed(const unsigned char* bytes, size_t size);
    // Main thread: the queued messages, in arrival order; the queue is empty after.
    void takeQueued(std::vector<Message>* out);
    long dropped() const;

    // Main thread: one message takes effect: the last values change and, when
    // enabled, matching bindings run. Live and replayed messages come here.
    int raiseMidi(int status, int data1, int data2);

    // `midi(any, what)`: "note", "velocity" (0..1), "ccN" (0..1), "pitch" (-1..1).
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    // In fed mode (batch runs, tests) enabling opens no port: input only
    // comes through feed().
    void setFedInput(bool fed) { fed_ = fed; }
    // The port list and the chosen port (an index into it).
    platform::MidiInput port;
    int portIndex = 0;
    // Opens portIndex now if enabled; -1 with port.error() set when it fails.
    int selectPort(int index);
    // Set by the owner: the live message pass on its way to the recorder.
    void (*recordHook)(void* context, int status, int data1, int data2) = nullptr;
    void* recordContext = nullptr;

    int lastNote = 0;
    float lastVelocity = 0.0f;
    float controllers[128] = {};
    float pitch = 0.0f;
    int bindingCount() const { return count_; }

  private:
    enum { kNoteOn = 0, kNoteOff = 1, kControl = 2 };
    struct Binding {
        int kind;
        int number;  // note or controller; -1 any
        int channel; // 0..15; -1 any
        EventHandler handler;
    };
    Binding bindings_[kMaxBindings] = {};
    int count_ = 0;
    bool fed_ = false;

    mutable std::mutex queueLock_;
    std::vector<Message> queue_;
    long dropped_ = 0;
};

// Sequence numbers shared by every live source, so that messages of two
// sources are delivered in the order they came.
uint64_t nextLiveSequence();
