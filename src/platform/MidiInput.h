#pragma once
// MIDI input through the system's MIDI service (RtMidi on ALSA). Lists the
// input ports, opens one, and hands every message it brings (raw bytes) to a
// sink on RtMidi's own thread. Where there is no MIDI service at all, listing
// fails with a message and nothing is ever delivered.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RtMidiIn;

namespace platform {

// Called with one complete MIDI message, on the MIDI service's thread.
using MidiSink = void (*)(void* context, const unsigned char* bytes, size_t size);

class MidiInput {
  public:
    MidiInput();
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Asks the MIDI service for its input ports. false, with error() saying
    // why, when there is no MIDI service.
    bool refreshPorts();
    const std::vector<std::string>& ports() const { return ports_; }
    // Opens input port index (closing the one open before); false with
    // error() when it cannot be opened.
    bool open(int index, MidiSink sink, void* context);
    void close();
    // The open port's index, or -1.
    int openPort() const { return openPort_; }
    const std::string& error() const { return error_; }

  private:
    bool makeClient();
    std::unique_ptr<RtMidiIn> in_;
    std::vector<std::string> ports_;
    std::string error_;
    int openPort_ = -1;
    MidiSink sink_ = nullptr;
    void* context_ = nullptr;
    std::pair<MidiSink, void*> callbackTarget_{nullptr, nullptr};
};

// One message of a Standard MIDI File at its time from the file's start.
struct TimedMidiMessage {
    double seconds = 0.0;
    unsigned char bytes[3] = {};
    int size = 0;
};

// Reads the channel messages of a Standard MIDI File (tempo changes applied,
// meta events and system exclusive left out), in time order. false, with
// error set, when it cannot be read. At most maxMessages are kept.
bool readMidiFile(const char* path, std::vector<TimedMidiMessage>* messages, std::string* error,
                  size_t maxMessages = 1000000);

} // namespace platform
