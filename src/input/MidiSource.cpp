/*
 * Takes raw MIDI messages on another thread, checks them and queues them under a lock with a
 * sequence number. The main thread takes the whole queue with takeQueued and passes each message
 * to raiseMidi. raiseMidi updates the last note, velocity, controller and pitch values and runs
 * every matching binding. A binding holds a kind, an optional note or controller number and an
 * optional channel. enable and selectPort open or close the platform port, except in fed mode,
 * where feed is the only input.
 */
#include "input/MidiSource.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/TextHelpers.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

uint64_t nextLiveSequence() {
    // One atomic counter serves every live source; the first number handed out is 1.
    static std::atomic<uint64_t> sequence{0};
    return ++sequence;
}

namespace {

// A whole number from low to high, or false.
bool readNumber(const char* word, int low, int high, int* value) {
    if (!word || !*word) return false;
    char* end = nullptr;
    // The whole word must be a base-10 number: "12a", or a number outside low..high, is refused
    // and value is left unchanged.
    long v = std::strtol(word, &end, 10);
    if (*end || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

void sinkToSource(void* context, const unsigned char* bytes, size_t size) {
    static_cast<MidiSource*>(context)->feed(bytes, size);
}

} // namespace

int MidiSource::enable(int flag) {
    enabled = flag;
    // In fed mode only the flag changes; no port is touched.
    if (fed_) return 0;
    if (flag) {
        // The port list is refreshed only when it is empty, so portIndex indexes a filled list.
        if (port.ports().empty()) port.refreshPorts();
        port.open(portIndex, sinkToSource, this);
    } else {
        port.close();
    }
    return 0;
}

int MidiSource::shutDown() {
    port.close();
    return 0;
}

int MidiSource::selectPort(int index) {
    portIndex = index;
    if (!enabled || fed_) return 0;
    // portIndex is kept even when opening the new port fails.
    return port.open(index, sinkToSource, this) ? 0 : -1;
}

int MidiSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    if (count_ >= kMaxBindings) return -1;
    // In the order of the binding kinds.
    static const char* const kEventWords[] = {"noteon", "noteoff", "cc"};
    static_assert(kNoteOn == 0 && kNoteOff == 1 && kControl == 2, "kinds in the order of their words");
    WordList words;
    const int kind = eventNamed(eventText, kEventWords,
                                static_cast<int>(sizeof kEventWords / sizeof *kEventWords), &words);
    if (kind == kNoEvent) return 0;
    if (kind < 0) return -1;
    Binding b{};
    b.kind = kind;
    b.number = -1;
    b.channel = -1;
    // A controller binding names its controller; a note binding may name its note.
    if (words.count() > 1) {
        if (!readNumber(words.word(1), 0, 127, &b.number)) return -1;
    } else if (b.kind == kControl) {
        return -1;
    }
    if (words.count() > 2) {
        int channel;
        if (!readNumber(words.word(2), 1, 16, &channel)) return -1;
        b.channel = channel - 1;
    }
    b.handler = EventHandler{script, startIndex};
    bindings_[count_++] = b;
    return 0;
}

int MidiSource::feed(const unsigned char* bytes, size_t size) {
    // Only three-byte note-off, note-on, controller and pitch-bend messages with both data bytes
    // below 0x80 get past these checks.
    if (!bytes || size < 2 || size > 3) return -1;
    const unsigned char status = bytes[0];
    const unsigned type = status & 0xF0u;
    if (type != 0x80 && type != 0x90 && type != 0xB0 && type != 0xE0) return -1;
    if (size < 3 || (bytes[1] & 0x80) || (bytes[2] & 0x80)) return -1;
    // The lock covers the enabled check, the capacity check and the sequence number, so queue
    // order matches sequence order.
    std::lock_guard<std::mutex> lock(queueLock_);
    if (!enabled || queue_.size() >= kQueueCapacity) {
        // Messages refused while the source is off are not counted as dropped.
        if (enabled) ++dropped_;
        return -1;
    }
    Message m;
    m.sequence = nextLiveSequence();
    m.status = status;
    m.data1 = bytes[1];
    m.data2 = bytes[2];
    queue_.push_back(m);
    return 0;
}

void MidiSource::takeQueued(std::vector<Message>* out) {
    // out is cleared before the swap, so the queue is left empty and out holds exactly what was
    // waiting.
    out->clear();
    std::lock_guard<std::mutex> lock(queueLock_);
    out->swap(queue_);
}

long MidiSource::dropped() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return dropped_;
}

int MidiSource::raiseMidi(int status, int data1, int data2) {
    const int type = status & 0xF0;
    const int channel = status & 0x0F;
    // Replayed messages also come here, so the data bytes are cut to 7 bits here rather than
    // relying on feed's checks.
    data1 &= 0x7F;
    data2 &= 0x7F;
    int kind;
    // A note-on with velocity 0 falls to the note-off branch, and lastVelocity keeps the last real
    // note-on's value.
    if (type == 0x90 && data2 > 0) {
        kind = kNoteOn;
        lastNote = data1;
        lastVelocity = static_cast<float>(data2) / 127.0f;
    } else if (type == 0x80 || type == 0x90) {
        // A note-on of velocity 0 is how many keyboards say note-off.
        kind = kNoteOff;
        lastNote = data1;
    } else if (type == 0xB0) {
        kind = kControl;
        controllers[data1] = static_cast<float>(data2) / 127.0f;
    } else if (type == 0xE0) {
        // The 14-bit bend is centred on 8192: data2 64 with data1 0 gives 0, 16383 gives 8191 /
        // 8191 = 1, and 0 gives -8192 / 8192 = -1.
        const int bend = (data2 << 7 | data1) - 8192;
        pitch = bend < 0 ? static_cast<float>(bend) / 8192.0f : static_cast<float>(bend) / 8191.0f;
        // Pitch bend only updates the value; there is no binding kind for it.
        return 0;
    } else {
        return -1;
    }
    // The last values above change even without an engine or while the source is disabled.
    if (!engine) return -1;
    if (!enabled) return 0;
    // A handler may bind or clear while it runs; walk by index.
    for (int i = 0; i < count_; ++i) {
        const Binding& b = bindings_[i];
        // Every matching binding runs, not just the first.
        if (b.kind != kind) continue;
        if (b.number >= 0 && b.number != data1) continue;
        if (b.channel >= 0 && b.channel != channel) continue;
        const EventHandler handler = b.handler;
        deliver(handler);
    }
    return 0;
}

int MidiSource::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0 || words.isWord(0, "midi") != 0) return 0;
    if (signatureOnly) {
        copyText(text, kSignatureSize, "IS");
        return 1;
    }
    if (!arguments) return 1;
    WordList which;
    float value = 0.0f;
    if (which.split(arguments->argText(1, 2)) > 0) {
        const char* word = which.word(0);
        int controller;
        // "ccN" is matched with "cc" in either case; "cc" alone, "cc200" or an unknown word leave
        // the result at 0.
        if (which.isWord(0, "note") == 0)
            value = static_cast<float>(lastNote);
        else if (which.isWord(0, "velocity") == 0)
            value = lastVelocity;
        else if (which.isWord(0, "pitch") == 0)
            value = pitch;
        else if ((word[0] == 'c' || word[0] == 'C') && (word[1] == 'c' || word[1] == 'C') &&
                 readNumber(word + 2, 0, 127, &controller))
            value = controllers[controller];
    }
    arguments->result().setFloat(value);
    return 1;
}
