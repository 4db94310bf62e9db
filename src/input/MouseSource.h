#pragma once
// The source "MOUSE": pointer moves and button presses over the view. Only
// the first matching binding runs. It also answers the built-in `mouse`,
// which reads the last pointer position.
#include "base/FunctionProvider.h"
#include "input/EventSource.h"

class MouseSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxBindings = 100;
    enum { kMove = 0, kButtonDown = 1, kButtonUp = 2 };

    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "MOUSE"; }
    // The first word names the event: move, lbuttondown, lbuttonup,
    // rbuttondown, rbuttonup, mbuttondown or mbuttonup.
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // The single entry point for mouse input, live or replayed: type 0 move,
    // 1 button down, 2 button up; x and y fractions of the view (0..1 from
    // its left and top edges); the button's low byte is 'L', 'R' or 'M'. The
    // position is kept even when the source is disabled. -1 without an engine.
    int raiseMouse(int type, unsigned flags, float xPos, float yPos, int button);

    // `mouse(any, "horiz" | "vert")`: the last position as a FLOAT.
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    float x = 0.0f, y = 0.0f;
    int bindingCount() const { return count_; }

  private:
    struct Binding {
        int eventCode;
        EventHandler handler;
    };
    Binding bindings_[kMaxBindings] = {};
    int count_ = 0;
};
