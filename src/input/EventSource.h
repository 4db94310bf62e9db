#pragma once
// The base of every live input source. A source keeps the bindings that the
// script's onevent blocks made and, when its input happens, starts a script
// thread at the first instruction of each matching block.
#include "base/Manager.h"

class Script;
class ScriptManager;
class WordList;

// Where an onevent block's code starts: the script that holds it and the
// index of the first instruction after its ONEVENT marker.
struct EventHandler {
    Script* script = nullptr;
    int startIndex = 0;
};

class EventSource : public Manager {
  public:
    // Manager slots: a source stores the Engine and, unless it says otherwise,
    // has no per-frame work and draws nothing.
    int init(Engine* e) override {
        engine = e;
        return 0;
    }
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    virtual int enable(int flag) {
        enabled = flag;
        return 0;
    }
    // Whether the Controllers panel offers an info display for this source.
    virtual int hasInfoPanel() { return 0; }
    virtual int secondQuery() { return 0; }
    virtual int clearBindings() = 0;
    virtual const char* name() const = 0;
    // Adds a binding for an onevent line; 0, or -1 when the event text is not
    // recognised or the list is full.
    virtual int bind(int number, const char* eventText, Script* script, int startIndex) = 0;

    int isEnabled() const { return enabled; }

    // Handlers run through this script manager (the Engine's).
    void setScriptManager(ScriptManager* manager) { scripts = manager; }

  protected:
    // An onevent line's event: splits the line into words and gives the index
    // of the name in names that its first word is (compared as the script
    // compares words), kNoEvent for an empty line, kUnknownEvent when it is
    // none of them.
    static constexpr int kNoEvent = -2, kUnknownEvent = -1;
    static int eventNamed(const char* eventText, const char* const names[], int count, WordList* words);

    // Runs one handler to its end. A handler whose thread cannot be created
    // is lost silently.
    void deliver(const EventHandler& handler);

    Engine* engine = nullptr;
    int enabled = 0;
    ScriptManager* scripts = nullptr;
};
