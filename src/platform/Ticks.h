#pragma once
#include <cstdint>

namespace platform {
// Milliseconds since an arbitrary start, wrapping at 2^32 like the desktop's tick counter.
uint32_t tickCount();
// Sleeps the calling thread.
void sleepMs(uint32_t ms);
} // namespace platform
