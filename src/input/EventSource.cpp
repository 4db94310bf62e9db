#include "input/EventSource.h"

#include "scripting/ScriptManager.h"

void EventSource::deliver(const EventHandler& handler) {
    if (scripts && handler.script) scripts->startThread(handler.script, handler.startIndex);
}
