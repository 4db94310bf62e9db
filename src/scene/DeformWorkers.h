#pragma once
// The helper threads that share the deformation pass of a large mesh with the
// thread that runs it. A pass is cut into parts that write disjoint data and
// each do their vertices' arithmetic in the one-thread order, so the values
// do not depend on how many threads there are.

namespace deform {

constexpr int kMaxThreads = 4;
// A pass is cut into a few parts per thread, so a helper the system stops
// for a while holds up only a small share (the others take the rest).
constexpr int kPartsPerThread = 4;
constexpr int kMaxParts = kMaxThreads * kPartsPerThread;

// How many threads may work on one pass: 1 (the default) keeps every pass
// on the calling thread, 0 takes the machine's processors, at most
// kMaxThreads. Helpers pay only where processors are idle: on a busy machine
// a part waits for its helper to be scheduled.
void setThreadCount(int n);
int threadCount();

// How many parts to cut a pass over `items` vertices or faces into: 1 below
// the size where handing work to other threads pays or on one thread, else
// up to kPartsPerThread per thread.
int partsFor(int items);

// Runs task(context, part) for every part in [0, parts), on the calling
// thread and the helpers, and returns once all have finished. The caller
// takes parts itself, so the pass finishes even while the helpers are slow
// to wake. One pass at a time has the helpers: another thread's pass meanwhile
// runs all its parts itself.
void runParts(int parts, void (*task)(void* context, int part), void* context);

template <typename Task> void runParts(int parts, Task& task) {
    if (parts <= 1) {
        task(0);
        return;
    }
    runParts(
        parts, [](void* context, int part) { (*static_cast<Task*>(context))(part); }, &task);
}

// Part `part` of `parts` of the range [0, n), starting at multiples of `align`.
inline void partRange(int n, int parts, int part, int align, int* begin, int* end) {
    auto at = [&](int p) {
        if (p >= parts) return n;
        const long long cut = static_cast<long long>(n) * p / parts;
        return static_cast<int>(cut - cut % align);
    };
    *begin = at(part);
    *end = at(part + 1);
}

} // namespace deform
