// The ScriptManager's tables, providers, messages and the virtual machine that
// runs compiled code. The compiler lives in ScriptCompiler.cpp.
#include "scripting/ScriptManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "platform/Modal.h"
#include "platform/Window.h"

// A new manager starts with a fresh variable generation that holds only the predefined NODE and
// BRANCH variables.
ScriptManager::ScriptManager() {
    resetVariables();
}

ScriptManager::~ScriptManager() {
    // Spare threads are held outside the slot table, so both pools are freed here, followed by
    // each script still in its slot.
    for (int i = 0; i < spareCount_; ++i)
        delete spareThreads_[i];
    spareCount_ = 0;
    for (int i = 0; i < kMaxThreads; ++i) {
        delete threads_[i];
        threads_[i] = nullptr;
    }
    for (int i = 0; i < kMaxScripts; ++i) {
        delete scripts_[i];
        scripts_[i] = nullptr;
    }
}

// Only stores the engine; loadScript refuses to load anything until it is set.
int ScriptManager::init(Engine* engine) {
    engine_ = engine;
    return 0;
}

// Gives each occupied slot below threadsUsed_ one run of up to the step limit; slots emptied by
// finished threads are skipped.
int ScriptManager::process() {
    for (int slot = 0; slot < threadsUsed_; ++slot) {
        if (threads_[slot]) run(slot);
    }
    return 0;
}

// An empty function brings back the std::rand fallback in drawRandom.
void ScriptManager::setRandomSource(std::function<int()> source) {
    random_ = std::move(source);
}

int ScriptManager::drawRandom() {
    // Without an installed source, std::rand is masked to 15 bits; either way the result is
    // clamped to 0..32767, the range stepSelect divides by.
    int n = random_ ? random_() : (std::rand() & 0x7fff);
    if (n < 0) n = 0;
    if (n > 32767) n = 32767;
    return n;
}

// ---------------------------------------------------------------- loading

Script* ScriptManager::loadScript(const char* name, const char* path) {
    // Fails without an engine, with a null or empty path, or once every script slot has been
    // handed out.
    if (!engine_ || !path || !path[0] || scriptCount_ >= kMaxScripts) return nullptr;
    // Binary mode: the tokenizer's line reader turns CR LF into LF itself.
    std::FILE* file = openFileNamed(path, "rb");
    if (!file) return nullptr;
    Script* script = loadScriptFromFile(name, file);
    std::fclose(file);
    return script;
}

Script* ScriptManager::loadScriptFromFile(const char* name, std::FILE* file) {
    if (!file || scriptCount_ >= kMaxScripts) return nullptr;
    // If allocation fails, null is returned and the tables are left untouched.
    Script* script = new (std::nothrow) Script(this, name);
    if (!script) return nullptr;
    // The script is stored and returned whatever compile does; variables and the log are reset
    // first, so each compile starts from NODE and BRANCH and an empty log.
    scripts_[scriptCount_++] = script;
    resetVariables();
    clearLog();
    compile(script, file);
    return script;
}

void ScriptManager::unloadScript(Script* script) {
    if (!script) return;
    int slot = -1;
    // Only a script found in the table is unloaded; an unknown pointer returns without being
    // deleted.
    for (int i = 0; i < scriptCount_; ++i) {
        if (scripts_[i] == script) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return;
    // Threads that would go on in this script's code go with it.
    for (int i = 0; i < threadsUsed_; ++i) {
        ScriptThread* t = threads_[i];
        if (!t) continue;
        bool uses = t->script == script;
        // A thread also depends on the script if any call frame on its stack would return into it.
        for (int k = 0; !uses && k <= t->top; ++k) {
            if (t->stack[k].isFrame && t->stack[k].frameScript == script) uses = true;
        }
        if (!uses) continue;
        // A thread inside run cannot be removed under it; it is marked, and run deletes it once
        // the current step returns.
        if (t->running) {
            t->abandoned = 1;
        } else {
            deleteThread(i);
        }
    }
    // The slot is left empty rather than closed up, and every loop over scripts_ skips null
    // entries.
    scripts_[slot] = nullptr;
    // Runaway records keyed by this script are dropped, so a later script at the same address is
    // not mistaken for it.
    forgetRunaways(script);
    delete script;
}

bool ScriptManager::isRunaway(const Script* script, int index) const {
    for (int i = 0; i < runawayCount_; ++i)
        if (runaways_[i].script == script && runaways_[i].index == index) return true;
    return false;
}

void ScriptManager::forgetRunaways(const Script* script) {
    // Compacts the array in place, keeping the remaining records in their order.
    int kept = 0;
    for (int i = 0; i < runawayCount_; ++i)
        if (runaways_[i].script != script) runaways_[kept++] = runaways_[i];
    runawayCount_ = kept;
}

// ---------------------------------------------------------------- variables

namespace {
// Generations are drawn from one counter for every manager, so an instruction
// that remembered a variable of one table never takes it for another's.
std::atomic<unsigned> lastVariableGeneration{0};
unsigned newVariableGeneration() {
    // Pre-incrementing the atomic gives each call its own value across all managers.
    unsigned g = ++lastVariableGeneration;
    // 0 is the generation of an instruction that remembers nothing.
    while (g == 0)
        g = ++lastVariableGeneration;
    return g;
}

// Variable names are kept to 79 characters; a longer name means its first 79.
void variableKey(char (&key)[ScriptVariable::kMaxNameLength + 1], const char* name) {
    copyText(key, sizeof key, name);
}
} // namespace

void ScriptManager::resetVariables() {
    // Resetting the count drops every variable at once; the new generation makes every slot
    // remembered by decoded or compact instructions stale.
    variableCount_ = 0;
    variableGeneration_ = newVariableGeneration();
    // NODE starts at 1 and BRANCH at 0; both are predefined, so prepareForPerformance leaves them
    // alone.
    ScriptVariable* node = createVariable("NODE", 1, 0);
    if (node) node->value.setInt(1);
    createVariable("BRANCH", 1, 0);
}

ScriptVariable* ScriptManager::findVariable(const char* name) {
    char key[ScriptVariable::kMaxNameLength + 1];
    variableKey(key, name);
    // A case-insensitive linear search on the truncated key, so names that differ only in case, or
    // only after 79 characters, are one variable.
    for (int i = 0; i < variableCount_; ++i) {
        if (compareNoCase(variables_[i].name, key) == 0) return &variables_[i];
    }
    return nullptr;
}

ScriptVariable* ScriptManager::createVariable(const char* name, int predefined, int resetOnPerform) {
    // An existing variable comes back unchanged, keeping its value and flags; a full table gives
    // null.
    ScriptVariable* v = findVariable(name);
    if (v) return v;
    if (variableCount_ >= kMaxVariables) return nullptr;
    v = &variables_[variableCount_++];
    variableKey(v->name, name);
    // clear followed by setInt leaves a new variable holding the integer 0.
    v->value.clear();
    v->value.setInt(0);
    v->predefined = predefined;
    v->resetOnPerform = resetOnPerform;
    return v;
}

void ScriptManager::prepareForPerformance() {
    for (int i = 0; i < variableCount_; ++i) {
        // Only user variables created with resetOnPerform set to 1 go back to 0; predefined ones
        // keep their values.
        if (variables_[i].predefined == 0 && variables_[i].resetOnPerform == 1) variables_[i].value.setInt(0);
    }
}

ScriptVariable* ScriptManager::lookupVariable(const DecodedInstruction& d, const char* name) {
    // Within one generation a slot keeps its variable, and the first match of
    // a name never moves, so a remembered slot is the answer a search would give.
    const int slot = d.variableSlot;
    if (d.variableGeneration == variableGeneration_ && slot >= 0 && slot < variableCount_)
        return &variables_[slot];
    ScriptVariable* v = findVariable(name);
    if (v) {
        // Only a successful search is remembered; a miss keeps the instruction searching, so a
        // variable created later is still found.
        d.variableSlot = static_cast<int>(v - variables_);
        d.variableGeneration = variableGeneration_;
    }
    return v;
}

// ---------------------------------------------------------------- providers

int ScriptManager::addProvider(FunctionProvider* provider) {
    // Providers are asked in the order they were added; -1 for a null provider or a full list.
    if (!provider || providerCount_ >= kMaxProviders) return -1;
    providers_[providerCount_++] = provider;
    return 0;
}

// Asks each provider in turn with query flag 1 and no thread; the first to answer 1 has written
// the signature into its copy of the name, which is terminated and copied out. -1 when no provider
// knows the name.
int ScriptManager::querySignature(const char* name, char* signatureOut) {
    for (int i = 0; i < providerCount_; ++i) {
        char text[FunctionProvider::kSignatureSize];
        copyText(text, sizeof text, name);
        if (providers_[i]->tryCommand(nullptr, text, 1, &log_) == 1) {
            text[sizeof text - 1] = '\0';
            if (signatureOut) copyText(signatureOut, FunctionProvider::kSignatureSize, text);
            return 0;
        }
    }
    return -1;
}

int ScriptManager::callBuiltin(ScriptThread* thread, const char* name) {
    char signature[FunctionProvider::kSignatureSize];
    if (querySignature(name, signature) == -1) {
        runtimeError("Function %s not found", name);
        return -1;
    }
    // The signature's length is taken as the number of stack values the call needs; with fewer on
    // the stack the call is refused before any provider runs.
    if (!thread || thread->stackCount() < static_cast<int>(std::strlen(signature))) {
        runtimeError("Stack UnderFlow in call to %s", name);
        return -1;
    }
    // The first provider that returns nonzero has handled the call, giving 1; 0 means none took
    // it.
    for (int i = 0; i < providerCount_; ++i) {
        char text[FunctionProvider::kSignatureSize];
        copyText(text, sizeof text, name);
        if (providers_[i]->tryCommand(thread, text, 0, &log_) != 0) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- messages

void ScriptManager::appendLog(const char* format, ...) {
    // Formats straight into the log, under the log's own count and length limits.
    va_list args;
    va_start(args, format);
    log_.appendV(format, args);
    va_end(args);
}

void ScriptManager::runtimeError(const char* format, ...) {
    // The text is formatted and cut to the message length before the suppression check.
    char text[kMaxMessageLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (suppressErrors_) return;
    // OK keeps later errors showing; Cancel sets suppressErrors_, which hides further dialogs and
    // makes several callers end the thread instead of going on, until runSub clears it.
    int answer = platform::messageBox(platform::mainWindow(), text, "RunTimeError", platform::MB_OKCANCEL);
    if (answer == platform::IDCANCEL) suppressErrors_ = 1;
}

// ---------------------------------------------------------------- threads

int ScriptManager::newThread(Script* script, int index) {
    int slot = -1;
    // Reuses the lowest empty slot below threadsUsed_, otherwise extends the used range by one; -1
    // when all kMaxThreads slots are in use.
    for (int i = 0; i < threadsUsed_; ++i) {
        if (!threads_[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (threadsUsed_ >= kMaxThreads) return -1;
        slot = threadsUsed_;
    }
    // A spare thread is recycled before a new one is allocated; either way the fields a run
    // depends on are reset below.
    ScriptThread* t = spareCount_ > 0 ? spareThreads_[--spareCount_] : new (std::nothrow) ScriptThread();
    if (!t) return -1;
    t->running = 0;
    t->ownerObject = nullptr;
    t->accumulator.clear();
    t->top = -1;
    t->abandoned = 0;
    // threadsUsed_ grows only after a thread has been obtained, so a failed allocation leaves the
    // range as it was.
    if (slot == threadsUsed_) ++threadsUsed_;
    t->script = script;
    t->pc = index;
    // The start script and index identify the handler for runaway tracking in run and
    // stopAtStepLimit.
    t->startScript = script;
    t->startIndex = index;
    threads_[slot] = t;
    return slot;
}

// The slot is emptied first, so the thread is never reachable from both a slot and the spare list.
void ScriptManager::deleteThread(int slot) {
    ScriptThread* t = threads_[slot];
    threads_[slot] = nullptr;
    if (!t) return;
    // Up to the spare array's capacity is kept for newThread to reuse; beyond that the thread is
    // freed.
    if (spareCount_ < static_cast<int>(sizeof spareThreads_ / sizeof spareThreads_[0])) {
        spareThreads_[spareCount_++] = t;
    } else {
        delete t;
    }
}

// The preferred script wins; otherwise the first loaded script with a matching SUB, in slot order.
// startOut is written only on success.
Script* ScriptManager::findSubAnywhere(Script* preferred, const char* name, int* startOut) {
    if (preferred) {
        int start = preferred->findSub(name);
        if (start >= 0) {
            *startOut = start;
            return preferred;
        }
    }
    for (int i = 0; i < scriptCount_; ++i) {
        Script* s = scripts_[i];
        if (!s || s == preferred) continue;
        int start = s->findSub(name);
        if (start >= 0) {
            *startOut = start;
            return s;
        }
    }
    return nullptr;
}

int ScriptManager::runSub(Script* script, const char* name, SceneObject* ownerObject) {
    int start = -1;
    Script* s = findSubAnywhere(script, name, &start);
    if (!s) {
        runtimeError("Can't find SUB named (%s)", name ? name : "");
        return -1;
    }
    // Each top-level SUB call turns error dialogs back on.
    suppressErrors_ = 0;
    int slot = newThread(s, start);
    if (slot < 0) return -1;
    // The owner is set after newThread has reset it to null and before the first run.
    threads_[slot]->ownerObject = ownerObject;
    // Runs at once up to the step limit; the returned slot may already be empty, since run deletes
    // a thread that finished.
    run(slot);
    return slot;
}

int ScriptManager::startThread(Script* script, int index) {
    if (!script) return -1;
    int slot = newThread(script, index);
    if (slot < 0) return -1;
    run(slot);
    return slot;
}

namespace {
// The variable an instruction found before, while its slot is still good (see
// lookupVariable); null when a search is needed.
inline ScriptVariable* rememberedVariable(const DecodedInstruction& d, unsigned generation,
                                          ScriptVariable* table, int count) {
    // Casting to unsigned folds the negative-slot check into the upper-bound check.
    return d.variableGeneration == generation &&
                   static_cast<unsigned>(d.variableSlot) < static_cast<unsigned>(count)
               ? &table[d.variableSlot]
               : nullptr;
}
} // namespace

inline int ScriptManager::step(ScriptThread* t) {
    // pc is advanced before the instruction acts, so jumps overwrite it and every other case goes
    // on to the next instruction.
    const int at = t->pc;
    Script* const script = t->script;
    const DecodedInstruction& d = script->decoded(at);
    t->pc = at + 1;

    switch (d.op) {
    case OPC_EMPTY:
    case OPC_MARKER:
        return 0;

    case OPC_RETURN:
        // Pops down to the nearest call frame and resumes the caller there; with no frame left the
        // thread ends with pc -1 and no script, which run treats as finished.
        while (t->top >= 0) {
            ScriptThread::Entry& e = t->stack[t->top--];
            if (e.isFrame) {
                t->pc = e.returnIndex;
                t->script = e.frameScript;
                return 0;
            }
            // A value left above the frame (only ill-formed code leaves one) is dropped.
        }
        t->pc = -1;
        t->script = nullptr;
        return 0;

    case OPC_IF:
        // IF goes on when the accumulator is nonzero and jumps to the compiled target in d.number
        // when it is zero.
        if (t->accumulator.intValue == 0) t->pc = d.number;
        return 0;

    case OPC_GOENDIF:
        t->pc = d.number;
        return 0;

    case OPC_SELECT:
        return stepSelect(t, d, at);

    case OPC_OPTION:
        t->pc = d.number;
        return 0;

    case OPC_CALLSUB: {
        int start = -1;
        // An unknown SUB name is ignored, and execution goes on with the next instruction.
        Script* target = findSubAnywhere(script, d.word(1) ? d.word(1) : "", &start);
        if (!target) return 0;
        // The frame saves the calling script and the already advanced pc, so RETURN resumes after
        // the call; a full stack ends the thread.
        if (t->pushFrame(script, t->pc) == -1) {
            t->pc = -1;
            return -1;
        }
        t->script = target;
        t->pc = start;
        return 0;
    }

    case OPC_CALLFUNC: {
        // The name is copied: a built-in may unload this script while it runs.
        char name[FunctionProvider::kSignatureSize];
        copyText(name, sizeof name, d.word(1));
        // Errors are reported inside callBuiltin, and the thread goes on with the next
        // instruction.
        callBuiltin(t, name);
        return 0;
    }

    case OPC_POPACC:
        // An empty stack leaves the accumulator unchanged.
        if (t->top >= 0) {
            t->stack[t->top].value.copyTo(&t->accumulator);
            --t->top;
        }
        return 0;

    case OPC_PUSHACC:
        t->pushValue(t->accumulator);
        return 0;

    case OPC_POP:
        if (d.number > 0) {
            // Drops d.number entries, frames included, stopping at an empty stack.
            t->top -= d.number;
            if (t->top < -1) t->top = -1;
        }
        return 0;

    case OPC_ACCTO: {
        // Stores the accumulator into a variable, creating it on first use as a user variable that
        // is not reset on performance.
        ScriptVariable* v = rememberedVariable(d, variableGeneration_, variables_, variableCount_);
        if (!v) {
            const char* name = d.word(1) ? d.word(1) : "";
            v = lookupVariable(d, name);
            // createVariable gives null here only when the table is full, and then the store is
            // skipped.
            if (!v) v = createVariable(name, 0, 0);
        }
        if (v) t->accumulator.copyTo(&v->value);
        return 0;
    }

    case OPC_PUSHVAL:
        // The decoder marks a PUSHVAL without a value word as PUSH_MISSING.
        if (d.pushKind == PUSH_IDENT) {
            ScriptVariable* v = rememberedVariable(d, variableGeneration_, variables_, variableCount_);
            if (!v) v = lookupVariable(d, d.word(2));
            if (v) {
                t->pushValue(v->value);
            } else {
                // An unknown identifier is reported and pushed as integer 0, so the expression
                // keeps its stack shape.
                reportUnknownIdentifier(t, d.word(2), at);
                ScriptValue zero;
                zero.setInt(0);
                t->pushValue(zero);
            }
        } else if (d.pushKind == PUSH_MISSING) {
            runtimeError("Code Error: PUSHVAL has no value");
            // Once errors are suppressed the thread is ended instead of going on.
            if (suppressErrors_) {
                t->clearStack();
                return -1;
            }
        } else {
            t->pushValue(d.constant);
        }
        return 0;

    case OPC_STACKOP1:
        // Without the negate flag, or on an empty stack, this does nothing.
        if (t->top >= 0 && d.negate) {
            ScriptValue& v = t->stack[t->top].value;
            v.setFloat(-v.floatValue);
        }
        return 0;

    case OPC_STACKOP2: {
        // Arithmetic works on floatValue and comparisons give integer 0 or 1; the result replaces
        // the lower operand and the upper one is popped, so 6 and 3 under BIN_GT leave 1. With
        // fewer than two values nothing happens.
        if (t->top < 1) return 0;
        ScriptValue& a = t->stack[t->top - 1].value;
        const ScriptValue& b = t->stack[t->top].value;
        switch (d.binary) {
        case BIN_ADD:
            a.setFloat(a.floatValue + b.floatValue);
            break;
        case BIN_SUB:
            a.setFloat(a.floatValue - b.floatValue);
            break;
        case BIN_MUL:
            a.setFloat(a.floatValue * b.floatValue);
            break;
        case BIN_DIV:
            // Division by zero ends the thread after clearing its stack, even when errors are
            // suppressed.
            if (b.floatValue == 0.0f) {
                runtimeError("Division by 0 in line %d:%s", script->lineOf(at), script->text(at));
                t->clearStack();
                return -1;
            }
            a.setFloat(a.floatValue / b.floatValue);
            break;
        case BIN_EQ:
            a.setInt(a.floatValue == b.floatValue ? 1 : 0);
            break;
        case BIN_GT:
            a.setInt(a.floatValue > b.floatValue ? 1 : 0);
            break;
        case BIN_GE:
            a.setInt(a.floatValue >= b.floatValue ? 1 : 0);
            break;
        case BIN_LT:
            a.setInt(a.floatValue < b.floatValue ? 1 : 0);
            break;
        case BIN_LE:
            a.setInt(a.floatValue <= b.floatValue ? 1 : 0);
            break;
        // An unknown operator still pops the upper operand.
        default:
            break;
        }
        --t->top;
        return 0;
    }

    default:
        runtimeError("Unknown CMD: (%s)", script->text(at));
        if (suppressErrors_) {
            t->clearStack();
            return -1;
        }
        return 0;
    }
}

namespace {
// ScriptThread::pushValue on a stack whose top is held in a local.
inline void pushOnto(ScriptThread::Entry* stack, int& top, const ScriptValue& value) {
    // A full stack drops the value without a message.
    if (top >= ScriptThread::kStackSize - 1) return;
    ScriptThread::Entry& e = stack[++top];
    e.isFrame = 0;
    e.frameScript = nullptr;
    e.returnIndex = 0;
    value.copyTo(&e.value);
}
} // namespace

// Runs consecutive compact instructions with the stack top and position in locals, writing them
// back on leaving. It stops at an instruction that needs the general step, at the code's end,
// after a jump outside the code, or when the budget runs out; true means the budget ran out.
bool ScriptManager::runFast(ScriptThread* t, long& steps, long limit) {
    Script* const script = t->script;
    FastInstruction* const code = script->fastCode();
    const unsigned size = static_cast<unsigned>(script->codeSize());
    FastInstruction* const end = code + size;
    ScriptThread::Entry* const stack = t->stack;
    ScriptValue& acc = t->accumulator;
    // None of these instructions resets the variable table.
    const unsigned generation = variableGeneration_;
    // The caller runs this only with the thread inside its code.
    FastInstruction* ip = code + t->pc;
    int top = t->top;
    // Steps left before the limit (at least 1: the caller stops at the limit).
    long budget = limit - steps;
    bool limitReached = false;
    // A jump out of the code ends the stretch with the thread there.
    bool jumpedOut = false;
    int outside = 0;

// The two values on top of the stack, a below b; an operator with fewer
// values on the stack does nothing.
#define BINARY_STEP(body)                                                                                    \
    if (top >= 1) {                                                                                          \
        ScriptValue& a = stack[top - 1].value;                                                               \
        const ScriptValue& b = stack[top].value;                                                             \
        body;                                                                                                \
        --top;                                                                                               \
    }                                                                                                        \
    ++ip;                                                                                                    \
    break

    while (ip != end) {
        FastInstruction& f = *ip;
        switch (static_cast<FastCode>(f.code)) {
        case FAST_DECODE:
            // An untranslated instruction is prepared in place and then dispatched again, without
            // counting a step.
            script->prepareFast(static_cast<int>(ip - code));
            continue;
        case FAST_GENERAL:
            // The instruction is left for step, with pc pointing at it.
            goto leave;
        case FAST_NEXT:
            ++ip;
            break;
        case FAST_IF:
            // As with OPC_IF, a nonzero accumulator goes on and zero takes the jump.
            if (acc.intValue != 0) {
                ++ip;
                break;
            }
            [[fallthrough]];
        case FAST_JUMP:
            // The unsigned comparison also rejects negative targets; an outside target leaves with
            // pc set to it, counting the jump as a step.
            if (static_cast<unsigned>(f.number) < size) {
                ip = code + f.number;
                break;
            }
            outside = f.number;
            jumpedOut = true;
            limitReached = --budget == 0;
            goto leave;
        case FAST_POPACC:
            if (top >= 0) {
                stack[top].value.copyTo(&acc);
                --top;
            }
            ++ip;
            break;
        case FAST_PUSHACC:
            pushOnto(stack, top, acc);
            ++ip;
            break;
        case FAST_POP:
            if (f.number > 0) {
                top -= f.number;
                if (top < -1) top = -1;
            }
            ++ip;
            break;
        case FAST_ACCTO:
            // A generation mismatch means the remembered pointer may be stale or unset, so the
            // variable is looked up again.
            if (f.variableGeneration != generation) {
                // A variable that does not exist yet is created by the general step.
                if (!rememberFastVariable(f, script->decoded(static_cast<int>(ip - code)).word(1)))
                    goto leave;
            }
            acc.copyTo(f.variable);
            ++ip;
            break;
        case FAST_PUSHVAR:
            if (f.variableGeneration != generation) {
                // A variable that does not exist is reported by the general step.
                if (!rememberFastVariable(f, script->decoded(static_cast<int>(ip - code)).word(2)))
                    goto leave;
            }
            pushOnto(stack, top, *f.variable);
            ++ip;
            break;
        case FAST_PUSHNUMBER:
            if (top < ScriptThread::kStackSize - 1) {
                ScriptThread::Entry& e = stack[++top];
                e.isFrame = 0;
                e.frameScript = nullptr;
                e.returnIndex = 0;
                // A literal number is written straight into the entry, with no separate constant
                // to copy.
                e.value.setNumbers(f.kind, f.number, f.floatValue);
            }
            ++ip;
            break;
        case FAST_PUSHCONST:
            pushOnto(stack, top, *f.constant);
            ++ip;
            break;
        case FAST_NEGATE:
            if (top >= 0) {
                ScriptValue& v = stack[top].value;
                v.setFloat(-v.floatValue);
            }
            ++ip;
            break;
        case FAST_ADD:
            BINARY_STEP(a.setFloat(a.floatValue + b.floatValue));
        case FAST_SUB:
            BINARY_STEP(a.setFloat(a.floatValue - b.floatValue));
        case FAST_MUL:
            BINARY_STEP(a.setFloat(a.floatValue * b.floatValue));
        case FAST_DIV:
            // Division by 0 is reported by the general step.
            if (top >= 1 && stack[top].value.floatValue == 0.0f) goto leave;
            BINARY_STEP(a.setFloat(a.floatValue / b.floatValue));
        case FAST_EQ:
            BINARY_STEP(a.setInt(a.floatValue == b.floatValue ? 1 : 0));
        case FAST_GT:
            BINARY_STEP(a.setInt(a.floatValue > b.floatValue ? 1 : 0));
        case FAST_GE:
            BINARY_STEP(a.setInt(a.floatValue >= b.floatValue ? 1 : 0));
        case FAST_LT:
            BINARY_STEP(a.setInt(a.floatValue < b.floatValue ? 1 : 0));
        case FAST_LE:
            BINARY_STEP(a.setInt(a.floatValue <= b.floatValue ? 1 : 0));
        case FAST_DROP:
            // Discards the top value, but only when at least two are on the stack.
            BINARY_STEP((void)a; (void)b);
        default:
            // Every code is a case above; a compact form only holds those.
            __builtin_unreachable();
        }
        // Instructions that leave for the general step are not counted here; run counts them after
        // step.
        if (--budget == 0) {
            limitReached = true;
            break;
        }
    }
#undef BINARY_STEP
leave:
    // After an outside jump pc is the target, possibly beyond the code, which run then treats as
    // the thread finishing.
    t->pc = jumpedOut ? outside : static_cast<int>(ip - code);
    t->top = top;
    // With limit 1000, 400 steps on entry and 50 left in the budget, steps becomes 950.
    steps = limit - budget;
    return limitReached;
}

bool ScriptManager::rememberFastVariable(FastInstruction& f, const char* name) {
    // Within one generation a variable keeps its place and the first match of
    // a name never moves, and no two tables share a generation, so the
    // remembered variable is the one a search would find.
    ScriptVariable* v = findVariable(name ? name : "");
    // An unknown name makes the caller leave the compact run, so step can create or report the
    // variable.
    if (!v) return false;
    // The pointer goes straight to the value, which keeps its place while the generation lasts.
    f.variable = &v->value;
    f.variableGeneration = variableGeneration_;
    return true;
}

void ScriptManager::stopAtStepLimit(ScriptThread* t, bool runaway) {
    // A run this long can only be a loop through an unpatched jump or a
    // runaway recursion: report it (the first time) and end the thread.
    const Script* s = t->script;
    // A handler already marked runaway is ended without another dialog; the first time, its start
    // script and index are recorded if there is room, so later runs get a reduced limit.
    if (!runaway) {
        runtimeError("Endless Loop in Line %d CodeAddress %d (%s)", s ? s->lineOf(t->pc) : 0, t->pc,
                     s ? s->text(t->pc) : "");
        if (runawayCount_ < kMaxRunaways && t->startScript)
            runaways_[runawayCount_++] = RunawayHandler{t->startScript, t->startIndex};
    }
    // A cleared stack and pc -1 make run delete the thread.
    t->clearStack();
    t->pc = -1;
}

int ScriptManager::run(int slot) {
    ScriptThread* t = threadAt(slot);
    // A thread already inside run is refused, so a re-entrant call cannot run it twice.
    if (!t || t->running) return -1;
    t->running = 1;
    int result = 0;
    long steps = 0;
    const bool runaway = runawayCount_ > 0 && isRunaway(t->startScript, t->startIndex);
    // A known runaway handler gets only stepLimit_ / kRunawayShare steps, and never fewer than 1.
    long limit = runaway ? stepLimit_ / kRunawayShare : stepLimit_;
    if (limit < 1) limit = 1;
    while (!t->abandoned && t->script && t->pc >= 0 && t->pc < t->script->codeSize()) {
        // The compact instructions run first; none of them can abandon the
        // thread, fail, or stay on its own place.
        if (compactSteps_ && runFast(t, steps, limit)) {
            stopAtStepLimit(t, runaway);
            result = -1;
            break;
        }
        // runFast may leave pc outside the code after a jump, which ends the thread.
        if (t->pc < 0 || t->pc >= t->script->codeSize()) break;
        const int before = t->pc;
        const Script* beforeScript = t->script;
        const int failed = step(t) == -1;
        if (t->abandoned) break;
        // A step that leaves pc and script unchanged, such as a jump to itself, would loop
        // forever; it is reported, and ends the thread once errors are suppressed.
        if (t->pc == before && t->script == beforeScript) {
            runtimeError("Endless Loop in Line %d CodeAddress %d (%s)", t->script->lineOf(t->pc), t->pc,
                         t->script->text(t->pc));
            if (suppressErrors_) {
                t->clearStack();
                result = -1;
                break;
            }
        }
        // A failed step ends this run; whether the slot is freed depends on the state checked
        // below.
        if (failed) break;
        // Steps from runFast and from step share one counter against the same limit.
        if (++steps >= limit) {
            stopAtStepLimit(t, runaway);
            result = -1;
            break;
        }
    }
    t->running = 0;
    // The slot may have been emptied and reused while the thread ran only if it
    // was abandoned; abandoned threads are still in their slot.
    if (t->abandoned || !t->script || t->pc < 0 || t->pc >= t->script->codeSize()) deleteThread(slot);
    return result;
}

// ---------------------------------------------------------------- machine

void ScriptManager::reportUnknownIdentifier(ScriptThread* t, const char* name, int at) {
    if (t->script) {
        runtimeError("Unknown identifier (%s) in script (%s) line %d", name, t->script->name(),
                     t->script->lineOf(at));
    } else {
        runtimeError("Unknown identifier (%s) in thread", name);
    }
}

int ScriptManager::stepSelect(ScriptThread* t, const DecodedInstruction& d, int at) {
    Script* const script = t->script;
    // SELECT needs word 0 plus the option count, the first body index, the end index, the mode and
    // the sequence variable name in words 1 to 5.
    if (d.wordCount() < 6) {
        runtimeError("CODEGEN: Select params error (%s)", script->text(at));
        return -1;
    }
    const long count = readDecimalInt(d.word(1));
    const int body = readDecimalInt(d.word(2));
    const int end = readDecimalInt(d.word(3));
    const char* mode = d.word(4);

    // Any other mode matches no option except DEF.
    enum { RANDOM, SEQ, VALUE, OTHER } kind = OTHER;
    if (compareNoCase(mode, "RANDOM") == 0)
        kind = RANDOM;
    else if (compareNoCase(mode, "SEQ") == 0)
        kind = SEQ;
    else if (compareNoCase(mode, "VALUE") == 0)
        kind = VALUE;

    float u = 0.0f;
    long long g = 0;
    ScriptVariable* sequence = nullptr;
    if (kind == RANDOM) {
        // The draw is scaled to 0..1, and the first option whose word 4 threshold is at least that
        // value is taken: a draw of 16384 gives about 0.5, skipping an option at 0.3 and taking
        // one at 0.6.
        u = static_cast<float>(drawRandom()) / 32767.0f;
    } else if (kind == SEQ) {
        sequence = findVariable(d.word(5));
        if (!sequence) {
            reportUnknownIdentifier(t, d.word(5), at);
            return -1;
        }
        // SEQ picks option number g, counting from 0, using the variable's value; VALUE uses the
        // accumulator's integer.
        g = sequence->value.intValue;
    } else if (kind == VALUE) {
        g = t->accumulator.intValue;
    }

    int chosen = -1;
    int b = body;
    for (long k = 0; k < count; ++k) {
        // Each OPTION instruction sits just before its body, and its word 2 holds the next
        // option's body index.
        const int optionAt = b - 1;
        if (optionAt < 0 || optionAt >= script->codeSize()) break;
        const DecodedInstruction& option = script->decoded(optionAt);
        // A DEF option is taken as soon as it is reached, so options after it are never
        // considered.
        const bool isDefault = option.word(1) && compareNoCase(option.word(1), "DEF") == 0;
        bool take = isDefault;
        if (!take) {
            if (kind == RANDOM) {
                take = static_cast<float>(std::atof(option.word(4) ? option.word(4) : "")) >= u;
            } else if (kind == SEQ || kind == VALUE) {
                take = k == g;
            }
        }
        if (take) {
            chosen = b;
            break;
        }
        const int next = readDecimalInt(option.word(2));
        // Options always lie in increasing order; a chain that does not move on is broken.
        if (next <= b) break;
        b = next;
    }
    // With no option taken, or a broken chain, execution goes on at the select's end.
    t->pc = chosen >= 0 ? chosen : end;
    // The sequence variable advances and wraps to 0 at count, even when no option was taken: with
    // count 3 its values go 0, 1, 2, 0.
    if (sequence) sequence->value.setInt(g + 1 >= count ? 0 : static_cast<int>(g + 1));
    return 0;
}
