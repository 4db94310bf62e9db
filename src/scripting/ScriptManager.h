#pragma once
#include <cstdarg>
#include <cstdio>
#include <functional>

#include "base/FunctionProvider.h"
#include "base/Manager.h"
#include "scripting/Script.h"
#include "scripting/ScriptLog.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/Tokenizer.h"

class Engine;
class EventBinder;
class SceneObject;

struct ScriptVariable {
    static constexpr int kMaxNameLength = 79;
    char name[kMaxNameLength + 1] = {};
    ScriptValue value;
    int predefined = 0;
    int resetOnPerform = 0;
};

// Owns the compiled scripts, the script variables, the threads that run
// script code, the built-in function providers and the scripting log. Compiles
// performance definitions and executes their text instructions.
class ScriptManager : public Manager {
  public:
    static constexpr int kMaxThreads = 100;
    static constexpr int kMaxScripts = 100;
    static constexpr int kMaxVariables = 256;
    static constexpr int kMaxProviders = 100;
    static constexpr int kControlStackSize = 256;
    static constexpr int kMaxMessageLength = 250;
    // Nesting of expressions and calls the compiler follows before it gives up
    // on a statement; each operator nests the rest of its expression.
    static constexpr int kMaxExpressionDepth = 2000;
    // Steps one run may take before it is stopped as an endless loop. Code
    // without loops never comes near it; it stops unpatched jumps that lead
    // back to the start of the code and runaway recursion.
    static constexpr long kDefaultStepLimit = 10000000L;

    ScriptManager();
    ~ScriptManager() override;
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // Manager slots.
    int init(Engine* engine) override;
    int process() override;
    int draw() override { return 0; }
    int shutDown() override { return 0; }

    // Where onevent lines go (the event dispatcher); none means they bind nothing.
    void setEventBinder(EventBinder* binder) { binder_ = binder; }
    EventBinder* eventBinder() const { return binder_; }

    // --- loading and compiling ---
    Script* loadScript(const char* name, const char* path);
    // The part of loadScript after the file is open: creates the script in the
    // table, resets the variables, clears the log and compiles file (which
    // stays open). Null when the table is full.
    Script* loadScriptFromFile(const char* name, std::FILE* file);
    void unloadScript(Script* script);
    int scriptCount() const { return scriptCount_; }
    Script* scriptAt(int slot) const { return (slot >= 0 && slot < kMaxScripts) ? scripts_[slot] : nullptr; }
    // Compiles the open file into script; returns the error count.
    int compile(Script* script, std::FILE* file);
    int errorCount() const { return errorCount_; }
    void setListing(int on) { listing_ = on; }
    int listing() const { return listing_; }
    // Top index of the compile's control stack (-1 when every construct was closed).
    int controlTop() const { return controlTop_; }

    // --- variables ---
    void resetVariables();
    void prepareForPerformance();
    int variableCount() const { return variableCount_; }
    const ScriptVariable* variableAt(int i) const {
        return (i >= 0 && i < variableCount_) ? &variables_[i] : nullptr;
    }
    // The variable of that name (ignoring case), or null.
    ScriptVariable* findVariable(const char* name);
    // The variable of that name, created with the given flags and an INT 0 value
    // when it does not exist; null when the table is full.
    ScriptVariable* createVariable(const char* name, int predefined, int resetOnPerform);

    // --- running ---
    int runSub(Script* script, const char* name, SceneObject* ownerObject);
    int startThread(Script* script, int index);
    // Runs the thread in slot; -1 when the slot is empty or its thread runs already.
    int run(int slot);
    ScriptThread* threadAt(int slot) const {
        return (slot >= 0 && slot < kMaxThreads) ? threads_[slot] : nullptr;
    }
    int threadsUsed() const { return threadsUsed_; }
    int suppressErrors() const { return suppressErrors_; }
    void setSuppressErrors(int flag) { suppressErrors_ = flag; }
    void setStepLimit(long limit) { stepLimit_ = limit; }
    // A handler that once ran into the step limit is remembered: its later
    // runs (the next frames' OnProcess, the next key press) get this
    // fraction of the limit and end without another message, so a runaway
    // handler costs one message and little time per frame instead of a
    // message and the whole limit every frame.
    static constexpr long kRunawayShare = 100;
    // With compact steps off every instruction takes the general step; the
    // results are the same either way (the tests compare the two), only slower.
    void setCompactSteps(bool on) { compactSteps_ = on; }
    bool compactSteps() const { return compactSteps_; }
    // True when the handler starting at index of script ran into the step limit before.
    bool isRunaway(const Script* script, int index) const;
    // Source of the uniform integers 0..32767 that random selects draw.
    void setRandomSource(std::function<int()> source);

    // --- providers ---
    int addProvider(FunctionProvider* provider);
    int providerCount() const { return providerCount_; }
    // Copies the signature of name into signatureOut (at least
    // FunctionProvider::kSignatureSize bytes); 0, or -1 when no provider knows it.
    int querySignature(const char* name, char* signatureOut);
    int callBuiltin(ScriptThread* thread, const char* name);

    // --- messages ---
    ScriptLog& log() { return log_; }
    void appendLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void clearLog() { log_.clear(); }
    int logCount() const { return log_.count(); }
    const char* logLine(int i) const { return log_.line(i); }
    void runtimeError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Engine* engine() const { return engine_; }

  private:
    // compiler
    int compileStatement(Script* script, ScriptValue& token);
    int compileExpression(Script* script, ScriptValue& terminator);
    int compileExpressionBody(Script* script, ScriptValue& terminator);
    int compileCall(Script* script, const ScriptValue& nameToken, int pushResult);
    int compileEndif(Script* script);
    int compileSelect(Script* script);
    int compileEndselect(Script* script, int keywordLine);
    int readToken(ScriptValue& token);
    void skipRestOfLine();
    int emit(Script* script, int sourceLine, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void patch(Script* script, int index, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void pushControl(const char* kind, int index);
    // machine
    int newThread(Script* script, int index);
    void deleteThread(int slot);
    inline int step(ScriptThread* t) __attribute__((always_inline));
    // Runs the thread's instructions that have a compact form, with its place
    // and stack top in locals, until the next one needs the general step, the
    // thread leaves its code or steps reaches limit (then true, with the
    // thread at the instruction it would run next).
    bool runFast(ScriptThread* t, long& steps, long limit);
    void stopAtStepLimit(ScriptThread* t, bool runaway);
    // Points f at the variable called name; false when there is none.
    bool rememberFastVariable(FastInstruction& f, const char* name);
    int stepSelect(ScriptThread* t, const DecodedInstruction& d, int at);
    Script* findSubAnywhere(Script* preferred, const char* name, int* startOut);
    ScriptVariable* lookupVariable(const DecodedInstruction& d, const char* name);
    void reportUnknownIdentifier(ScriptThread* t, const char* name, int at);
    int drawRandom();

    Engine* engine_ = nullptr;
    EventBinder* binder_ = nullptr;

    ScriptThread* threads_[kMaxThreads] = {};
    // Finished threads kept for reuse: a thread's stack is large to build.
    ScriptThread* spareThreads_[8] = {};
    int spareCount_ = 0;
    int threadsUsed_ = 0;
    Script* scripts_[kMaxScripts] = {};
    int scriptCount_ = 0;
    ScriptVariable variables_[kMaxVariables];
    int variableCount_ = 0;
    // Changes whenever the table is reset, so cached slots of older tables are
    // not trusted; no two tables (of any manager) share one.
    unsigned variableGeneration_ = 0;
    int suppressErrors_ = 0;
    FunctionProvider* providers_[kMaxProviders] = {};
    int providerCount_ = 0;
    ScriptLog log_;
    long stepLimit_ = kDefaultStepLimit;
    bool compactSteps_ = true;
    struct RunawayHandler {
        const Script* script;
        int index;
    };
    static constexpr int kMaxRunaways = 64;
    RunawayHandler runaways_[kMaxRunaways] = {};
    int runawayCount_ = 0;
    void forgetRunaways(const Script* script);
    std::function<int()> random_;

    // compile state
    Tokenizer tokenizer_;
    int statementState_ = 0;
    ScriptValue controlStack_[kControlStackSize];
    int controlTop_ = -1;
    int errorCount_ = 0;
    int listing_ = 0;
    int selectCounter_ = 0;
    int lastTokenLine_ = 0;
    int lastTokenColumn_ = 0;
    int expressionDepth_ = 0;
};
