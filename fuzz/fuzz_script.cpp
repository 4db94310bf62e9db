// Compiles arbitrary bytes as a performance definition and runs every sub and
// every event handler of the result, with built-ins that only read their
// arguments and record the call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/FunctionProvider.h"
#include "platform/Modal.h"
#include "scripting/EventBinder.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptThread.h"
#include "scripting/WordList.h"

namespace {

// A command name paired with one letter per argument. The length of letters is the argument count
// n passed to every argument accessor.
struct Signature {
    const char* name;
    const char* letters;
};

// tryCommand searches this table in order and takes the first name that matches. For "noargs", n
// is 0, so no argument is read and the result is 0.
const Signature kSignatures[] = {
    {"poseToFrame", "SIISF"}, {"playFrames", "SIIIISF"}, {"MorphToShape", "SSFSF"},
    {"rand", "II"},           {"randF", "FF"},           {"showobject", "SII"},
    {"setCamera", "S"},       {"mouse", "IS"},           {"mic", "IS"},
    {"setAlarm", "ISF"},      {"loadtvf", "S"},          {"noargs", ""},
};

class RecordingProvider : public FunctionProvider {
  public:
    // Either writes the matched command's letters back into text (signature mode) or reads every
    // argument as text, int and float, then sets the call's result.
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override {
        (void)log;
        WordList words;
        // Empty or blank text returns 0 without touching the table.
        if (words.split(text) <= 0) return 0;
        for (const Signature& s : kSignatures) {
            // A nonzero result from isWord means no match here.
            if (words.isWord(0, s.name) != 0) continue;
            if (signatureOnly) {
                std::snprintf(text, kSignatureSize, "%s", s.letters);
                return 1;
            }
            const int n = static_cast<int>(std::strlen(s.letters));
            unsigned sum = 0;
            for (int k = 0; k < n; ++k) {
                sum += static_cast<unsigned>(std::strlen(arguments->argText(k, n)));
                sum += static_cast<unsigned>(arguments->argInt(k, n));
                sum += static_cast<unsigned>(arguments->argFloat(k, n) != 0.0f);
            }
            ++calls;
            // Only the low 16 bits are kept. For example, a sum of 70000 gives 4464.
            arguments->result().setInt(static_cast<int>(sum & 0xffff));
            return 1;
        }
        return 0;
    }
    long calls = 0;
};

class Bindings : public EventBinder {
  public:
    int bind(const char* sourceName, int number, const char* description, Script* script,
             int startIndex) override {
        (void)sourceName;
        (void)number;
        (void)description;
        // At most 16 handlers are kept. Later binds are dropped but still report 0.
        if (handlers.size() < 16) handlers.push_back({script, startIndex});
        return 0;
    }
    struct Handler {
        Script* script;
        int start;
    };
    std::vector<Handler> handlers;
};

int gMessages = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first messages are answered OK, later ones Cancel, so both paths run
    // and no input can keep a loop of messages going.
    platform::setModalResponder(
        [](const platform::ModalRequest&) { return ++gMessages > 40 ? platform::IDCANCEL : platform::IDOK; });
    // Reset for each input, so every input gets the same 40 OK answers.
    gMessages = 0;

    // A memory stream: no disk traffic per input. An empty input reads as an empty file.
    static const char kEmpty[1] = {0};
    // A zero-size buffer is never handed to fmemopen. A one-byte buffer is opened instead.
    std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                           : fmemopen(const_cast<char*>(kEmpty), 1, "rb");
    if (!file) return 0;
    // Consumes that byte, so the empty input starts at end of file.
    if (!size) std::fgetc(file);

    RecordingProvider provider;
    Bindings bindings;
    ScriptManager* manager = new ScriptManager();
    manager->addProvider(&provider);
    manager->setEventBinder(&bindings);
    // Bounds the work of loops in the input script.
    manager->setStepLimit(5000);
    // The low bit of the first byte turns the listing on, so inputs cover both paths.
    manager->setListing(size > 0 && (data[0] & 1));

    Script* script = manager->loadScriptFromFile("mainScript", file);
    std::fclose(file);
    if (script) {
        for (int i = 0; i < script->subCount() && i < 16; ++i) {
            char name[Script::kMaxSubNameLength + 1];
            // Truncates a name longer than kMaxSubNameLength.
            std::snprintf(name, sizeof name, "%s", script->subName(i));
            manager->runSub(script, name, nullptr);
        }
        // Runs after every sub and before the collected handlers start as threads.
        manager->prepareForPerformance();
        for (const Bindings::Handler& h : bindings.handlers)
            manager->startThread(h.script, h.start);
        manager->process();
        manager->process();
        // Reading each line's length makes a bad log pointer fault here.
        for (int i = 0; i < manager->logCount(); ++i)
            (void)std::strlen(manager->logLine(i));
        manager->unloadScript(script);
        manager->process();
    }
    delete manager;
    // Clears the responder so no handler stays installed after this input.
    platform::setModalResponder(nullptr);
    return 0;
}
