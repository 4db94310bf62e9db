#pragma once
// The source "MIC": turns the microphone's peak level into an opening value
// between 0 and 1 (a threshold, a maximum and a moving-average filter against
// jitter), raises "volchange" whenever that value changes, and answers the
// built-in `mic`, through which a performance reads the level and the voice
// analysis. Capture runs only while the source is enabled.
#include "base/FunctionProvider.h"
#include "input/EventSource.h"

class MicInput;

class MicSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxBindings = 1024;
    static constexpr int kFilterCapacity = 30;

    // Set by the owner: the microphone this source switches and reads.
    MicInput* micInput = nullptr;
    // Draws the microphone display; set by whoever owns a renderer.
    void (*displayHook)(void* context, const MicInput& input, const MicSource& source) = nullptr;
    void* displayContext = nullptr;

    // Draws the display while displayWaveforms is set.
    int draw() override;
    // Opens or closes the microphone with the flag; "vol" reports again.
    int enable(int flag) override;
    int hasInfoPanel() override { return 1; }
    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "MIC"; }
    // "volchange" (any case); other events are refused.
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // A new peak level (0..1): maps it through threshold and maximum, filters
    // it and raises "volchange" when the value changed. 1 when it changed, 0
    // when not.
    int updateLevel(float peak);
    // The same level tracking without raising "volchange": the microphone
    // first finishes the buffer's analysis, so that a handler reading
    // `mic(0, "mouthopen")` sees this buffer's level, then raises it.
    int trackLevel(float peak);
    float currentLevel() const { return current; }
    void setThreshold(float v) { threshold = v; }
    void setMaximum(float v) { maximum = v; }
    // 0..30; -1 and the old length kept otherwise.
    int setFilterLength(int n);
    void setDisplayWaveforms(int flag) { displayWaveforms = flag; }
    // Starts every "volchange" binding in binding order. -1 without an engine.
    int raiseVolChange();

    // `mic(any, word)`: "vol", "on", "off", "mouthopen", "Oo", "Ee", "S",
    // and the vowel recognizer's "A", "I", "U", "E", "O" (smoothed weights,
    // 0..1) and "vowel" (the strongest one's index 0..4, -1 in silence).
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    int on = 1;
    float current = 0.0f;
    float previous = 0.0f;
    int filterLength = 1;
    float ring[kFilterCapacity] = {};
    int ringPos = 0;
    int displayWaveforms = 0;
    float threshold = 0.0f;
    float maximum = 1.0f;
    int bindingCount() const { return count_; }

  private:
    struct Binding {
        int kind; // 0 "volchange"
        EventHandler handler;
    };
    Binding bindings_[kMaxBindings] = {};
    int count_ = 0;
};
