#include "platform/MidiInput.h"

#include <RtMidi.h>
#include <smf.h>

#include <cmath>

namespace platform {

namespace {

// RtMidi's messages on its own thread go to the sink as they come.
void midiCallback(double deltaTime, std::vector<unsigned char>* message, void* user) {
    (void)deltaTime;
    auto* self = static_cast<std::pair<MidiSink, void*>*>(user);
    if (!self || !self->first || !message || message->empty()) return;
    self->first(self->second, message->data(), message->size());
}

// RtMidi reports its errors as exceptions or through this callback; both end
// as text in error(), never on the terminal.
void quietErrors(RtMidiError::Type type, const std::string& text, void* user) {
    (void)type;
    if (user) *static_cast<std::string*>(user) = text;
}

} // namespace

MidiInput::MidiInput() = default;

MidiInput::~MidiInput() {
    close();
}

bool MidiInput::makeClient() {
    if (in_) return true;
    try {
        in_.reset(new RtMidiIn(RtMidi::LINUX_ALSA, "Tovrel"));
        in_->setErrorCallback(quietErrors, &error_);
        // Only channel messages matter to a performance.
        in_->ignoreTypes(true, true, true);
    } catch (const RtMidiError& e) {
        in_.reset();
        error_ = "no MIDI system: " + e.getMessage();
        return false;
    }
    return true;
}

bool MidiInput::refreshPorts() {
    ports_.clear();
    error_.clear();
    if (!makeClient()) return false;
    try {
        const unsigned count = in_->getPortCount();
        for (unsigned i = 0; i < count && i < 64; ++i)
            ports_.push_back(in_->getPortName(i));
    } catch (const RtMidiError& e) {
        error_ = e.getMessage();
        return false;
    }
    return true;
}

bool MidiInput::open(int index, MidiSink sink, void* context) {
    close();
    error_.clear();
    if (!makeClient()) return false;
    if (index < 0 || index >= static_cast<int>(ports_.size())) {
        error_ = "no such MIDI input port";
        return false;
    }
    sink_ = sink;
    context_ = context;
    try {
        // The callback's user data must outlive the port: it is this object's.
        callbackTarget_ = {sink, context};
        in_->setCallback(midiCallback, &callbackTarget_);
        in_->openPort(static_cast<unsigned>(index), "Tovrel input");
    } catch (const RtMidiError& e) {
        error_ = e.getMessage();
        return false;
    }
    openPort_ = index;
    return true;
}

void MidiInput::close() {
    if (!in_) return;
    try {
        if (openPort_ >= 0) in_->closePort();
        in_->cancelCallback();
    } catch (const RtMidiError&) {
    }
    openPort_ = -1;
}

bool readMidiFile(const char* path, std::vector<TimedMidiMessage>* messages, std::string* error,
                  size_t maxMessages) {
    messages->clear();
    smf_t* smf = path ? smf_load(path) : nullptr;
    if (!smf) {
        if (error) *error = "not a Standard MIDI File";
        return false;
    }
    smf_event_t* event;
    while ((event = smf_get_next_event(smf)) != nullptr) {
        if (smf_event_is_metadata(event) || smf_event_is_sysex(event)) continue;
        if (!event->midi_buffer || event->midi_buffer_length < 1) continue;
        const unsigned char status = event->midi_buffer[0];
        if (status < 0x80 || status >= 0xF0) continue;
        if (!std::isfinite(event->time_seconds) || event->time_seconds < 0.0) continue;
        if (messages->size() >= maxMessages) break;
        TimedMidiMessage m;
        m.seconds = event->time_seconds;
        m.size = event->midi_buffer_length < 3 ? event->midi_buffer_length : 3;
        for (int i = 0; i < m.size; ++i)
            m.bytes[i] = event->midi_buffer[i];
        messages->push_back(m);
    }
    smf_delete(smf);
    return true;
}

} // namespace platform
