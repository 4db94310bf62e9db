#pragma once
#include <cstdint>

// The Engine clock: seconds since clockStart() on a millisecond tick counter.
// The difference is taken in unsigned 32-bit arithmetic, so a wrap of the
// counter (after 49.7 days) still gives the true elapsed time.
void clockStart();
double clockSeconds();

// Tests can replace the tick counter to exercise the wrap.
using TickFunction = uint32_t (*)();
void clockSetTickFunction(TickFunction fn); // null restores the system counter

// A clock that only moves when told to: batch rendering advances it by one
// frame at a time, tests by whatever they need. While one is installed,
// clockSeconds() reads it instead of the tick counter.
class ManualClock {
  public:
    double now = 0.0;
    void advance(double seconds) { now += seconds; }
};
void clockSetManual(ManualClock* clock); // null returns to the tick counter
// The manual clock installed, or null.
ManualClock* clockManual();
// Leaves the manual clock and goes on from the time it showed last, so that
// going back to the tick counter makes no jump in time.
void clockLeaveManual();
