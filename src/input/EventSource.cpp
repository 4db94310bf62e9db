/*
 * Shared helpers for event sources: starting a handler's script thread, and matching an onevent
 * line's first word against a source's event names.
 */
#include "input/EventSource.h"

#include "scripting/ScriptManager.h"
#include "scripting/WordList.h"

void EventSource::deliver(const EventHandler& handler) {
    if (scripts && handler.script) scripts->startThread(handler.script, handler.startIndex);
}

int EventSource::eventNamed(const char* eventText, const char* const names[], int count, WordList* words) {
    if (words->split(eventText) < 1) return kNoEvent;
    for (int i = 0; i < count; ++i)
        if (words->isWord(0, names[i]) == 0) return i;
    return kUnknownEvent;
}
