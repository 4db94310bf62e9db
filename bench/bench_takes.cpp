// Take files: merging two long takes and loading one whose events stand in
// reverse order. Both sort once and merge, so they stay well under a second
// at hundreds of thousands of events.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recording/Recorder.h"

namespace {

// A folder of its own under /tmp, removed with the files in it.
struct BenchDir {
    std::string path;
    BenchDir() {
        char pattern[] = "/tmp/tovrel-bench-takes-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "/tmp";
    }
    ~BenchDir() {
        for (const char* name : {"a.txt", "b.txt", "reversed.txt"})
            std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

// events key lines, one every 10 ms from start, in order or reversed.
bool writeTake(const std::string& path, int events, double start, bool reversed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    for (int i = 0; i < events; ++i) {
        const int n = reversed ? events - 1 - i : i;
        std::fprintf(f, "%5d %7.2f  KBD  0 %d %d 0\n", i, start + n * 0.01, 1 + n % 2, 65 + n % 26);
    }
    return std::fclose(f) == 0;
}

void BM_MergeTwoTakes(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    BenchDir dir;
    // The second take falls between the first one's events.
    if (!writeTake(dir.file("a.txt"), events, 0.0, false) ||
        !writeTake(dir.file("b.txt"), events, 0.005, false)) {
        state.SkipWithError("cannot write the takes");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Recorder r;
        r.load(dir.file("a.txt").c_str(), 0);
        state.ResumeTiming();
        r.load(dir.file("b.txt").c_str(), 1);
        if (r.eventCount() != 2 * events) state.SkipWithError("events were lost");
        benchmark::DoNotOptimize(r.eventCount());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_MergeTwoTakes)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadReversedTake(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    BenchDir dir;
    if (!writeTake(dir.file("reversed.txt"), events, 0.0, true)) {
        state.SkipWithError("cannot write the take");
        return;
    }
    for (auto _ : state) {
        Recorder r;
        r.load(dir.file("reversed.txt").c_str(), 0);
        if (r.eventCount() != events) state.SkipWithError("events were lost");
        benchmark::DoNotOptimize(r.eventCount());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_LoadReversedTake)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
