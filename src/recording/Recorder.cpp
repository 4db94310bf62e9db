#include "recording/Recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/EngineContext.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "input/KeyboardSource.h"
#include "input/MouseSource.h"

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

} // namespace

int Recorder::init(Engine* engine) {
    context = engineContext(engine);
    return 0;
}

int Recorder::process() {
    if (context) now = context->frameNow();
    if (state == kPlaying) position = static_cast<float>(now - start);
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
    }
    return 0;
}

void Recorder::play() {
    if (state == kStopped)
        start = now;
    else if (state == kPaused)
        start = now - position; // resume where the pause held the time line
    state = kPlaying;
}

void Recorder::pause() {
    state = kPaused;
}

void Recorder::stop() {
    cursor_ = events_.empty() ? -1 : 0;
    for (RecordedEvent& e : events_)
        e.fresh = 0;
    state = kStopped;
    playedCount = 0;
}

void Recorder::clear() {
    events_.clear();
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
    if (!merge) clear();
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
        } else {
            continue;
        }
        insert(e);
    }
    std::fclose(f);
    return 0;
}

std::string Recorder::text() const {
    std::string out;
    char line[160];
    int index = 0;
    for (const RecordedEvent& e : events_) {
        if (e.kind == RecordedEvent::kKeyboard)
            std::snprintf(line, sizeof line, "%5d %7.2f  KBD  %d %d %d %d\n", index,
                          static_cast<double>(e.time), e.first, e.eventType, e.keyCode, e.keyData);
        else
            std::snprintf(line, sizeof line, "%5d %7.2f  MOUSE  %d %d %7.3f %7.3f %d\n", index,
                          static_cast<double>(e.time), e.mouseType, e.flags, static_cast<double>(e.x),
                          static_cast<double>(e.y), e.extra);
        out += line;
        ++index;
    }
    return out;
}

// Saving leaves the playback cursor where it is: a take saved while it plays
// goes on playing.
int Recorder::save(const char* fileName) {
    lastError_.clear();
    if (!fileName || !*fileName) {
        lastError_ = "no file name";
        return -1;
    }
    const std::string target = resolveFileName(fileName);
    const std::string temporary = target + ".saving";
    std::string body;
    try {
        body = text();
    } catch (const std::bad_alloc&) {
        lastError_ = "out of memory";
        return -1;
    }
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        lastError_ = std::strerror(errno);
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
