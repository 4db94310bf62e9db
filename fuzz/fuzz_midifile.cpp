// Standard MIDI Files of arbitrary bytes, read as a batch run's --midi file is:
// every message kept must be a channel message at a finite, non-negative time,
// in time order. libsmf reads in a child process of its own; its faults there
// (assertions, reads past its buffer) end the child, not the reader, though
// under libFuzzer the child still leaves a crash file for each.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/MidiInput.h"

namespace {
const std::string& midiPath() {
    static std::string path = "/tmp/fuzz_midifile_" + std::to_string(getpid()) + ".mid";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(midiPath().c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<platform::TimedMidiMessage> messages;
    std::string error;
    if (!platform::readMidiFile(midiPath().c_str(), &messages, &error, 4096)) return 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        const platform::TimedMidiMessage& m = messages[i];
        if (!std::isfinite(m.seconds) || m.seconds < 0.0) __builtin_trap();
        if (m.size < 1 || m.size > 3 || m.bytes[0] < 0x80 || m.bytes[0] >= 0xF0) __builtin_trap();
        if (i > 0 && messages[i - 1].seconds > m.seconds) __builtin_trap();
    }
    return 0;
}
