/*
 * Gives the seconds since clockStart, read from a manual clock when one is set and otherwise from
 * a replaceable tick function that falls back to platform ticks.
 */
#include "engine/Clock.h"

#include "platform/Ticks.h"

namespace {
TickFunction gTickFn = nullptr;
uint32_t gBase = 0;
ManualClock* gManual = nullptr;
double gManualBase = 0.0;

uint32_t ticksNow() {
    return gTickFn ? gTickFn() : platform::tickCount();
}
} // namespace

void clockSetTickFunction(TickFunction fn) {
    gTickFn = fn;
}

void clockSetManual(ManualClock* clock) {
    gManual = clock;
    gManualBase = clock ? clock->now : 0.0;
}

void clockStart() {
    gBase = ticksNow();
    if (gManual) gManualBase = gManual->now;
}

double clockSeconds() {
    if (gManual) return gManual->now - gManualBase;
    // Unsigned subtraction keeps the elapsed count right across one wrap of the tick counter.
    uint32_t elapsed = ticksNow() - gBase;
    return elapsed / 1000.0;
}
