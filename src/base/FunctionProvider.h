#pragma once

class ScriptThread;
class ScriptLog;

// Offers built-in functions to scripts. The script manager keeps the providers
// in registration order; the compiler asks them for signatures and the virtual
// machine asks them to perform calls.
//
// text holds the call as text (its first word is the function name) in a buffer
// of at least kSignatureSize bytes. With signatureOnly set the provider writes
// the argument signature ("S", "I", "F" letters) into text and returns 1.
// Otherwise it performs the call with the arguments on the calling thread's
// stack, sets the thread's result and returns 1. A name it does not know gives 0.
class FunctionProvider {
  public:
    static constexpr int kSignatureSize = 256;
    virtual int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
        (void)arguments;
        (void)text;
        (void)signatureOnly;
        (void)log;
        return 0;
    }
    virtual ~FunctionProvider() = default;
};
