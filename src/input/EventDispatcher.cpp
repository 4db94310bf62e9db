/*
 * Keeps a fixed table of event sources in registration order and routes onevent lines and binding
 * clears to them by name.
 */
#include "input/EventDispatcher.h"

#include "base/TextHelpers.h"
#include "input/EventSource.h"

int EventDispatcher::registerSource(EventSource* source, int flag) {
    // Entries are never removed, so after kMaxSources registrations every call fails. flag is
    // stored but not read here.
    if (!source || count_ >= kMaxSources) return -1;
    entries_[count_].source = source;
    entries_[count_].flag = flag;
    ++count_;
    return 0;
}

int EventDispatcher::findSource(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < count_; ++i)
        if (compareNoCase(entries_[i].source->name(), name) == 0) return i;
    return -1;
}

EventSource* EventDispatcher::sourceAt(int index) const {
    return (index >= 0 && index < count_) ? entries_[index].source : nullptr;
}

int EventDispatcher::bind(const char* sourceName, int number, const char* description, Script* script,
                          int startIndex) {
    int index = findSource(sourceName);
    if (index < 0) return -1;
    // The source's own result is dropped.
    entries_[index].source->bind(number, description, script, startIndex);
    return 0;
}

int EventDispatcher::clearAllBindings() {
    for (int i = 0; i < count_; ++i)
        entries_[i].source->clearBindings();
    return 0;
}
