#pragma once
#include <cstdarg>
#include <string>
#include <vector>

// The scripting log: compile messages, the listing and any lines that
// providers add. Holds at most 1024 messages of at most 250 characters;
// further messages are dropped.
class ScriptLog {
  public:
    static constexpr int kMaxMessages = 1024;
    static constexpr int kMaxMessageLength = 250;

    // Formats a message (cut to 250 characters) and appends it unless the log is full.
    void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void appendV(const char* format, va_list args);
    // Appends a message given as plain text (cut to 250 characters).
    void appendText(const char* text);
    void clear() { messages_.clear(); }
    int count() const { return static_cast<int>(messages_.size()); }
    // Message i, or "" outside 0..count-1.
    const char* line(int i) const;

  private:
    std::vector<std::string> messages_;
};
