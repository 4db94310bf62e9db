#pragma once
// Helpers for the scripting tests: scripts from strings, listings of compiled
// code, a provider that records its calls and a capture of message boxes.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/FunctionProvider.h"
#include "scripting/ScriptValue.h"

class Script;
class ScriptManager;
class ScriptThread;

namespace scripttest {

// A test-name form of a case description: letters and digits, the rest as "_".
std::string caseName(const char* description, size_t index);

// A temporary file holding text, positioned at its start. The caller closes it.
std::FILE* textFile(const std::string& text);

// Compiles text in manager under "mainScript".
Script* compileText(ScriptManager& manager, const std::string& text);

// Every instruction of script, one "index<TAB>text" per line.
std::string listing(const Script& script);
// The instruction texts only.
std::vector<std::string> code(const Script& script);
// Every log message, each followed by a line feed.
std::string logText(ScriptManager& manager);

// Answers the signatures it was given and records each call as
// "name(arg,arg,...)" with the arguments read by their signature letters.
class RecordingProvider : public FunctionProvider {
  public:
    void add(const std::string& name, const std::string& signature) { signatures_[name] = signature; }
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    std::vector<std::string> calls;
    // The result each call leaves in the accumulator.
    ScriptValue result;

  private:
    std::map<std::string, std::string> signatures_;
};

// Installs a modal responder for its lifetime that records every message box
// and answers each with the next answer of the list (IDOK when it runs out).
class ModalCapture {
  public:
    ModalCapture();
    ~ModalCapture();
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::vector<int> answers;
    size_t next = 0;
};

} // namespace scripttest
