/*
 * Finds a builtin by the first word of a script line and reads a builtin's arguments from the
 * running script thread. Each argument read passes the signature's length along with the argument
 * index.
 */
#include "scripting/BuiltinCall.h"

#include <cstring>

#include "base/FunctionProvider.h"
#include "base/TextHelpers.h"
#include "scripting/ScriptThread.h"
#include "scripting/WordList.h"

int matchBuiltin(char* text, int signatureOnly, const BuiltinSignature* table, int count) {
    if (!text) return -1;
    WordList words;
    if (words.split(text) <= 0) return -1;
    for (int b = 0; b < count; ++b) {
        // isWord returns 0 on a match. With signatureOnly, the matched entry's signature
        // overwrites text, which must hold kSignatureSize bytes.
        if (words.isWord(0, table[b].name) != 0) continue;
        if (signatureOnly) copyText(text, FunctionProvider::kSignatureSize, table[b].signature);
        return b;
    }
    return -1;
}

BuiltinArgs::BuiltinArgs(ScriptThread* thread, const char* signature)
    : t(thread), n(static_cast<int>(std::strlen(signature))) {}

const char* BuiltinArgs::text(int k, char* buf, size_t size) const {
    copyText(buf, size, t->argText(k, n));
    return buf;
}

int BuiltinArgs::i(int k) const {
    return t->argInt(k, n);
}

float BuiltinArgs::f(int k) const {
    return t->argFloat(k, n);
}
