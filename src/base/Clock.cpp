/*
 * Keeps the Engine clock as a base tick read back as seconds, or as a manual clock's reading minus
 * its value when it was installed or started. clockLeaveManual moves the tick base back by the
 * manual seconds shown, so time continues without a jump.
 */
#include "base/Clock.h"

#include <chrono>

namespace {
TickFunction gTickFn = nullptr;
uint32_t gBase = 0;
ManualClock* gManual = nullptr;
double gManualBase = 0.0;

uint32_t ticksNow() {
    if (gTickFn) return gTickFn();
    // A millisecond counter that wraps at 32 bits like the desktop's tick count.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}
} // namespace

void clockSetTickFunction(TickFunction fn) {
    gTickFn = fn;
}

void clockSetManual(ManualClock* clock) {
    gManual = clock;
    gManualBase = clock ? clock->now : 0.0;
}

ManualClock* clockManual() {
    return gManual;
}

void clockLeaveManual() {
    if (!gManual) return;
    double seconds = gManual->now - gManualBase;
    gManual = nullptr;
    gManualBase = 0.0;
    // For example, a manual clock showing 2.5 s sets the base 2500 ticks back, and clockSeconds
    // reads 2.5 at once.
    gBase = ticksNow() - static_cast<uint32_t>(seconds * 1000.0 + 0.5);
}

void clockStart() {
    gBase = ticksNow();
    if (gManual) gManualBase = gManual->now;
}

double clockSeconds() {
    if (gManual) return gManual->now - gManualBase;
    uint32_t elapsed = ticksNow() - gBase;
    return elapsed / 1000.0;
}
