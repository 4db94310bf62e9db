/*
 * Wraps a started Engine for performance tests: a manual clock, modal dialogs answered OK, and a
 * recording provider behind note and noteF. Tests load a script, step frames, then collect the
 * recorded calls with take().
 */
#include "support/LiveEngine.h"

#include <cstdio>

#include "platform/Modal.h"

namespace scripttest {

LiveEngine::LiveEngine() {
    clockSetManual(&clock);
    platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
    e.startUp(nullptr, nullptr);
    notes.add("note", "S");
    notes.add("noteF", "F");
    e.scriptManager.addProvider(&notes);
}

LiveEngine::~LiveEngine() {
    e.shutDown();
    platform::setModalResponder(nullptr);
    clockSetManual(nullptr);
}

bool LiveEngine::load(const std::string& text) {
    // Each load writes a new numbered file, perf1.pde, perf2.pde, and so on.
    const std::string path = dir.file("perf" + std::to_string(++scriptsWritten) + ".pde");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    e.clearAll();
    return e.loadScript(path.c_str()) == 0 && e.scriptManager.errorCount() == 0;
}

void LiveEngine::frame(double seconds) {
    clock.advance(seconds);
    e.process();
}

std::vector<std::string> LiveEngine::take() {
    std::vector<std::string> out;
    // The swap empties the recorder, so each call returns only what came since the previous one.
    out.swap(notes.calls);
    return out;
}

const ScriptValue* LiveEngine::var(const char* name) {
    ScriptVariable* v = e.scriptManager.findVariable(name);
    return v ? &v->value : nullptr;
}

} // namespace scripttest
