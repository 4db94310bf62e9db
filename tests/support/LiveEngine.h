#pragma once
// A started Engine on a manual clock for tests of performances: a provider
// "note" (a string) and "noteF" (a float) records which handlers ran.
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"

namespace scripttest {

struct LiveEngine {
    ManualClock clock;
    TempDir dir;
    Engine e;
    RecordingProvider notes;
    int scriptsWritten = 0;

    LiveEngine();
    ~LiveEngine();
    LiveEngine(const LiveEngine&) = delete;
    LiveEngine& operator=(const LiveEngine&) = delete;

    // Writes text as a performance definition and loads it as the menu does
    // (after Clear All); false when it did not compile cleanly.
    bool load(const std::string& text);
    void togglePerformance() { e.handleKey(0, 7, 0); } // Ctrl+G
    // Moves the clock on and runs one frame's process step.
    void frame(double seconds);
    // The notes recorded since the last call.
    std::vector<std::string> take();
    // A script variable's value; null when there is none of that name.
    const ScriptValue* var(const char* name);
};

} // namespace scripttest
