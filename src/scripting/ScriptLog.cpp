/*
 * Stores log messages as strings: append and appendV format into a buffer one character longer
 * than the length limit, so vsnprintf cuts longer output, and hand the text to appendText, which
 * trims it, stores it and drops anything past the message limit.
 */
#include "scripting/ScriptLog.h"

#include <cstdio>

void ScriptLog::append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendV(format, args);
    va_end(args);
}

void ScriptLog::appendV(const char* format, va_list args) {
    // A full log returns before any formatting is done.
    if (count() >= kMaxMessages || !format) return;
    char buf[kMaxMessageLength + 1];
    std::vsnprintf(buf, sizeof buf, format, args);
    appendText(buf);
}

void ScriptLog::appendText(const char* text) {
    if (count() >= kMaxMessages) return;
    std::string message(text ? text : "");
    if (message.size() > static_cast<size_t>(kMaxMessageLength)) message.resize(kMaxMessageLength);
    try {
        messages_.push_back(std::move(message));
    } catch (const std::exception&) {
        // Out of memory: the message is dropped like one beyond the limit.
    }
}

const char* ScriptLog::line(int i) const {
    if (i < 0 || i >= count()) return "";
    return messages_[static_cast<size_t>(i)].c_str();
}
