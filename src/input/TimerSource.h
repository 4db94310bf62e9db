#pragma once
// The source "TIMER": named alarms that scripts set with the built-in
// `setAlarm`. When an alarm is due, the first binding for its name runs.
// Alarms follow the Engine clock, so a run on a manual clock is repeatable.
#include "base/FunctionProvider.h"
#include "input/EventSource.h"

class TimerSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxAlarms = 100;
    static constexpr int kMaxBindings = 100;
    // Longer names are cut to these lengths.
    static constexpr int kAlarmNameLength = 35;
    static constexpr int kBindingNameLength = 31;

    // The frame's first check: fires every due alarm, in table order.
    int process() override;
    // A later check in the same frame (the Engine checks again before
    // "OnProcess" while performing): fires what came due since, but not an
    // alarm that an alarm's own block set in this frame, so an alarm that
    // re-arms itself fires at most once a frame.
    int checkAgain();
    // Moves every pending alarm by seconds: when the clock restarts (a render
    // starts at 0) alarms keep their distance from now.
    void moveAlarms(double seconds);
    // The alarms stay; only the bindings go.
    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "TIMER"; }
    // "alarm NAME". Fewer than two words bind nothing and answer 0.
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // Drops every alarm, pending or spent.
    void clearAlarms() { alarmCount_ = 0; }
    // Runs the first binding of that name. -1 without an engine.
    int raiseAlarm(int type, const char* alarmName);
    // Sets (or moves) the alarm of that name to fire seconds from now.
    int setAlarm(const char* alarmName, double seconds);

    // `setAlarm(any, name, seconds)`.
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    struct Alarm {
        double dueTime = 0.0;
        int active = 0;
        char name[kAlarmNameLength + 1] = {};
        // Which setAlarm call armed it last; an alarm armed while the alarms
        // are being fired waits for a later frame.
        unsigned serial = 0;
        // Armed from an alarm's block: waits for the next frame's first check.
        int armedByAlarm = 0;
    };
    int alarmCount() const { return alarmCount_; }
    const Alarm* alarmAt(int i) const { return (i >= 0 && i < alarmCount_) ? &alarms_[i] : nullptr; }
    int bindingCount() const { return count_; }

  private:
    struct Binding {
        int eventCode;
        EventHandler handler;
        char name[kBindingNameLength + 1];
    };
    Alarm alarms_[kMaxAlarms];
    int alarmCount_ = 0;
    Binding bindings_[kMaxBindings] = {};
    int count_ = 0;
    unsigned serial_ = 0;
    unsigned frameStartSerial_ = 0; // serial_ at the frame's first check
    bool firing_ = false;
    int check(bool again);
};
