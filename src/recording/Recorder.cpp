#include "recording/Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "base/EngineContext.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "input/KeyboardSource.h"
#include "input/MicInput.h"
#include "input/MidiSource.h"
#include "input/MouseSource.h"
#include "input/OscSource.h"

namespace {

// A take line is cut at white space; a line has at most a handful of fields
// that mean anything, the rest are not looked at.
constexpr int kMaxFields = 16;

int splitFields(char* line, char* fields[kMaxFields]) {
    int count = 0;
    char* p = line;
    while (*p && count < kMaxFields) {
        while (*p && static_cast<unsigned char>(*p) <= 32)
            ++p;
        if (!*p) break;
        fields[count++] = p;
        while (*p && static_cast<unsigned char>(*p) > 32)
            ++p;
        if (*p) *p++ = '\0';
    }
    return count;
}

// Leading digits as an int, as the C library's atoi reads them, but kept
// inside the range of an int instead of overflowing.
int fieldInt(const char* text) {
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A number that can stand on the time line or in the view; false for text
// that is no number at all or is not finite (such an event could never come
// due and would hold up every event after it).
bool fieldFloat(const char* text, float* value) {
    char* end = nullptr;
    float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// OSC texts in a take are single fields: "-" for none, and every blank,
// control byte, byte above 126 and "%" written as "%XX".
std::string escapeOscText(const char* text) {
    if (!*text) return "-";
    if (std::strcmp(text, "-") == 0) return "%2D";
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 32 || c >= 127 || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Back from escapeOscText into out (size bytes); false for a text that does
// not fit or a broken escape.
bool unescapeOscText(const char* field, char* out, size_t size) {
    if (std::strcmp(field, "-") == 0) {
        out[0] = '\0';
        return true;
    }
    size_t n = 0;
    for (const char* p = field; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c == '%') {
            const int high = hexDigit(p[1]);
            const int low = high < 0 ? -1 : hexDigit(p[2]);
            if (low < 0) return false;
            c = high * 16 + low;
            p += 2;
        }
        if (c == 0 || n + 1 >= size) return false;
        out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
    return true;
}

// A take line is read 250 characters at a time: an OSC event's fields stay
// well inside that after its index and time.
constexpr size_t kMaxOscFields = 200;

// What an OSC event's line holds after the kind word.
std::string oscTakeFields(const platform::OscMessage& m) {
    std::string out = escapeOscText(m.address);
    out += ' ';
    out += escapeOscText(m.text);
    char number[32];
    for (int i = 0; i < m.numberCount && i < platform::OscMessage::kMaxNumbers; ++i) {
        std::snprintf(number, sizeof number, " %.9g", static_cast<double>(m.numbers[i]));
        out += number;
    }
    return out;
}

} // namespace

int Recorder::init(Engine* engine) {
    context = engineContext(engine);
    return 0;
}

void Recorder::feedVoice() {
    if (!mic) return;
    const bool recording = running && voice.recordOn && mic->enabled;
    const bool playing = state == kPlaying && voice.playOn && !voice.empty() && !recording;
    if (playing) {
        if (!feedingMic_) {
            feedingMic_ = true;
            mic->setFedInput(true);
        }
        const double t = (context ? context->frameNow() : now) - start;
        voice.feedUpTo(*mic, t);
    } else if (feedingMic_) {
        feedingMic_ = false;
        voice.silence();
        mic->setFedInput(false);
    }
}

// While recording with "Mic" on and the microphone enabled, everything it
// hears goes into the voice at the take's position.
void Recorder::keepVoice() {
    if (!mic) return;
    const bool recording = state == kPlaying && running && voice.recordOn && mic->enabled && !feedingMic_;
    if (recording && !keepingMic_) {
        keepingMic_ = true;
        voice.beginPass();
        mic->keepHeard(true);
    } else if (!recording && keepingMic_) {
        keepingMic_ = false;
        mic->keepHeard(false);
    }
    if (!keepingMic_) return;
    int16_t block[2048];
    for (;;) {
        const int got = mic->takeHeard(block, 2048);
        if (got <= 0) break;
        voice.keep(position, block, got);
    }
}

int Recorder::process() {
    if (context) now = context->frameNow();
    if (state == kPlaying) position = static_cast<float>(now - start);
    keepVoice();
    if (listener) listener->frameStepped(*this);
    if (state != kPlaying) return 0;
    // Everything due since the last frame plays now, in list order. A handler
    // run by a delivery cannot reach the list, but the bounds are checked
    // each time round all the same.
    while (cursor_ >= 0 && cursor_ < eventCount() && events_[static_cast<size_t>(cursor_)].time <= position) {
        const RecordedEvent e = events_[static_cast<size_t>(cursor_)];
        cursor_ = cursor_ + 1 < eventCount() ? cursor_ + 1 : -1;
        if (e.fresh) continue;
        ++playedCount;
        if (e.kind == RecordedEvent::kKeyboard && playKbd && keyboard)
            keyboard->raiseKey(e.first, e.eventType, e.keyCode, e.keyData);
        else if (e.kind == RecordedEvent::kMouse && playMouse && mouse)
            mouse->raiseMouse(e.mouseType, static_cast<unsigned>(e.flags), e.x, e.y, e.extra & 0xFF);
        else if (e.kind == RecordedEvent::kMidi && playKbd && midi)
            midi->raiseMidi(e.midiStatus, e.midiData1, e.midiData2);
        else if (e.kind == RecordedEvent::kOsc && playKbd && osc && e.oscIndex >= 0 &&
                 e.oscIndex < static_cast<int>(oscMessages_.size()))
            osc->raiseOsc(oscMessages_[static_cast<size_t>(e.oscIndex)]);
    }
    return 0;
}

void Recorder::play() {
    if (state == kStopped) {
        start = now;
        voice.rewind(0.0);
    } else if (state == kPaused) {
        start = now - position; // resume where the pause held the time line
        voice.rewind(position);
    }
    state = kPlaying;
}

void Recorder::pause() {
    state = kPaused;
    voice.silence();
}

void Recorder::stop() {
    voice.rewind(0.0);
    cursor_ = events_.empty() ? -1 : 0;
    for (RecordedEvent& e : events_)
        e.fresh = 0;
    state = kStopped;
    playedCount = 0;
}

void Recorder::clear() {
    voice.clear();
    events_.clear();
    oscMessages_.clear();
    cursor_ = -1;
    ++revision_;
}

// The list stays in time order, and events of equal time stay in the order
// they came: a new event goes right after the last event whose time is not
// later than its own. (Placing it before a run of equal times instead would
// turn a key press and its release, recorded within one frame and so at one
// position, round, and replay the release first.)
int Recorder::insert(const RecordedEvent& event) {
    if (events_.size() >= kMaxEvents) return -1;
    auto place = std::upper_bound(events_.begin(), events_.end(), event.time,
                                  [](float t, const RecordedEvent& e) { return t < e.time; });
    const size_t at = static_cast<size_t>(place - events_.begin());
    try {
        events_.insert(place, event);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The cursor keeps naming the same event.
    if (cursor_ >= 0 && static_cast<int>(at) <= cursor_) ++cursor_;
    ++revision_;
    return 0;
}

int Recorder::recordKeyboard(int first, int eventType, int keyCode, int keyData) {
    RecordedEvent e;
    e.time = position;
    e.kind = RecordedEvent::kKeyboard;
    e.fresh = 1;
    e.first = first;
    e.eventType = eventType;
    e.keyCode = keyCode;
    e.keyData = keyData;
    int result = insert(e);
    if (listener) listener->eventCountChanged(*this);
    return result;
}

int Recorder::recordMouse(int type, int flags, float x, float y, int extra) {
    RecordedEvent e;
    e.time = position;
    e.kind = RecordedEvent::kMouse;
    e.fresh = 1;
    e.mouseType = type;
    e.flags = flags;
    e.x = x;
    e.y = y;
    e.extra = extra;
    int result = insert(e);
    if (listener) listener->eventCountChanged(*this);
    return result;
}

int Recorder::recordMidi(int status, int data1, int data2) {
    RecordedEvent e;
    e.time = position;
    e.kind = RecordedEvent::kMidi;
    e.fresh = 1;
    e.midiStatus = status;
    e.midiData1 = data1;
    e.midiData2 = data2;
    int result = insert(e);
    if (listener) listener->eventCountChanged(*this);
    return result;
}

int Recorder::recordOsc(const platform::OscMessage& received) {
    // Kept as a take line can hold it: texts ended, numbers finite.
    platform::OscMessage message = received;
    OscSource::sanitize(&message);
    if (oscMessages_.size() >= kMaxEvents || oscTakeFields(message).size() > kMaxOscFields) return -1;
    RecordedEvent e;
    e.time = position;
    e.kind = RecordedEvent::kOsc;
    e.fresh = 1;
    e.oscIndex = static_cast<int>(oscMessages_.size());
    int result = -1;
    try {
        oscMessages_.push_back(message);
        result = insert(e);
    } catch (const std::bad_alloc&) {
    }
    if (listener) listener->eventCountChanged(*this);
    return result;
}

const platform::OscMessage& Recorder::oscMessage(const RecordedEvent& event) const {
    static const platform::OscMessage none;
    if (event.oscIndex < 0 || event.oscIndex >= static_cast<int>(oscMessages_.size())) return none;
    return oscMessages_[static_cast<size_t>(event.oscIndex)];
}

int Recorder::load(const char* fileName, int merge) {
    if (!fileName || !*fileName) return -1;
    // Binary mode: readTextLine reads CR LF line ends as the text mode of the
    // desktop the takes come from does.
    std::FILE* f = openFileNamed(fileName, "rb");
    if (!f) return -1;
    // A folder opens on this system but reads nothing: it is no take.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return -1;
    }
    lastLoad_ = LoadReport{};
    const size_t kept = merge ? events_.size() : 0;
    const size_t room = kept < kMaxEvents ? kMaxEvents - kept : 0;
    // The file's events are gathered first and put in place together:
    // inserting them one by one would move the list's tail for each event,
    // which makes a long take in reverse order take minutes.
    std::vector<RecordedEvent> incoming;
    // The OSC messages of the file's events, added to the take's own table
    // once the file is read (a load empties that table first).
    std::vector<platform::OscMessage> incomingOsc;
    const size_t oscBase = merge ? oscMessages_.size() : 0;
    char line[251];
    while (readTextLine(line, sizeof line, f)) {
        if (line[0] == '\0') break;
        if (line[0] == '#') continue;
        char* fields[kMaxFields];
        int n = splitFields(line, fields);
        if (n < 3) continue;
        RecordedEvent e;
        e.fresh = 1;
        if (compareNoCase(fields[2], "kbd") == 0) {
            // A line cut short is skipped rather than read with made-up values.
            if (n < 7 || !fieldFloat(fields[1], &e.time)) continue;
            e.kind = RecordedEvent::kKeyboard;
            e.first = fieldInt(fields[3]);
            e.eventType = fieldInt(fields[4]);
            e.keyCode = fieldInt(fields[5]);
            e.keyData = fieldInt(fields[6]);
        } else if (compareNoCase(fields[2], "mouse") == 0) {
            if (n < 8 || !fieldFloat(fields[1], &e.time)) continue;
            e.kind = RecordedEvent::kMouse;
            e.mouseType = fieldInt(fields[3]);
            e.flags = fieldInt(fields[4]);
            if (!fieldFloat(fields[5], &e.x) || !fieldFloat(fields[6], &e.y)) continue;
            e.extra = fieldInt(fields[7]);
        } else if (compareNoCase(fields[2], "midi") == 0) {
            // A channel message of a note, controller or pitch bend.
            if (n < 6 || !fieldFloat(fields[1], &e.time)) continue;
            e.kind = RecordedEvent::kMidi;
            e.midiStatus = fieldInt(fields[3]);
            e.midiData1 = fieldInt(fields[4]);
            e.midiData2 = fieldInt(fields[5]);
            if (e.midiStatus < 0x80 || e.midiStatus > 0xEF || e.midiData1 < 0 || e.midiData1 > 127 ||
                e.midiData2 < 0 || e.midiData2 > 127)
                continue;
        } else if (compareNoCase(fields[2], "osc") == 0) {
            // The address, the text ("-" for none) and up to four numbers.
            if (n < 5 || !fieldFloat(fields[1], &e.time) || fields[3][0] != '/') continue;
            platform::OscMessage m;
            if (!unescapeOscText(fields[3], m.address, sizeof m.address) ||
                !unescapeOscText(fields[4], m.text, sizeof m.text))
                continue;
            bool numbersRead = true;
            for (int i = 5; i < n && m.numberCount < platform::OscMessage::kMaxNumbers; ++i)
                numbersRead = numbersRead && fieldFloat(fields[i], &m.numbers[m.numberCount++]);
            if (!numbersRead || oscBase + incomingOsc.size() >= kMaxEvents) continue;
            e.kind = RecordedEvent::kOsc;
            e.oscIndex = static_cast<int>(oscBase + incomingOsc.size());
            try {
                incomingOsc.push_back(m);
            } catch (const std::bad_alloc&) {
                continue;
            }
        } else {
            continue;
        }
        ++lastLoad_.takeLines;
        if (incoming.size() >= room) {
            ++lastLoad_.dropped;
            continue;
        }
        try {
            incoming.push_back(e);
        } catch (const std::bad_alloc&) {
            ++lastLoad_.dropped;
        }
    }
    std::fclose(f);

    auto earlier = [](const RecordedEvent& a, const RecordedEvent& b) { return a.time < b.time; };
    // Stable: the file's events of one time keep the file's order.
    std::stable_sort(incoming.begin(), incoming.end(), earlier);
    if (!merge) clear();
    try {
        oscMessages_.insert(oscMessages_.end(), incomingOsc.begin(), incomingOsc.end());
    } catch (const std::bad_alloc&) {
        // Events whose message is missing are dropped below.
        incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                      [&](const RecordedEvent& e) {
                                          return e.kind == RecordedEvent::kOsc &&
                                                 static_cast<size_t>(e.oscIndex) >= oscMessages_.size();
                                      }),
                       incoming.end());
    }
    // std::merge takes the list's event first when times are equal, so a
    // loaded event goes after the events of its time already there, as one
    // inserted by itself would.
    std::vector<RecordedEvent> merged;
    try {
        merged.reserve(events_.size() + incoming.size());
    } catch (const std::bad_alloc&) {
        lastLoad_.dropped += incoming.size();
        return 0;
    }
    std::merge(events_.begin(), events_.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
               earlier);
    // The cursor keeps naming the same event: it moves on by the loaded
    // events that went before it.
    if (cursor_ >= 0 && cursor_ < eventCount()) {
        const float at = events_[static_cast<size_t>(cursor_)].time;
        auto before = std::lower_bound(incoming.begin(), incoming.end(), at,
                                       [](const RecordedEvent& e, float t) { return e.time < t; });
        cursor_ += static_cast<int>(before - incoming.begin());
    }
    events_.swap(merged);
    if (!incoming.empty()) ++revision_;
    return 0;
}

std::string Recorder::loadWarning(const char* fileName) const {
    if (lastLoad_.dropped == 0) return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "%zu events of the take were left out: a take holds at most %zu events",
                  lastLoad_.dropped, kMaxEvents);
    return std::string(fileName ? fileName : "") + ": " + text;
}

std::string Recorder::text() const {
    std::string out;
    char line[160];
    int index = 0;
    for (const RecordedEvent& e : events_) {
        if (e.kind == RecordedEvent::kKeyboard)
            std::snprintf(line, sizeof line, "%5d %7.2f  KBD  %d %d %d %d\n", index,
                          static_cast<double>(e.time), e.first, e.eventType, e.keyCode, e.keyData);
        else if (e.kind == RecordedEvent::kMidi)
            std::snprintf(line, sizeof line, "%5d %7.2f  MIDI  %d %d %d\n", index,
                          static_cast<double>(e.time), e.midiStatus, e.midiData1, e.midiData2);
        else if (e.kind == RecordedEvent::kOsc) {
            // A message too long for a take line was never recorded, but a
            // table entry could still be one: it is left out, not cut.
            const std::string fields = oscTakeFields(oscMessage(e));
            if (fields.size() > kMaxOscFields) continue;
            std::snprintf(line, sizeof line, "%5d %7.2f  OSC  ", index, static_cast<double>(e.time));
            out += line;
            out += fields;
            out += '\n';
            ++index;
            continue;
        } else
            std::snprintf(line, sizeof line, "%5d %7.2f  MOUSE  %d %d %7.3f %7.3f %d\n", index,
                          static_cast<double>(e.time), e.mouseType, e.flags, static_cast<double>(e.x),
                          static_cast<double>(e.y), e.extra);
        out += line;
        ++index;
    }
    return out;
}

namespace {

// The file a save has to replace: the name itself, or, when it is a symbolic
// link, the file the link ends at (followed link by link, so a link that
// names a file yet to be made still gets it). Empty when the links go round.
std::string followLinks(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char to[4096];
        ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n < 0) return path;
        to[n] = '\0';
        if (to[0] == '/') {
            path = to;
        } else {
            const size_t slash = path.rfind('/');
            path = slash == std::string::npos ? std::string(to) : path.substr(0, slash + 1) + to;
        }
    }
    return std::string();
}

} // namespace

// Saving leaves the playback cursor where it is: a take saved while it plays
// goes on playing.
int Recorder::save(const char* fileName) {
    lastError_.clear();
    if (!fileName || !*fileName) {
        lastError_ = "no file name";
        return -1;
    }
    const std::string target = followLinks(resolveFileName(fileName));
    if (target.empty()) {
        lastError_ = std::strerror(ELOOP);
        return -1;
    }
    // The new file gets the old one's permissions. A take the user has made
    // read-only is kept as it is; the permission bits are read rather than
    // asked with access(), which answers yes to the superuser for every file.
    mode_t mode = 0666;
    bool existed = false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        existed = true;
        if (!S_ISREG(st.st_mode)) {
            lastError_ = "not a plain file";
            return -1;
        }
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            lastError_ = "the file is write-protected";
            return -1;
        }
        mode = st.st_mode & 07777;
    }
    const std::string temporary = target + ".saving";
    std::string body;
    try {
        body = text();
    } catch (const std::bad_alloc&) {
        lastError_ = "out of memory";
        return -1;
    }
    // A file of that name may be what is left of a save that did not finish,
    // or someone's own: it is not written over.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastError_ =
            errno == EEXIST ? temporary + " is in the way (left by an earlier save?)" : std::strerror(errno);
        return -1;
    }
    // The umask applied to a new take as it would to any file the program makes.
    if (!existed) {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    fchmod(fd, mode & 07777);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        lastError_ = std::strerror(errno);
        ::close(fd);
        std::remove(temporary.c_str());
        return -1;
    }
    size_t written = std::fwrite(body.data(), 1, body.size(), f);
    int writeError = written != body.size() || std::fflush(f) != 0 ? errno : 0;
    if (std::fclose(f) != 0 && !writeError) writeError = errno ? errno : EIO;
    if (writeError || written != body.size()) {
        lastError_ = std::strerror(writeError ? writeError : EIO);
        std::remove(temporary.c_str());
        return -1;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        lastError_ = std::strerror(errno);
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

double Recorder::length() const {
    const double last = eventCount() > 0 ? static_cast<double>(event(eventCount() - 1).time) : 0.0;
    const double spoken = static_cast<double>(voice.samples().size()) / TakeVoice::kRate;
    return spoken > last ? spoken : last;
}
