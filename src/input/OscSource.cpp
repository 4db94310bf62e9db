/*
 * Takes OSC messages from a network receiver on another thread, checks them and queues them under
 * a lock; the main thread drains the queue with takeQueued and passes each message to raiseOsc.
 * raiseOsc records the first number of each address. It also collects blend-shape values sent to
 * the blend value address until the apply address copies them into the applied table. Then it runs
 * the bindings for the message's address and, after an apply, the "apply" bindings. The built-in
 * osc reads the address and applied blend tables.
 */
#include "input/OscSource.h"

#include <cmath>
#include <cstring>

#include "base/TextHelpers.h"
#include "input/MidiSource.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

namespace {

const char kBlendValue[] = "/VMC/Ext/Blend/Val";
const char kBlendApply[] = "/VMC/Ext/Blend/Apply";

void sinkToSource(void* context, const platform::OscMessage& message) {
    static_cast<OscSource*>(context)->receive(message);
}

// The first word of a description: a quoted text as it stands between its
// quotes, else the text up to the next blank.
std::string firstWord(const char* text) {
    if (!text) return std::string();
    // Blanks and control characters, codes up to 32, before the word are skipped.
    while (*text && static_cast<unsigned char>(*text) <= 32)
        ++text;
    if (*text == '"' || *text == '\'') {
        const char quote = *text++;
        const char* end = std::strchr(text, quote);
        // An unclosed quote yields an empty word, which bind treats as no event.
        if (!end) return std::string();
        return std::string(text, static_cast<size_t>(end - text));
    }
    const char* end = text;
    while (*end && static_cast<unsigned char>(*end) > 32)
        ++end;
    return std::string(text, static_cast<size_t>(end - text));
}

} // namespace

int OscSource::enable(int flag) {
    enabled = flag;
    if (fed_) return 0;
    // Enabling opens a fresh listener on the current port and network setting.
    if (flag) return relisten();
    receiver_.close();
    return 0;
}

int OscSource::relisten() {
    // The receiver is closed first, so a changed port or network setting takes effect.
    receiver_.close();
    if (!enabled || fed_) return 0;
    return receiver_.open(port, allNetworks, sinkToSource, this) ? 0 : -1;
}

int OscSource::shutDown() {
    receiver_.close();
    return 0;
}

int OscSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    if (count_ >= kMaxBindings) return -1;
    const std::string word = firstWord(eventText);
    if (word.empty()) return 0;
    Binding b;
    // "apply" in any case binds to blend applies; otherwise the word must be an address that
    // starts with '/' and is short enough to fit the message's address array with its terminator.
    if (compareNoCase(word.c_str(), "apply") == 0) {
        b.apply = 1;
    } else if (word[0] == '/' && word.size() < platform::OscMessage::kAddressSize) {
        b.apply = 0;
        b.address = word;
    } else {
        return -1;
    }
    b.handler = EventHandler{script, startIndex};
    // Slots already in the vector at or past count_ are reused before the vector grows.
    if (static_cast<size_t>(count_) < bindings_.size())
        bindings_[static_cast<size_t>(count_)] = b;
    else
        bindings_.push_back(b);
    ++count_;
    return 0;
}

void OscSource::sanitize(platform::OscMessage* m) {
    // The last byte of each text array is forced to end it, numberCount is held within
    // 0..kMaxNumbers, and NaN or infinite numbers become 0.
    m->address[sizeof m->address - 1] = '\0';
    m->text[sizeof m->text - 1] = '\0';
    if (m->numberCount < 0) m->numberCount = 0;
    if (m->numberCount > platform::OscMessage::kMaxNumbers)
        m->numberCount = platform::OscMessage::kMaxNumbers;
    for (int i = 0; i < m->numberCount; ++i)
        if (!std::isfinite(m->numbers[i])) m->numbers[i] = 0.0f;
}

int OscSource::receive(const platform::OscMessage& message) {
    std::lock_guard<std::mutex> lock(queueLock_);
    // While the source is off, messages are neither counted nor queued.
    if (!enabled) return -1;
    // received_ counts every message taken in while on, including those dropped for a full queue.
    ++received_;
    if (queue_.size() >= kQueueCapacity) {
        ++dropped_;
        return -1;
    }
    Message m;
    // The number is assigned under the lock, so queue order and sequence order agree.
    m.sequence = nextLiveSequence();
    m.osc = message;
    sanitize(&m.osc);
    queue_.push_back(m);
    return 0;
}

void OscSource::takeQueued(std::vector<Message>* out) {
    // Clearing out first leaves the queue empty after the swap.
    out->clear();
    std::lock_guard<std::mutex> lock(queueLock_);
    out->swap(queue_);
}

long OscSource::dropped() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return dropped_;
}

long OscSource::received() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return received_;
}

float* OscSource::findValue(std::vector<Value>& table, const char* name, bool add) {
    // Names are matched ignoring case; a new name starts at 0, and none is added past kMaxValues,
    // which gives nullptr.
    for (Value& v : table)
        if (compareNoCase(v.name.c_str(), name) == 0) return &v.value;
    if (!add || table.size() >= static_cast<size_t>(kMaxValues)) return nullptr;
    // The returned pointer points into the vector, so callers write through it at once, before
    // another push_back can move the entries.
    table.push_back(Value{name, 0.0f});
    return &table.back().value;
}

float OscSource::addressValue(const char* address) const {
    for (const Value& v : addressValues_)
        if (compareNoCase(v.name.c_str(), address) == 0) return v.value;
    return 0.0f;
}

float OscSource::blendValue(const char* name) const {
    for (const Value& v : appliedBlend_)
        if (compareNoCase(v.name.c_str(), name) == 0) return v.value;
    return 0.0f;
}

int OscSource::raiseOsc(const platform::OscMessage& in) {
    // The message may come from a file: its texts are made to end inside
    // their arrays and its numbers to be finite before anything reads them.
    platform::OscMessage m = in;
    sanitize(&m);
    if (m.address[0] != '/') return -1;

    bool applied = false;
    if (std::strcmp(m.address, kBlendValue) == 0) {
        // A value message needs a name in its text and at least one number; only the first number
        // is kept.
        if (m.text[0] && m.numberCount > 0) {
            if (float* v = findValue(pendingBlend_, m.text, true)) *v = m.numbers[0];
        }
    } else if (std::strcmp(m.address, kBlendApply) == 0) {
        // Pending values are copied, not moved: they stay and are applied again by the next apply.
        for (const Value& p : pendingBlend_)
            if (float* v = findValue(appliedBlend_, p.name.c_str(), true)) *v = p.value;
        applied = true;
    }
    // Any message with a number, the blend messages included, records its first number under its
    // address.
    if (m.numberCount > 0) {
        if (float* v = findValue(addressValues_, m.address, true)) *v = m.numbers[0];
    }
    if (!engine) return -1;
    if (!enabled) return 0;
    // A handler may bind or clear while it runs; walk by index.
    for (int i = 0; i < count_ && i < static_cast<int>(bindings_.size()); ++i) {
        const Binding& b = bindings_[static_cast<size_t>(i)];
        if (b.apply) continue;
        // Addresses must match in full, ignoring case.
        if (compareNoCase(b.address.c_str(), m.address) != 0) continue;
        const EventHandler handler = b.handler;
        deliver(handler);
    }
    // Apply bindings run after the address bindings of the same message.
    if (applied) {
        for (int i = 0; i < count_ && i < static_cast<int>(bindings_.size()); ++i) {
            if (!bindings_[static_cast<size_t>(i)].apply) continue;
            const EventHandler handler = bindings_[static_cast<size_t>(i)].handler;
            deliver(handler);
        }
    }
    return 0;
}

int OscSource::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0 || words.isWord(0, "osc") != 0) return 0;
    if (signatureOnly) {
        copyText(text, kSignatureSize, "IS");
        return 1;
    }
    if (!arguments) return 1;
    // The whole text: blend-shape names may hold blanks.
    std::string which = arguments->argText(1, 2) ? arguments->argText(1, 2) : "";
    while (!which.empty() && static_cast<unsigned char>(which.back()) <= 32)
        which.pop_back();
    size_t lead = 0;
    while (lead < which.size() && static_cast<unsigned char>(which[lead]) <= 32)
        ++lead;
    which.erase(0, lead);
    float value = 0.0f;
    // Example: "blend:Joy" reads the applied value of "Joy" and "/a/b" the last number sent to
    // that address. "blend:" alone is looked up as an address. Unknown names give 0.
    if (which.size() > 6 && compareNoCase(which.substr(0, 6).c_str(), "blend:") == 0)
        value = blendValue(which.c_str() + 6);
    else if (!which.empty())
        value = addressValue(which.c_str());
    arguments->result().setFloat(value);
    return 1;
}
