#include "input/TimerSource.h"

#include "base/Clock.h"
#include "base/TextHelpers.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

int TimerSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    if (count_ >= kMaxBindings) return -1;
    WordList words;
    if (words.split(eventText) < 2) return 0;
    if (words.isWord(0, "alarm") != 0) return -1;
    Binding& b = bindings_[count_];
    b.eventCode = 0;
    b.handler = EventHandler{script, startIndex};
    copyText(b.name, sizeof b.name, words.word(1));
    ++count_;
    return 0;
}

int TimerSource::raiseAlarm(int type, const char* alarmName) {
    if (!engine) return -1;
    if (!enabled || !alarmName) return 0;
    // Binding names are kept shorter than alarm names; a long alarm name
    // matches the binding made with the same long name.
    char cut[kBindingNameLength + 1];
    copyText(cut, sizeof cut, alarmName);
    for (int i = 0; i < count_; ++i) {
        if (bindings_[i].eventCode == type && compareNoCase(bindings_[i].name, cut) == 0) {
            const EventHandler handler = bindings_[i].handler;
            deliver(handler);
            break;
        }
    }
    return 0;
}

int TimerSource::setAlarm(const char* alarmName, double seconds) {
    if (!alarmName) return -1;
    char cut[kAlarmNameLength + 1];
    copyText(cut, sizeof cut, alarmName);
    int i = 0;
    while (i < alarmCount_ && compareNoCase(alarms_[i].name, cut) != 0)
        ++i;
    if (i == alarmCount_) {
        if (alarmCount_ >= kMaxAlarms) return -1;
        ++alarmCount_;
    }
    Alarm& a = alarms_[i];
    copyText(a.name, sizeof a.name, cut);
    a.dueTime = clockSeconds() + seconds;
    a.active = 1;
    a.serial = ++serial_;
    a.armedByAlarm = firing_ ? 1 : 0;
    return 0;
}

int TimerSource::process() {
    return check(false);
}

int TimerSource::checkAgain() {
    return check(true);
}

void TimerSource::moveAlarms(double seconds) {
    for (int i = 0; i < alarmCount_; ++i)
        if (alarms_[i].active) alarms_[i].dueTime += seconds;
}

int TimerSource::check(bool again) {
    const double now = clockSeconds();
    const unsigned armedBefore = serial_;
    if (!again) frameStartSerial_ = serial_;
    // A handler may set alarms (appending to the table or re-arming spent
    // ones) or clear them all; the count is read again on every step.
    for (int i = 0; i < alarmCount_; ++i) {
        Alarm& a = alarms_[i];
        if (!a.active || a.dueTime > now || a.serial > armedBefore) continue;
        if (again && a.armedByAlarm && a.serial > frameStartSerial_) continue;
        a.active = 0;
        char name[kAlarmNameLength + 1];
        copyText(name, sizeof name, a.name);
        // A block may stop the performance, which clears the alarms; the
        // flag is put back whatever it ran into.
        const bool wasFiring = firing_;
        firing_ = true;
        raiseAlarm(0, name);
        firing_ = wasFiring;
    }
    return 0;
}

int TimerSource::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0 || words.isWord(0, "setAlarm") != 0) return 0;
    if (signatureOnly) {
        copyText(text, kSignatureSize, "ISF");
        return 1;
    }
    if (!arguments) return 1;
    char alarmName[kAlarmNameLength + 1];
    copyText(alarmName, sizeof alarmName, arguments->argText(1, 3));
    setAlarm(alarmName, arguments->argFloat(2, 3));
    arguments->result().setFloat(0.0f);
    return 1;
}
