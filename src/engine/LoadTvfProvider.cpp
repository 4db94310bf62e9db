/*
 * Handles the script command "loadtvf": a signature query rewrites the text to "S", and a call
 * copies its first argument as a file name, has the engine load that TVF scene, and returns 0.
 */
#include "engine/LoadTvfProvider.h"

#include "engine/Engine.h"
#include "base/TextHelpers.h"
#include "scripting/ScriptThread.h"
#include "scripting/WordList.h"

int LoadTvfProvider::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0) return 0;
    if (words.isWord(0, "loadtvf") != 0) return 0;
    if (signatureOnly) {
        copyText(text, kSignatureSize, "S");
        return 1;
    }
    if (!arguments) return 1;
    // Copied first: loading may run script code that reuses this stack.
    char fileName[kSignatureSize];
    copyText(fileName, sizeof fileName, arguments->argText(0, 1));
    // With no engine set, nothing loads, yet the call still reports success with result 0.
    if (engine) engine->loadTvf(fileName);
    arguments->result().setInt(0);
    return 1;
}
