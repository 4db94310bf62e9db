/*
 * Reads a millisecond count from the monotonic steady clock, cut to 32 bits so it wraps, and
 * sleeps the calling thread.
 */
#include "platform/Ticks.h"

#include <chrono>
#include <thread>

namespace platform {
uint32_t tickCount() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}
void sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace platform
