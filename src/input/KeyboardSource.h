#pragma once
// The source "KBD": characters, key presses and key releases. Every binding
// that matches a key runs, in the order the bindings were made.
#include <cstdint>

#include "base/FunctionProvider.h"
#include "input/EventSource.h"

struct KeyName {
    const char* name;
    int code;
};

// The names a binding may give a key (KEY_SPACE, KEY_F1 ...), with their
// virtual-key codes. Compared ignoring case.
constexpr int kKeyNameCount = 119;
extern const KeyName kKeyNames[kKeyNameCount];
// The code of a key name, or -1 when it is not in the table.
int keyCodeOfName(const char* name);

// Answers no function name; it holds its place among the providers.
class KeyboardSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxBindings = 1024;
    enum { kChar = 0, kPress = 1, kRelease = 2 };

    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "KBD"; }
    // "char KEY", "press KEY" or "release KEY", KEY a name from the table or
    // a character. Fewer than two words bind nothing and answer 0.
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // The single entry point for keyboard input, live or replayed: type 0
    // character (keyCode a character code), 1 press, 2 release (virtual-key
    // codes). first and extra are carried along. -1 without an engine.
    int raiseKey(int first, int type, int keyCode, intptr_t extra);

    int bindingCount() const { return count_; }

  private:
    struct Binding {
        int key;
        int eventCode;
        EventHandler handler;
    };
    Binding bindings_[kMaxBindings] = {};
    int count_ = 0;
};
