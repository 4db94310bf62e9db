#pragma once
// Knows every event source by name. The compiler hands each onevent line to
// it, and it forwards the line to the named source.
#include "base/Manager.h"
#include "scripting/EventBinder.h"

class EventSource;

class EventDispatcher : public Manager, public EventBinder {
  public:
    static constexpr int kMaxSources = 64;

    int init(Engine*) override { return 0; }
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // Appends a source; -1 when the table is full.
    int registerSource(EventSource* source, int flag);
    // Index of the first source whose name equals name ignoring case, or -1.
    int findSource(const char* name) const;
    EventSource* sourceAt(int index) const;
    int sourceCount() const { return count_; }
    // Hands the line to the named source; -1 when no source has that name,
    // else 0 whatever the source answered.
    int bind(const char* sourceName, int number, const char* description, Script* script,
             int startIndex) override;
    // Empties every source's binding list, in table order.
    int clearAllBindings();

  private:
    struct Entry {
        EventSource* source = nullptr;
        int flag = 0;
    };
    Entry entries_[kMaxSources];
    int count_ = 0;
};
