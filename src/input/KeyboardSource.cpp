/*
 * Resolves key names to codes, stores keyboard bindings made by onevent lines, and runs the
 * matching handlers when raiseKey reports a key. bind splits a line into an event word and a key
 * word and turns the key word into a code through kKeyNames or through its first character.
 * raiseKey walks the bindings in the order they were made. Character events are compared without
 * case; press and release events need the exact code.
 */
#include "input/KeyboardSource.h"

#include "base/TextHelpers.h"
#include "scripting/WordList.h"

// Digits and letters carry their upper-case ASCII codes, so KEY_A is 65 like 'A' and KEY_0 is 48
// like '0'.
const KeyName kKeyNames[kKeyNameCount] = {
    {"KEY_LBUTTON", 1},     {"KEY_RBUTTON", 2},    {"KEY_CANCEL", 3},      {"KEY_MBUTTON", 4},
    {"KEY_BACK", 8},        {"KEY_TAB", 9},        {"KEY_CLEAR", 12},      {"KEY_RETURN", 13},
    {"KEY_SHIFT", 16},      {"KEY_CONTROL", 17},   {"KEY_MENU", 18},       {"KEY_PAUSE", 19},
    {"KEY_CAPITAL", 20},    {"KEY_ESCAPE", 27},    {"KEY_SPACE", 32},      {"KEY_PRIOR", 33},
    {"KEY_NEXT", 34},       {"KEY_END", 35},       {"KEY_HOME", 36},       {"KEY_LEFT", 37},
    {"KEY_UP", 38},         {"KEY_RIGHT", 39},     {"KEY_DOWN", 40},       {"KEY_SELECT", 41},
    {"KEY_EXECUTE", 43},    {"KEY_SNAPSHOT", 44},  {"KEY_INSERT", 45},     {"KEY_DELETE", 46},
    {"KEY_HELP", 47},       {"KEY_0", 48},         {"KEY_1", 49},          {"KEY_2", 50},
    {"KEY_3", 51},          {"KEY_4", 52},         {"KEY_5", 53},          {"KEY_6", 54},
    {"KEY_7", 55},          {"KEY_8", 56},         {"KEY_9", 57},          {"KEY_A", 65},
    {"KEY_B", 66},          {"KEY_C", 67},         {"KEY_D", 68},          {"KEY_E", 69},
    {"KEY_F", 70},          {"KEY_G", 71},         {"KEY_H", 72},          {"KEY_I", 73},
    {"KEY_J", 74},          {"KEY_K", 75},         {"KEY_L", 76},          {"KEY_M", 77},
    {"KEY_N", 78},          {"KEY_O", 79},         {"KEY_P", 80},          {"KEY_Q", 81},
    {"KEY_R", 82},          {"KEY_S", 83},         {"KEY_T", 84},          {"KEY_U", 85},
    {"KEY_V", 86},          {"KEY_W", 87},         {"KEY_X", 88},          {"KEY_Y", 89},
    {"KEY_Z", 90},          {"KEY_LWIN", 91},      {"KEY_RWIN", 92},       {"KEY_APPS", 93},
    {"KEY_NUMPAD0", 96},    {"KEY_NUMPAD1", 97},   {"KEY_NUMPAD2", 98},    {"KEY_NUMPAD3", 99},
    {"KEY_NUMPAD4", 100},   {"KEY_NUMPAD5", 101},  {"KEY_NUMPAD6", 102},   {"KEY_NUMPAD7", 103},
    {"KEY_NUMPAD8", 104},   {"KEY_NUMPAD9", 105},  {"KEY_MULTIPLY", 106},  {"KEY_ADD", 107},
    {"KEY_SEPARATOR", 108}, {"KEY_SUBTRACT", 109}, {"KEY_DECIMAL", 110},   {"KEY_DIVIDE", 111},
    {"KEY_F1", 112},        {"KEY_F2", 113},       {"KEY_F3", 114},        {"KEY_F4", 115},
    {"KEY_F5", 116},        {"KEY_F6", 117},       {"KEY_F7", 118},        {"KEY_F8", 119},
    {"KEY_F9", 120},        {"KEY_F10", 121},      {"KEY_F11", 122},       {"KEY_F12", 123},
    {"KEY_F13", 124},       {"KEY_F14", 125},      {"KEY_F15", 126},       {"KEY_F16", 127},
    {"KEY_F17", 128},       {"KEY_F18", 129},      {"KEY_F19", 130},       {"KEY_F20", 131},
    {"KEY_F21", 132},       {"KEY_F22", 133},      {"KEY_F23", 134},       {"KEY_F24", 135},
    {"KEY_NUMLOCK", 144},   {"KEY_SCROLL", 145},   {"KEY_ATTN", 246},      {"KEY_CRSEL", 247},
    {"KEY_EXSEL", 248},     {"KEY_EREOF", 249},    {"KEY_PLAY", 250},      {"KEY_ZOOM", 251},
    {"KEY_NONAME", 252},    {"KEY_PA1", 253},      {"KEY_OEM_CLEAR", 254},
};

// A linear search ignoring case: "key_space" gives 32.
int keyCodeOfName(const char* name) {
    if (!name) return -1;
    for (const KeyName& k : kKeyNames)
        if (compareNoCase(k.name, name) == 0) return k.code;
    return -1;
}

namespace {
// Only the ASCII letters A to Z are folded; every other code passes through unchanged.
int lowerCode(int code) {
    return (code >= 'A' && code <= 'Z') ? code - 'A' + 'a' : code;
}
} // namespace

int KeyboardSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    // Checked before parsing, so a full list refuses even lines that would bind nothing.
    if (count_ >= kMaxBindings) return -1;
    WordList words;
    if (words.split(eventText) < 2) return 0;
    // "press KEY_Q" gives 81, while "press q" is not a name and falls back to the character 'q',
    // 113.
    int key = keyCodeOfName(words.word(1));
    // A word that is not a key name stands for its first character.
    if (key < 0) key = static_cast<unsigned char>(words.word(1)[0]);
    int eventCode;
    // The event word is compared with isWord, the way the script compares words; any other word
    // refuses the line.
    if (words.isWord(0, "char") == 0)
        eventCode = kChar;
    else if (words.isWord(0, "press") == 0)
        eventCode = kPress;
    else if (words.isWord(0, "release") == 0)
        eventCode = kRelease;
    else
        return -1;
    bindings_[count_].key = key;
    bindings_[count_].eventCode = eventCode;
    bindings_[count_].handler = EventHandler{script, startIndex};
    ++count_;
    return 0;
}

int KeyboardSource::raiseKey(int first, int type, int keyCode, intptr_t extra) {
    (void)first;
    (void)extra;
    // Without an engine the call fails; while disabled, keys are accepted and dropped.
    if (!engine) return -1;
    if (!enabled) return 0;
    // A handler may clear or add bindings (it may load another definition);
    // the count is read again on every step.
    for (int i = 0; i < count_ && i < kMaxBindings; ++i) {
        // Taken as a copy, so a handler that rewrites this slot does not change the binding being
        // delivered.
        const Binding b = bindings_[i];
        if (b.eventCode != type) continue;
        // Char bindings fold case, so "char KEY_A" (65) fires for keyCode 97, 'a'. Press and
        // release bindings must equal the code exactly.
        bool match = type == kChar ? lowerCode(b.key) == lowerCode(keyCode) : b.key == keyCode;
        if (match) deliver(b.handler);
    }
    return 0;
}
