/*
 * Keeps the last pointer position and runs bindings for pointer moves and for button presses and
 * releases. bind turns the event word into its index in the event-word list, and raiseMouse turns
 * a move or button event into that same index, so the two meet by number. The built-in mouse
 * returns the stored position.
 */
#include "input/MouseSource.h"

#include "base/TextHelpers.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

namespace {
// Each word's index is its event code: move 0, then down and up for the left, right and middle
// buttons as 1 and 2, 3 and 4, 5 and 6.
const char* const kEventWords[] = {"move",      "lbuttondown", "lbuttonup", "rbuttondown",
                                   "rbuttonup", "mbuttondown", "mbuttonup"};
constexpr int kEventWordCount = sizeof kEventWords / sizeof kEventWords[0];

// The binding event a button press (or release) of this button stands for;
// -1 for a button that is none of the three.
int buttonEvent(int type, int button) {
    int offset;
    switch (button & 0xFF) {
    case 'L':
        offset = 0;
        break;
    case 'R':
        offset = 2;
        break;
    case 'M':
        offset = 4;
        break;
    default:
        return -1;
    }
    // Example: a right-button release, type 2, gives 2 + 2 = 4, which is "rbuttonup".
    return type + offset; // down 1, 3, 5; up 2, 4, 6
}
} // namespace

int MouseSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    if (count_ >= kMaxBindings) return -1;
    WordList words;
    const int code = eventNamed(eventText, kEventWords, kEventWordCount, &words);
    if (code == kNoEvent) return 0;
    if (code < 0) return -1;
    bindings_[count_].eventCode = code;
    bindings_[count_].handler = EventHandler{script, startIndex};
    ++count_;
    return 0;
}

int MouseSource::raiseMouse(int type, unsigned flags, float xPos, float yPos, int button) {
    (void)flags;
    // The position is stored before the engine and enabled checks, so it stays current either way.
    x = xPos;
    y = yPos;
    if (!engine) return -1;
    if (!enabled) return 0;
    int wanted;
    if (type == kMove)
        wanted = 0;
    else if (type == kButtonDown || type == kButtonUp)
        wanted = buttonEvent(type, button);
    else
        wanted = -1;
    if (wanted < 0) return 0;
    for (int i = 0; i < count_; ++i) {
        if (bindings_[i].eventCode == wanted) {
            const EventHandler handler = bindings_[i].handler;
            deliver(handler);
            // Only the first binding for the event runs; later bindings with the same event never
            // do.
            break;
        }
    }
    return 0;
}

int MouseSource::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0 || words.isWord(0, "mouse") != 0) return 0;
    if (signatureOnly) {
        copyText(text, kSignatureSize, "IS");
        return 1;
    }
    if (!arguments) return 1;
    WordList which;
    float value = 0.0f;
    if (which.split(arguments->argText(1, 2)) > 0) {
        // Any other word, or no word, gives 0.
        if (which.isWord(0, "horiz") == 0)
            value = x;
        else if (which.isWord(0, "vert") == 0)
            value = y;
    }
    arguments->result().setFloat(value);
    return 1;
}
