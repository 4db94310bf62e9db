// The "MIDI" and "OSC" event sources: their bindings, the built-ins that read
// the last values, the queue that carries messages from other threads into
// the frame's event step, and their events in takes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/LiveInput.h"
#include "platform/OscReceiver.h"
#include "support/LiveEngine.h"

using scripttest::LiveEngine;

namespace {

// Builds a message as a receiver hands it over. snprintf cuts address and text to their fixed
// arrays and always ends them. Numbers past kMaxNumbers are dropped, so numberCount never exceeds
// the array. The defaults give an empty text and no numbers, which the Apply messages use.
platform::OscMessage oscMessage(const char* address, const char* text = "", std::vector<float> numbers = {}) {
    platform::OscMessage m;
    std::snprintf(m.address, sizeof m.address, "%s", address);
    std::snprintf(m.text, sizeof m.text, "%s", text);
    for (float n : numbers)
        if (m.numberCount < platform::OscMessage::kMaxNumbers) m.numbers[m.numberCount++] = n;
    return m;
}

// Sends the three bytes as one channel message. Each int is cast to unsigned char, so callers keep
// data values within 0..127. The feed result is ignored, so a refused message shows only as a
// missing note in the next take.
void sendMidi(Engine& e, int status, int data1, int data2) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(status), static_cast<unsigned char>(data1),
                                    static_cast<unsigned char>(data2)};
    e.midiSource.feed(bytes, 3);
}

// A missing variable reads as -999, not 0. That way a binding that never ran cannot pass a check
// expecting 0, such as "other" or "nothing".
float varFloat(LiveEngine& live, const char* name) {
    const ScriptValue* v = live.var(name);
    return v ? v->floatValue : -999.0f;
}

// A running performance with both sources on, fed by the test (no port, no socket).
struct Performance : LiveEngine {
    // Fed input is set before enabling, so neither source opens a port or socket. The script loads
    // before the performance starts, because events reach the script only while performing. A
    // constructor cannot ASSERT, so the load result is kept and each test asserts loaded itself.
    explicit Performance(const std::string& script) {
        e.midiSource.setFedInput(true);
        e.oscSource.setFedInput(true);
        e.midiSource.enable(1);
        e.oscSource.enable(1);
        loaded = load(script);
        togglePerformance();
    }
    bool loaded = false;
};

} // namespace

// Each case sends one message and runs one frame, so take() returns exactly the notes that message
// caused. Every matching binding runs, in script order. A binding without a note or channel
// matches any, so only 0x91's channel 2 reaches the "60 2" binding.
TEST(MidiSource, BindingsMatchEventNoteAndChannelAndEveryMatchRuns) {
    Performance p(R"(
onevent MIDI 0 noteon
  note("on any");
endonevent
onevent MIDI 0 noteon 60
  note("on 60");
endonevent
onevent MIDI 0 noteon 60 2
  note("on 60 ch2");
endonevent
onevent MIDI 0 noteoff 60
  note("off 60");
endonevent
onevent MIDI 0 cc 7
  note("cc7");
endonevent
)");
    ASSERT_TRUE(p.loaded);
    struct Case {
        int status, data1, data2;
        std::vector<std::string> expected;
    } cases[] = {
        {0x90, 60, 100, {"note(on any)", "note(on 60)"}},                    // channel 1
        {0x91, 60, 100, {"note(on any)", "note(on 60)", "note(on 60 ch2)"}}, // channel 2
        {0x90, 61, 100, {"note(on any)"}},
        {0x90, 60, 0, {"note(off 60)"}}, // a note-on of velocity 0 is a note-off
        {0x80, 60, 64, {"note(off 60)"}},
        {0xB0, 7, 127, {"note(cc7)"}},
        {0xB0, 8, 127, {}},
        {0xE0, 0, 64, {}}, // pitch bend has no event
    };
    for (const Case& c : cases) {
        sendMidi(p.e, c.status, c.data1, c.data2);
        p.frame(0.02);
        // The status prints in hex so a failing case reads as the bytes sent.
        EXPECT_EQ(p.take(), c.expected)
            << std::hex << c.status << " " << std::dec << c.data1 << " " << c.data2;
    }
}

// Each refused text returns -1 and adds nothing, as the zero count confirms. The last bind shows
// that keywords ignore case and that channel 16 is accepted, while 17 and 0 were refused and
// controller 128 too. So channels run 1 to 16 and data 0 to 127.
TEST(MidiSource, UnknownOrBrokenDescriptionsBindNothing) {
    MidiSource s;
    for (const char* text : {"press 60", "cc", "cc 128", "noteon 60 17", "noteon 60 0", "noteon x", "cc 7 x"})
        EXPECT_EQ(s.bind(0, text, nullptr, 0), -1) << text;
    EXPECT_EQ(s.bindingCount(), 0);
    EXPECT_EQ(s.bind(0, "CC 7 16", nullptr, 0), 0);
    EXPECT_EQ(s.bindingCount(), 1);
}

// Values are scaled when read. Velocity 127 and controller value 127 give 1.0. A controller never
// seen and an unknown field name give 0. Pitch bend reads -1 at its lowest bytes and 1 at 0x7F
// 0x7F. The bend message fires no event, but still stores the value the cc 7 binding reads.
TEST(MidiSource, TheBuiltInReadsTheLastNoteVelocityControllerAndPitch) {
    Performance p(R"(
onevent MIDI 0 noteon
  n = midi(0, "note");
  v = midi(0, "velocity");
endonevent
onevent MIDI 0 cc 7
  k = midi(0, "cc7");
  other = midi(0, "cc8");
  bend = midi(0, "pitch");
  nothing = midi(0, "loudness");
endonevent
)");
    ASSERT_TRUE(p.loaded);
    sendMidi(p.e, 0xE0, 0, 0);    // pitch bend fully down
    sendMidi(p.e, 0x93, 64, 127); // note 64 at full velocity
    sendMidi(p.e, 0xB0, 7, 127);  // volume knob fully up
    // All three messages are delivered in this one frame, in arrival order, so the stored pitch
    // and note are already updated when the cc binding runs.
    p.frame(0.02);
    EXPECT_FLOAT_EQ(varFloat(p, "n"), 64.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "v"), 1.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "k"), 1.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "other"), 0.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "bend"), -1.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "nothing"), 0.0f);
    sendMidi(p.e, 0xE0, 0x7F, 0x7F); // fully up
    // A controller value of 0 brings the reading back to 0, so the stored value is overwritten,
    // not held at its highest.
    sendMidi(p.e, 0xB0, 7, 0);
    p.frame(0.02);
    EXPECT_FLOAT_EQ(varFloat(p, "bend"), 1.0f);
    EXPECT_FLOAT_EQ(varFloat(p, "k"), 0.0f);
}

// feed returns -1 for each message it refuses and 0 for each it queues. Only complete channel
// messages pass. The system status 0xF0, a data byte with its top bit set, the two-byte program
// change and the null buffer are all refused.
TEST(MidiSource, ADisabledSourceTakesNothingAndMalformedMessagesAreRefused) {
    MidiSource s;
    const unsigned char note[3] = {0x90, 60, 100};
    EXPECT_EQ(s.feed(note, 3), -1); // off at start
    s.setFedInput(true);
    s.enable(1);
    EXPECT_EQ(s.feed(note, 3), 0);
    const unsigned char sysex[3] = {0xF0, 1, 2};
    const unsigned char dataByte[3] = {0x90, 0x80, 1};
    const unsigned char program[2] = {0xC0, 5};
    EXPECT_EQ(s.feed(sysex, 3), -1);
    EXPECT_EQ(s.feed(dataByte, 3), -1);
    EXPECT_EQ(s.feed(program, 2), -1);
    EXPECT_EQ(s.feed(nullptr, 3), -1);
    std::vector<MidiSource::Message> queued;
    // takeQueued hands over what was queued: exactly the one accepted note-on.
    s.takeQueued(&queued);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].data1, 60);
}

// Address bindings match the message address, and an Apply message fires the apply bindings.
// osc(0, "/hit") reads the number of the last /hit message, 0.25 here. "blend:Name" reads a blend
// value that a Val message only stages until Apply commits it. /other has no binding but still
// records its value, and blend names match without regard to case.
TEST(OscSource, AddressBindingsApplyAndTheBuiltInFollowTheVmcBlendMessages) {
    Performance p(R"(
onevent OSC 0 "/hit"
  note("hit");
  h = osc(0, "/hit");
endonevent
onevent OSC 0 apply
  note("apply");
  mouth = osc(0, "blend:MouthOpen");
endonevent
)");
    ASSERT_TRUE(p.loaded);
    p.e.oscSource.receive(oscMessage("/hit", "", {0.25f}));
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Val", "MouthOpen", {0.75f}));
    p.e.oscSource.receive(oscMessage("/other", "", {3.0f}));
    p.frame(0.02);
    EXPECT_EQ(p.take(), std::vector<std::string>{"note(hit)"});
    EXPECT_FLOAT_EQ(varFloat(p, "h"), 0.25f);
    // Received but not applied yet: the blend value is still the old one.
    EXPECT_FLOAT_EQ(p.e.oscSource.blendValue("MouthOpen"), 0.0f);
    // Apply commits the staged MouthOpen value, so the built-in and blendValue both now give 0.75.
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Apply"));
    p.frame(0.02);
    EXPECT_EQ(p.take(), std::vector<std::string>{"note(apply)"});
    EXPECT_FLOAT_EQ(varFloat(p, "mouth"), 0.75f);
    EXPECT_FLOAT_EQ(p.e.oscSource.addressValue("/other"), 3.0f);
    EXPECT_FLOAT_EQ(p.e.oscSource.blendValue("mouthopen"), 0.75f);
}

// Only a quoted address that starts with "/", or the word apply in any case, binds. A bare word or
// a quoted word without the slash returns -1. Spaces around the quotes are skipped, so exactly two
// bindings result.
TEST(OscSource, DescriptionsOtherThanAnAddressOrApplyBindNothing) {
    OscSource s;
    EXPECT_EQ(s.bind(0, "hit", nullptr, 0), -1);
    EXPECT_EQ(s.bind(0, "\"hit\"", nullptr, 0), -1);
    EXPECT_EQ(s.bind(0, "\"/unclosed", nullptr, 0), 0); // no word: nothing, not an error
    EXPECT_EQ(s.bindingCount(), 0);
    EXPECT_EQ(s.bind(0, "  \"/a/b\"  ", nullptr, 0), 0);
    EXPECT_EQ(s.bind(0, "APPLY", nullptr, 0), 0);
    EXPECT_EQ(s.bindingCount(), 2);
}

// Both sources share one arrival order. The notes come out midi 2, osc b, midi 1, osc a, just as
// fed, not grouped by source and not in script order. Messages that arrive while stopped are
// discarded, not held for the restart.
TEST(LiveInput, MessagesOfBothSourcesAreDeliveredInArrivalOrderOnlyWhilePerforming) {
    Performance p(R"(
onevent OSC 0 "/a"
  note("osc a");
endonevent
onevent MIDI 0 noteon 1
  note("midi 1");
endonevent
onevent OSC 0 "/b"
  note("osc b");
endonevent
onevent MIDI 0 noteon 2
  note("midi 2");
endonevent
)");
    ASSERT_TRUE(p.loaded);
    sendMidi(p.e, 0x90, 2, 1);
    p.e.oscSource.receive(oscMessage("/b"));
    sendMidi(p.e, 0x90, 1, 1);
    p.e.oscSource.receive(oscMessage("/a"));
    EXPECT_TRUE(p.take().empty()) << "nothing runs before the frame's event step";
    p.frame(0.02);
    EXPECT_EQ(p.take(),
              (std::vector<std::string>{"note(midi 2)", "note(osc b)", "note(midi 1)", "note(osc a)"}));
    // Stopped: what comes meanwhile never reaches the script, not even later.
    p.togglePerformance();
    // Arrives between stop and restart. Neither the stopped frame nor the frame after restarting
    // runs a binding for it.
    sendMidi(p.e, 0x90, 1, 1);
    p.frame(0.02);
    p.togglePerformance();
    p.frame(0.02);
    EXPECT_TRUE(p.take().empty());
}

// Two threads feed 5000 messages each while the main thread runs 20 frames, so receive and feed
// race with each frame's take. The totals match exactly and dropped() stays 0, so nothing is lost
// or repeated while the queue holds what builds up between frames. The controller value is masked
// with 0x7F because a larger one would be refused and undercount knobs.
TEST(LiveInput, MessagesFromOtherThreadsAreAllDeliveredUpToTheQueuesCapacity) {
    Performance p(R"(
onevent OSC 0 "/tick"
  ticks = ticks + 1;
endonevent
onevent MIDI 0 cc 1
  knobs = knobs + 1;
endonevent
)");
    ASSERT_TRUE(p.loaded);
    constexpr int kEach = 5000;
    std::thread oscSender([&] {
        for (int i = 0; i < kEach; ++i)
            p.e.oscSource.receive(oscMessage("/tick", "", {1.0f}));
    });
    std::thread midiSender([&] {
        for (int i = 0; i < kEach; ++i)
            sendMidi(p.e, 0xB0, 1, i & 0x7F);
    });
    // Frames run while the messages come.
    for (int i = 0; i < 20; ++i)
        p.frame(0.01);
    oscSender.join();
    midiSender.join();
    // One frame after both joins takes whatever the loop's last frame left.
    p.frame(0.01);
    EXPECT_FLOAT_EQ(varFloat(p, "ticks"), static_cast<float>(kEach));
    EXPECT_FLOAT_EQ(varFloat(p, "knobs"), static_cast<float>(kEach));
    EXPECT_EQ(p.e.oscSource.dropped(), 0);
    EXPECT_EQ(p.e.midiSource.dropped(), 0);
}

// Every receive up to kQueueCapacity returns 0. The next returns -1 and counts one drop, so the
// newest message is the one refused and the queue keeps those already accepted. takeQueued empties
// it, which makes room again.
TEST(LiveInput, AFullQueueDropsTheNewestAndCountsThem) {
    OscSource s;
    s.setFedInput(true);
    s.enable(1);
    const platform::OscMessage m = oscMessage("/x", "", {1.0f});
    for (size_t i = 0; i < OscSource::kQueueCapacity; ++i)
        ASSERT_EQ(s.receive(m), 0);
    EXPECT_EQ(s.receive(m), -1);
    EXPECT_EQ(s.dropped(), 1);
    std::vector<OscSource::Message> queued;
    s.takeQueued(&queued);
    EXPECT_EQ(queued.size(), OscSource::kQueueCapacity);
    EXPECT_EQ(s.receive(m), 0) << "room again after the frame took them";
}

TEST(OscSource, MessagesFromOutsideAreMadeSafeBeforeTheyAreRead) {
    OscSource s;
    s.setFedInput(true);
    s.enable(1);
    platform::OscMessage m;
    std::memset(m.address, 'a', sizeof m.address); // no end inside the array
    m.address[0] = '/';
    std::memset(m.text, 'b', sizeof m.text);
    m.numberCount = 1000;
    for (float& f : m.numbers)
        f = 1.0f / 0.0f;
    s.receive(m);
    std::vector<OscSource::Message> queued;
    s.takeQueued(&queued);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(std::strlen(queued[0].osc.address), sizeof m.address - 1);
    EXPECT_EQ(std::strlen(queued[0].osc.text), sizeof m.text - 1);
    EXPECT_EQ(queued[0].osc.numberCount, platform::OscMessage::kMaxNumbers);
    EXPECT_EQ(queued[0].osc.numbers[0], 0.0f);
}

// The receiver opens on port 0, and the sender uses receiver.port(), so the bound port is read
// back. The callback gets the context pointer and can run off the test thread, so it locks Seen
// before adding its line. decodeOscPacket returns the number of messages decoded, and a bundle
// holding the message counts 1.
TEST(OscReceiver, ListensOnTheLoopbackAndDecodesMessagesAndBundles) {
    struct Seen {
        std::vector<std::string> lines;
        std::mutex lock;
    } seen;
    platform::OscReceiver receiver;
    ASSERT_TRUE(receiver.open(
        0, false,
        [](void* context, const platform::OscMessage& m) {
            auto* s = static_cast<Seen*>(context);
            std::lock_guard<std::mutex> g(s->lock);
            std::ostringstream line;
            line << m.address << " '" << m.text << "'";
            for (int i = 0; i < m.numberCount; ++i)
                line << " " << m.numbers[i];
            s->lines.push_back(line.str());
        },
        &seen))
        << receiver.error();
    // The same bytes as a datagram and straight into the decoder.
    // /VMC/Ext/Blend/Val ,sf "Joy" 0.5
    const unsigned char message[] = {'/', 'V', 'M', 'C', '/', 'E', 'x',  't',  '/',  'B', 'l',
                                     'e', 'n', 'd', '/', 'V', 'a', 'l',  0,    0,    ',', 's',
                                     'f', 0,   'J', 'o', 'y', 0,   0x3f, 0x00, 0x00, 0x00};
    std::vector<unsigned char> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0,
                                         0,   0,   0,   0,   0,   1,   0,   0, 0, sizeof message};
    // The message follows the header, so the bundle carries one element, whose length is held in
    // bundle[19].
    bundle.insert(bundle.end(), message, message + sizeof message);
    EXPECT_EQ(platform::decodeOscPacket(message, sizeof message, nullptr, nullptr), 1);
    EXPECT_EQ(platform::decodeOscPacket(bundle.data(), bundle.size(), nullptr, nullptr), 1);
    // Cut short, or claiming more than it holds: dropped.
    EXPECT_EQ(platform::decodeOscPacket(message, sizeof message - 3, nullptr, nullptr), 0);
    // Setting it to 200 makes the bundle claim more bytes than follow, so nothing is decoded.
    bundle[19] = 200;
    EXPECT_EQ(platform::decodeOscPacket(bundle.data(), bundle.size(), nullptr, nullptr), 0);
    // Restored before sending, so the bundle datagram decodes and produces the second line.
    bundle[19] = sizeof message;
    // Three datagrams go to the loopback at the receiver's port: the message, seven bytes of
    // garbage and the bundle. Only the garbage counts as malformed, so the result is two lines and
    // one malformed packet.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(receiver.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::sendto(fd, "garbage", 7, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::sendto(fd, bundle.data(), bundle.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    // Wait for the state, not for a time: both messages, then close.
    for (int i = 0; i < 2000; ++i) {
        {
            // Read under the lock because the callback may be adding lines. The loop waits at most
            // 2000 times 5 ms, ten seconds.
            std::lock_guard<std::mutex> g(seen.lock);
            if (seen.lines.size() >= 2 && receiver.malformed() >= 1) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    receiver.close();
    EXPECT_EQ(seen.lines,
              (std::vector<std::string>{"/VMC/Ext/Blend/Val 'Joy' 0.5", "/VMC/Ext/Blend/Val 'Joy' 0.5"}));
    EXPECT_EQ(receiver.malformed(), 1);
}

// The second receiver asks for the port the first one holds. Open fails, fills in an error text
// and leaves the receiver closed.
TEST(OscReceiver, APortInUseIsRefusedWithTheReason) {
    platform::OscReceiver first, second;
    ASSERT_TRUE(first.open(0, false, nullptr, nullptr)) << first.error();
    EXPECT_FALSE(second.open(first.port(), false, nullptr, nullptr));
    EXPECT_FALSE(second.error().empty());
    EXPECT_FALSE(second.isOpen());
}

// Recording and playback are switched on, then a 0.5 s frame moves the position to 0.5 before
// anything is fed. The next frame delivers all three messages and records them at 1.00. The script
// sees only two notes, because Val only stages a value. Saved lines hold index, position, kind and
// fields, with spaces escaped as %20 and an empty text written as "-".
TEST(TakeFile, MidiAndOscEventsSurviveASaveAndLoadAndReplayIntoTheirSources) {
    Performance p(R"(
onevent MIDI 0 noteon
  note("note");
endonevent
onevent OSC 0 apply
  noteF(osc(0, "blend:Mouth Open"));
endonevent
)");
    ASSERT_TRUE(p.loaded);
    Recorder& r = p.e.recorder;
    r.setRecordKbd(1);
    r.setPlayKbd(1);
    r.running = 1;
    r.play();
    p.frame(0.5);
    sendMidi(p.e, 0x90, 60, 90);
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Val", "Mouth Open", {0.5f}));
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Apply"));
    p.frame(0.5);
    ASSERT_EQ(r.eventCount(), 3);
    EXPECT_EQ(p.take().size(), 2u);
    const std::string path = p.dir.file("take.txt");
    ASSERT_EQ(r.save(path.c_str()), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Recorded at the position of the frame that delivered them.
    EXPECT_EQ(text.str(), "    0    1.00  MIDI  144 60 90\n"
                          "    1    1.00  OSC  /VMC/Ext/Blend/Val Mouth%20Open 0.5\n"
                          "    2    1.00  OSC  /VMC/Ext/Blend/Apply -\n");
    // A fresh engine state: the loaded take replays into the sources.
    r.running = 0;
    // With the recorder stopped, the saved take is loaded over the recording.
    r.stop();
    ASSERT_EQ(r.load(path.c_str(), 0), 0);
    ASSERT_EQ(r.eventCount(), 3);
    // A live Val of 0 plus Apply resets the blend value, so the later noteF(0.5) can only come
    // from the replayed take. The notes these two cause are taken and thrown away.
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Val", "Mouth Open", {0.0f}));
    p.e.oscSource.receive(oscMessage("/VMC/Ext/Blend/Apply"));
    p.frame(0.1);
    p.take();
    // Stop then play starts playback at position 0. A 0.9 s frame stays short of the events at
    // 1.00. The 0.2 s after it crosses them, replaying the MIDI note, Val and Apply into their
    // sources in recorded order.
    r.stop();
    r.play();
    p.frame(0.9);
    EXPECT_TRUE(p.take().empty());
    p.frame(0.2);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"note(note)", "noteF(0.5)"}));
}

// Loading skips each line marked broken, and the unknown FUTURE kind, instead of failing. That
// leaves the KBD, cc, good OSC and MOUSE lines as four events. The address's %20 is decoded to a
// space, and the five numbers are clamped to kMaxNumbers.
TEST(TakeFile, BrokenMidiAndOscLinesAreSkippedAndOlderKindsStillLoad) {
    LiveEngine live;
    const std::string path = live.dir.file("mixed.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("    0    0.10  KBD  0 1 65 0\n"
               "    1    0.20  MIDI  144 60\n"    // too few fields
               "    2    0.20  MIDI  240 1 2\n"   // not a channel message
               "    3    0.20  MIDI  144 200 2\n" // data out of range
               "    4    0.30  OSC  nopath - 1\n" // no address
               "    5    0.30  OSC  /a %zz 1\n"   // broken escape
               "    6    0.30  OSC  /a - nan\n"   // not a number
               "    7    0.40  MIDI  176 7 127\n"
               "    8    0.50  OSC  /a%20b text 1 2 3 4 5\n"
               "    9    0.60  FUTURE  1 2 3\n"
               "   10    0.70  MOUSE  0 0   0.500   0.500 0\n",
               f);
    std::fclose(f);
    Recorder& r = live.e.recorder;
    ASSERT_EQ(r.load(path.c_str(), 0), 0);
    ASSERT_EQ(r.eventCount(), 4);
    EXPECT_EQ(r.event(0).kind, RecordedEvent::kKeyboard);
    EXPECT_EQ(r.event(1).kind, RecordedEvent::kMidi);
    EXPECT_EQ(r.event(1).midiData2, 127);
    ASSERT_EQ(r.event(2).kind, RecordedEvent::kOsc);
    const platform::OscMessage& m = r.oscMessage(r.event(2));
    EXPECT_STREQ(m.address, "/a b");
    EXPECT_STREQ(m.text, "text");
    EXPECT_EQ(m.numberCount, platform::OscMessage::kMaxNumbers);
    EXPECT_EQ(r.event(3).kind, RecordedEvent::kMouse);
    // Merging keeps the OSC messages of both takes apart.
    ASSERT_EQ(r.load(path.c_str(), 1), 0);
    // Loading with 1 appends the file's four events to the four already held, giving eight, and
    // each OSC event still finds its own "/a b" message.
    ASSERT_EQ(r.eventCount(), 8);
    for (int i = 0; i < r.eventCount(); ++i)
        if (r.event(i).kind == RecordedEvent::kOsc) {
            EXPECT_STREQ(r.oscMessage(r.event(i)).address, "/a b");
        }
}
