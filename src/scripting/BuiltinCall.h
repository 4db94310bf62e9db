#pragma once
// The common front of a provider's built-in functions: which entry of its
// table a call names, the signature the compiler asks for, and the call's
// arguments read by position.
#include <cstddef>

class ScriptThread;

struct BuiltinSignature {
    const char* name;
    const char* signature;
};

// The index in table of the function whose name is the first word of text
// (compared as the script's words are), or -1 when it is none of them. With
// signatureOnly set, the entry's signature is written into text, which holds
// FunctionProvider::kSignatureSize bytes.
int matchBuiltin(char* text, int signatureOnly, const BuiltinSignature* table, int count);

// The arguments of one call to the built-in with that signature. String
// arguments are copied out: a call may run code that reuses the stack.
struct BuiltinArgs {
    BuiltinArgs(ScriptThread* thread, const char* signature);
    const char* text(int k, char* buf, size_t size) const;
    int i(int k) const;
    float f(int k) const;

  private:
    ScriptThread* t;
    int n;
};
