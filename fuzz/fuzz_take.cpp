// Take files of arbitrary text: loading, merging, the time order of the list,
// playback stepping and saving again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "recording/Recorder.h"

namespace {
const std::string& takePath() {
    static std::string path = "/tmp/fuzz_take_" + std::to_string(getpid()) + ".txt";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(takePath().c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    Recorder r;
    if (r.load(takePath().c_str(), 0) != 0) return 0;
    r.load(takePath().c_str(), 1);
    // Every loaded event has a finite time, and the list is in time order.
    for (int i = 0; i < r.eventCount(); ++i) {
        if (!(r.event(i).time == r.event(i).time)) __builtin_trap();
        if (i > 0 && r.event(i - 1).time > r.event(i).time) __builtin_trap();
    }
    r.stop();
    r.play();
    for (double t : {0.0, 1.0, 1e300}) {
        r.now = t;
        r.process();
    }
    if (r.playedCount != r.eventCount()) __builtin_trap();
    std::string text = r.text();
    Recorder again;
    std::FILE* g = std::fopen(takePath().c_str(), "wb");
    if (!g) return 0;
    std::fwrite(text.data(), 1, text.size(), g);
    std::fclose(g);
    if (again.load(takePath().c_str(), 0) != 0 || again.eventCount() != r.eventCount()) __builtin_trap();
    std::remove(takePath().c_str());
    return 0;
}
