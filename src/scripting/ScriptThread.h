#pragma once
#include "scripting/ScriptValue.h"

class Script;
class SceneObject;

// One run of script code. Values and call frames share one stack of 500
// entries. Built-ins read their arguments in place on this stack and leave
// their result in the accumulator.
class ScriptThread {
  public:
    static constexpr int kStackSize = 500;

    struct Entry {
        int isFrame = 0;
        Script* frameScript = nullptr;
        int returnIndex = 0;
        ScriptValue value;
    };

    int running = 0;
    SceneObject* ownerObject = nullptr;
    ScriptValue accumulator;
    Entry stack[kStackSize];
    int top = -1;
    int pc = 0;
    Script* script = nullptr;
    // Set when the thread's script is unloaded while the thread runs; the run then stops.
    int abandoned = 0;
    // Where the run began: the handler a step limit is charged to.
    const Script* startScript = nullptr;
    int startIndex = -1;

    int stackCount() const { return top + 1; }
    // 0 when pushed, -1 when the stack is full.
    int pushValue(const ScriptValue& value) {
        if (top >= kStackSize - 1) return -1;
        Entry& e = stack[++top];
        e.isFrame = 0;
        e.frameScript = nullptr;
        e.returnIndex = 0;
        value.copyTo(&e.value);
        return 0;
    }
    int pushFrame(Script* returnScript, int returnIndex);
    void clearStack() { top = -1; }

    // Argument k (from 0) of a call with n arguments: the last argument is the
    // top entry. Null when that entry does not exist.
    const ScriptValue* argument(int k, int n) const;
    // Readers by signature letter: "S" text ("" without text), "I" intValue, "F" floatValue.
    const char* argText(int k, int n) const;
    int argInt(int k, int n) const;
    float argFloat(int k, int n) const;
    ScriptValue& result() { return accumulator; }
};
