#include "scene/DeformWorkers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deform {
namespace {

// The steps of one mesh's pass follow each other within microseconds, so a
// thread waiting for the next step (or for the helpers to finish theirs)
// looks for it this long before it sleeps.
constexpr std::chrono::microseconds kSpin(100);

inline void relax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until `ready` or kSpin has passed; whether it became ready.
template <typename Ready> bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int n = 0;; ++n) {
        if (ready()) return true;
        if (n % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
        relax();
    }
}

// Below this many vertices or faces a part, waking a helper costs more than
// it saves.
constexpr int kMinItemsPerPart = 4096;

std::atomic<int> requestedThreads{1};

// Helper threads, started when a pass first needs them and kept for the
// program's life. A pass is published with a new generation number; its
// parts are claimed from a counter that carries that number, so a helper
// that wakes late cannot claim a part of a pass it did not see published.
class Pool {
  public:
    static Pool& instance() {
        static Pool pool;
        return pool;
    }
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : helpers_)
            t.join();
    }

    void run(int parts, void (*task)(void*, int), void* context, int helpers) {
        // One pass at a time: a pass started on another thread meanwhile runs
        // its parts itself.
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {
            for (int p = 0; p < parts; ++p)
                task(context, p);
            return;
        }
        startHelpers(helpers);
        uint32_t generation;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation = ++generation_;
            published_.store(generation, std::memory_order_release);
            task_ = task;
            context_ = context;
            parts_ = parts;
            finished_.store(0, std::memory_order_relaxed);
            claim_.store(static_cast<uint64_t>(generation) << 32, std::memory_order_release);
        }
        wake_.notify_all();
        work(generation, parts, task, context);
        if (spinUntil([&] { return finished_.load(std::memory_order_acquire) == parts; })) return;
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == parts; });
    }

  private:
    void startHelpers(int helpers) {
        while (static_cast<int>(helpers_.size()) < helpers) {
            try {
                helpers_.emplace_back([this] { helperLoop(); });
            } catch (...) {
                return; // no thread to be had: the caller does the parts itself
            }
        }
    }

    // Claims and runs parts of pass `generation` until none are left.
    void work(uint32_t generation, int parts, void (*task)(void*, int), void* context) {
        for (;;) {
            uint64_t cur = claim_.load(std::memory_order_acquire);
            int part;
            for (;;) {
                if (static_cast<uint32_t>(cur >> 32) != generation) return;
                part = static_cast<int>(cur & 0xffffffffu);
                if (part >= parts) return;
                if (claim_.compare_exchange_weak(cur, cur + 1, std::memory_order_acq_rel)) break;
            }
            task(context, part);
            if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    void helperLoop() {
        uint32_t seen = 0;
        for (;;) {
            void (*task)(void*, int);
            void* context;
            int parts;
            spinUntil([&] { return published_.load(std::memory_order_acquire) != seen; });
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                task = task_;
                context = context_;
                parts = parts_;
            }
            work(seen, parts, task, context);
        }
    }

    std::mutex busy_, mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> helpers_;
    uint32_t generation_ = 0;
    void (*task_)(void*, int) = nullptr;
    void* context_ = nullptr;
    int parts_ = 0;
    bool stopping_ = false;
    std::atomic<uint32_t> published_{0}; // generation_, for looking without the lock
    std::atomic<uint64_t> claim_{0};
    std::atomic<int> finished_{0};
};

} // namespace

void setThreadCount(int n) {
    requestedThreads.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

int threadCount() {
    int n = requestedThreads.load(std::memory_order_relaxed);
    if (n == 0) {
        n = static_cast<int>(std::thread::hardware_concurrency());
        if (n < 1) n = 1;
    }
    return n > kMaxThreads ? kMaxThreads : n;
}

int partsFor(int items) {
    const int threads = threadCount();
    if (threads <= 1) return 1;
    const int parts = items / kMinItemsPerPart;
    if (parts < 2) return 1;
    return parts < threads * kPartsPerThread ? parts : threads * kPartsPerThread;
}

void runParts(int parts, void (*task)(void*, int), void* context) {
    if (parts <= 1) {
        task(context, 0);
        return;
    }
    Pool::instance().run(parts, task, context, threadCount() - 1);
}

} // namespace deform
