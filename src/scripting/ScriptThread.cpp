/*
 * Pushes call frames onto the thread's shared stack and reads a built-in's arguments in place,
 * counting back from the top entry; the readers give empty text or zero for a missing argument.
 */
#include "scripting/ScriptThread.h"

int ScriptThread::pushFrame(Script* returnScript, int returnIndex) {
    if (top >= kStackSize - 1) return -1;
    Entry& e = stack[++top];
    e.isFrame = 1;
    e.frameScript = returnScript;
    e.returnIndex = returnIndex;
    e.value.clear();
    return 0;
}

const ScriptValue* ScriptThread::argument(int k, int n) const {
    if (k < 0 || k >= n) return nullptr;
    // With n 3, argument 0 is at top-2 and argument 2 is the top entry.
    int at = top - (n - 1 - k);
    if (at < 0 || at > top || at >= kStackSize) return nullptr;
    return &stack[at].value;
}

const char* ScriptThread::argText(int k, int n) const {
    const ScriptValue* v = argument(k, n);
    return v ? v->textOf() : "";
}

int ScriptThread::argInt(int k, int n) const {
    const ScriptValue* v = argument(k, n);
    return v ? v->intValue : 0;
}

float ScriptThread::argFloat(int k, int n) const {
    const ScriptValue* v = argument(k, n);
    return v ? v->floatValue : 0.0f;
}
