// OSC datagrams of arbitrary bytes: the decoder (messages, bundles nested in
// bundles), then the "OSC" source that queues the decoded messages and lets
// them take effect, and the take lines they would be recorded as.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/OscSource.h"
#include "platform/OscReceiver.h"
#include "recording/Recorder.h"

namespace {

struct Sink {
    OscSource* source;
    Recorder* recorder;
    int count;
};

void deliver(void* context, const platform::OscMessage& m) {
    auto* sink = static_cast<Sink*>(context);
    // What a decoder hands on always ends inside its arrays.
    if (std::memchr(m.address, '\0', sizeof m.address) == nullptr) __builtin_trap();
    if (std::memchr(m.text, '\0', sizeof m.text) == nullptr) __builtin_trap();
    if (m.numberCount < 0 || m.numberCount > platform::OscMessage::kMaxNumbers) __builtin_trap();
    sink->source->receive(m);
    sink->recorder->recordOsc(m);
    ++sink->count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OscSource source;
    source.setFedInput(true);
    source.enable(1);
    Recorder recorder;
    Sink sink{&source, &recorder, 0};
    const int decoded = platform::decodeOscPacket(data, size, deliver, &sink);
    if (decoded != sink.count) __builtin_trap();
    std::vector<OscSource::Message> queued;
    source.takeQueued(&queued);
    if (queued.size() != static_cast<size_t>(decoded)) __builtin_trap();
    for (const OscSource::Message& m : queued)
        source.raiseOsc(m.osc);
    // Every recorded message has a take line that reads back as itself.
    const std::string text = recorder.text();
    const std::string path = "/tmp/fuzz_osc_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Recorder again;
    if (again.load(path.c_str(), 0) != 0 || again.eventCount() != recorder.eventCount()) __builtin_trap();
    for (int i = 0; i < again.eventCount(); ++i) {
        const platform::OscMessage& a = recorder.oscMessage(recorder.event(i));
        const platform::OscMessage& b = again.oscMessage(again.event(i));
        if (std::strcmp(a.address, b.address) != 0 || std::strcmp(a.text, b.text) != 0) __builtin_trap();
        if (a.numberCount != b.numberCount) __builtin_trap();
        for (int k = 0; k < a.numberCount; ++k)
            if (a.numbers[k] != b.numbers[k]) __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
