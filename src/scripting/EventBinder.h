#pragma once

class Script;

// What the compiler needs of the event dispatcher: an onevent line handed to
// the source named sourceName. The handler starts at startIndex in script.
// Returns -1 when no source has that name; the compiler ignores the result.
class EventBinder {
  public:
    virtual int bind(const char* sourceName, int number, const char* description, Script* script,
                     int startIndex) = 0;
    virtual ~EventBinder() = default;
};
