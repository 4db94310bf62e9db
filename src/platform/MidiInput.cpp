/*
 * Listens to a MIDI input port through an RtMidi ALSA client, and reads Standard MIDI Files into
 * timed channel messages. makeClient makes the client on first need and keeps it across close.
 * refreshPorts fills the port list whose index open takes, so it must run before open. Once a port
 * is open, midiCallback hands each message to the sink on RtMidi's thread, and close cancels that.
 * readMidiFile has libsmf parse the file in a forked child, which sends the messages back as raw
 * bytes over a pipe.
 */
#include "platform/MidiInput.h"

#include "base/WriteAll.h"

#include <RtMidi.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <smf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// RtMidi's messages on its own thread go to the sink as they come.
void midiCallback(double deltaTime, std::vector<unsigned char>* message, void* user) {
    (void)deltaTime;
    // user is &callbackTarget_, which holds the sink and its context; an empty message or a
    // missing sink is dropped.
    auto* self = static_cast<std::pair<MidiSink, void*>*>(user);
    if (!self || !self->first || !message || message->empty()) return;
    self->first(self->second, message->data(), message->size());
}

// RtMidi reports its errors as exceptions or through this callback; both end
// as text in error(), never on the terminal.
void quietErrors(RtMidiError::Type type, const std::string& text, void* user) {
    (void)type;
    // Only the latest error text is kept in error_; its type is ignored.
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
        // A failed construction leaves no client, so the next call tries again.
        in_.reset();
        error_ = "no MIDI system: " + e.getMessage();
        return false;
    }
    return true;
}

bool MidiInput::refreshPorts() {
    // The list is emptied first, so after a failure open refuses every index.
    ports_.clear();
    error_.clear();
    if (!makeClient()) return false;
    try {
        const unsigned count = in_->getPortCount();
        // No more than 64 ports are listed, so a port past that cannot be opened.
        for (unsigned i = 0; i < count && i < 64; ++i)
            ports_.push_back(in_->getPortName(i));
    } catch (const RtMidiError& e) {
        error_ = e.getMessage();
        return false;
    }
    return true;
}

bool MidiInput::open(int index, MidiSink sink, void* context) {
    // An earlier port is closed first: one object listens to one port at a time.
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
    // openPort_ stays -1 when opening fails, so close skips closePort but still cancels the
    // callback.
    openPort_ = index;
    return true;
}

void MidiInput::close() {
    if (!in_) return;
    try {
        // Errors while closing are swallowed; the client itself stays for the next open.
        if (openPort_ >= 0) in_->closePort();
        in_->cancelCallback();
    } catch (const RtMidiError&) {
    }
    openPort_ = -1;
}

namespace {

static_assert(std::is_trivially_copyable<TimedMidiMessage>::value, "messages cross the pipe as bytes");

// The file as libsmf reads it, into messages; run in the reading child.
bool parseMidiFile(const char* path, std::vector<TimedMidiMessage>* messages, size_t maxMessages) {
    smf_t* smf = path ? smf_load(path) : nullptr;
    if (!smf) return false;
    smf_event_t* event;
    while ((event = smf_get_next_event(smf)) != nullptr) {
        if (smf_event_is_metadata(event) || smf_event_is_sysex(event)) continue;
        if (!event->midi_buffer || event->midi_buffer_length < 1) continue;
        const unsigned char status = event->midi_buffer[0];
        // Only channel messages (status 0x80 to 0xEF) are kept; running-status data bytes and
        // system messages are dropped.
        if (status < 0x80 || status >= 0xF0) continue;
        if (!std::isfinite(event->time_seconds) || event->time_seconds < 0.0) continue;
        // At the limit the reading stops but succeeds, returning the first maxMessages messages.
        if (messages->size() >= maxMessages) break;
        TimedMidiMessage m;
        m.seconds = event->time_seconds;
        // At most three bytes are kept from each message.
        m.size = event->midi_buffer_length < 3 ? event->midi_buffer_length : 3;
        for (int i = 0; i < m.size; ++i)
            m.bytes[i] = event->midi_buffer[i];
        messages->push_back(m);
    }
    smf_delete(smf);
    return true;
}

// How long a reading child may take before it is taken for stuck.
constexpr int kReadSeconds = 30;

} // namespace

bool readMidiFile(const char* path, std::vector<TimedMidiMessage>* messages, std::string* error,
                  size_t maxMessages) {
    messages->clear();
    auto fail = [&](const char* why) {
        messages->clear();
        if (error) *error = why;
        return false;
    };
    if (!path) return fail("not a Standard MIDI File");
    // libsmf stops the whole process with an assertion on some damaged files,
    // so it reads the file in a child of its own: a crash there is a message.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail("the MIDI reader could not be started");
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail("the MIDI reader could not be started");
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A zero core size keeps a crash in the child from leaving a core file.
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // A fault ends the child plainly, whatever handlers the program set.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            signal(sig, SIG_DFL);
        std::vector<TimedMidiMessage> read;
        // Exit 2 means libsmf could not load the file, 3 that the pipe write failed; the parent
        // treats any nonzero exit as not a MIDI file.
        if (!parseMidiFile(path, &read, maxMessages)) _exit(2);
        const uint64_t count = read.size();
        const bool sent = writeAll(fds[1], &count, sizeof count) &&
                          writeAll(fds[1], read.data(), read.size() * sizeof(TimedMidiMessage));
        _exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    // The answer: a count, then that many messages, no more than asked for.
    std::vector<unsigned char> answer;
    // An 8-byte count plus maxMessages records; any more bytes mean a bad answer and the child is
    // killed.
    const size_t maxAnswer = sizeof(uint64_t) + maxMessages * sizeof(TimedMidiMessage);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kReadSeconds);
    bool stuck = false, tooLong = false;
    unsigned char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stuck = true;
            break;
        }
        struct pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll timeout loops back so the deadline check above marks the child as stuck.
        if (ready <= 0) continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file, when the child closes its end by exiting, or a read error ends the answer.
        if (n <= 0) break;
        if (answer.size() + static_cast<size_t>(n) > maxAnswer) {
            tooLong = true;
            break;
        }
        answer.insert(answer.end(), buffer, buffer + n);
    }
    ::close(fds[0]);
    if (stuck || tooLong) kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped in every case, also after SIGKILL, so no zombie is left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stuck) return fail("not a Standard MIDI File (its reading did not end)");
    if (WIFSIGNALED(status)) return fail("not a Standard MIDI File (the MIDI reader crashed on it)");
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("not a Standard MIDI File");
    uint64_t count = 0;
    if (answer.size() < sizeof count) return fail("not a Standard MIDI File");
    std::memcpy(&count, answer.data(), sizeof count);
    // The answer must be exactly the count and that many records: for count 2, 8 bytes plus two
    // records.
    if (count > maxMessages || answer.size() != sizeof count + count * sizeof(TimedMidiMessage))
        return fail("not a Standard MIDI File");
    messages->resize(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(messages->data(), answer.data() + sizeof count, count * sizeof(TimedMidiMessage));
    return true;
}

} // namespace platform
