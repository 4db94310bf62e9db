// Loading a large generated scene (a grid mesh of over 200 000 triangles with
// 20 morph channels) compared with a plain read of the same file into memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/TextureLibrary.h"
#include "scene/GeomObj.h"
#include "scene/SceneSet.h"
#include "tvf/TvfReader.h"
#include "tvf/TvfWriter.h"

namespace {

// The grid has 321 x 321 = 103 041 vertices.
constexpr int kGrid = 320; // 320 x 320 quads = 204 800 triangles
constexpr int kChannels = 20;
// Each of the 20 channels moves 6000 vertices.
constexpr int kMovedPerChannel = 6000;

struct BigScene {
    std::string dir;
    std::string file = "big.tvf";
    long long bytes = 0;
    BigScene() {
        dir =
            (std::filesystem::temp_directory_path() / ("tovrel-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        const int side = kGrid + 1;
        std::vector<Vec3> vertices;
        vertices.reserve(static_cast<size_t>(side) * side);
        std::vector<std::pair<float, float>> uvs;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // z is 0.01 * ((x * y) % 7), a small relief between 0 and 0.06, so the mesh is not
                // flat.
                vertices.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                      0.01f * static_cast<float>((x * y) % 7));
                // UVs run from 0 to 1 across the grid, e.g. x = 160 gives u = 0.5.
                uvs.emplace_back(static_cast<float>(x) / kGrid, static_cast<float>(y) / kGrid);
            }
        std::vector<TvfTriangle> faces;
        faces.reserve(static_cast<size_t>(kGrid) * kGrid * 2);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                // a is the quad's corner, b the next vertex along x, d the one a row further, c
                // diagonal from a; at x = 0, y = 0 that is a = 0, b = 1, c = 322, d = 321, split
                // into triangles a-b-c and a-c-d.
                const int a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
                faces.push_back({a, b, c});
                faces.push_back({a, c, d});
            }
        TvfWriter w;
        w.object(20, "grid");
        w.mesh(vertices, faces, uvs);
        w.meshMaterial("gridMaterial");
        const int nv = static_cast<int>(vertices.size());
        for (int c = 0; c < kChannels; ++c) {
            std::vector<TvfMorphPoint> points;
            points.reserve(kMovedPerChannel);
            for (int j = 0; j < kMovedPerChannel; ++j) {
                // Within a channel j * 17 stays below nv (5999 * 17 = 101 983), so the 6000 picked
                // vertices are all distinct; c * 4099 shifts each channel's set, wrapping modulo
                // nv.
                const int v = (c * 4099 + j * 17) % nv;
                // Each moved point is lifted by 1 + c along z from its base position.
                points.push_back({v, vecAdd(vertices[static_cast<size_t>(v)], Vec3(0, 0, 1.0f + c)), 0.0f});
            }
            w.morph("channel" + std::to_string(c), nv, points);
            w.morphKeys("grid", c, {{0.0f, 0.0f}, {1.0f, 100.0f}});
        }
        TvfMaterialDesc m;
        m.name = "gridMaterial";
        w.material(m);
        w.save(dir + "/" + file);
        // A copy to measure with other tools (peak memory of tvf-info in a fresh process).
        if (const char* keep = std::getenv("TOVREL_BENCH_SAVE")) w.save(keep);
        // The size of the writer's bytes sizes the plain read's buffer and the bytes-processed and
        // file_MB figures.
        bytes = static_cast<long long>(w.bytes().size());
    }
    ~BigScene() { std::filesystem::remove_all(dir); }
};

// The function-local static builds the file once, on the first benchmark that asks, and both file
// benchmarks share it; its destructor removes the folder at exit.
BigScene& scene() {
    static BigScene s;
    return s;
}

double peakMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The process's peak, and how far the measured loop raised it above the peak
// it had before (generating the file has a peak of its own).
void reportPeak(benchmark::State& state, double before) {
    const double after = peakMegabytes();
    state.counters["peakRSS_MB"] = after;
    // The peak only grows, so the rise stays 0 unless the measured loop went past the peak reached
    // before it.
    state.counters["peakRise_MB"] = after - before;
    state.counters["file_MB"] = static_cast<double>(scene().bytes) / (1024.0 * 1024.0);
}

void BM_PlainRead(benchmark::State& state) {
    BigScene& s = scene();
    const std::string path = s.dir + "/" + s.file;
    const double before = peakMegabytes();
    // The buffer is allocated after the baseline peak is taken, so its size can show in
    // peakRise_MB.
    std::vector<char> buf(static_cast<size_t>(s.bytes));
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // A file that cannot be opened reads as 0 bytes instead of failing the benchmark.
        size_t n = f ? std::fread(buf.data(), 1, buf.size(), f) : 0;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.bytes);
    reportPeak(state, before);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTvf(benchmark::State& state) {
    BigScene& s = scene();
    int triangles = 0, channels = 0;
    const double before = peakMegabytes();
    for (auto _ : state) {
        SceneSet set;
        TextureLibrary library;
        TvfReader reader;
        // A null root ends the loop with an error instead of timing a failed load.
        SceneObject* root = reader.readScene(&set.root, s.dir.c_str(), s.file.c_str(), &library, nullptr);
        if (!root) {
            state.SkipWithError("load failed");
            break;
        }
        set.addObject(root);
        auto* grid = static_cast<GeomObj*>(findObject(root, "grid"));
        // The counters keep the figures of the last iteration; with no grid object they read 0.
        triangles = grid ? grid->display.faceCount() : 0;
        channels = grid ? grid->morphChannelCount() : 0;
        // Clearing the scene and freeing the library each iteration makes every load start from an
        // empty set.
        set.clearScene();
        library.freeAll();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.bytes);
    state.counters["triangles"] = triangles;
    state.counters["morphChannels"] = channels;
    reportPeak(state, before);
}
BENCHMARK(BM_LoadTvf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scenes that cost far more than their size when every block is dear: half a
// million empty mesh blocks (4 MB), and 30,000 groups each the parent of the
// next (1 MB), where each parent must be found by its name.
struct HostileScene {
    std::vector<unsigned char> bytes;
    // chain builds 30 000 groups, each naming the previous one as its parent, the first with an
    // empty parent name; otherwise 500 000 bare geometry headers.
    explicit HostileScene(bool chain) {
        TvfWriter w;
        if (chain) {
            for (int i = 0; i < 30000; ++i)
                w.object(kTypeGroup, "group" + std::to_string(i),
                         i ? "group" + std::to_string(i - 1) : std::string());
        } else {
            for (int i = 0; i < 500000; ++i)
                w.header(kTypeGeom);
        }
        bytes = w.bytes();
    }
};

void loadHostile(benchmark::State& state, bool chain) {
    // Both scenes are built on the first call of either benchmark, even though each benchmark uses
    // only one.
    static HostileScene empties(false), groups(true);
    const HostileScene& h = chain ? groups : empties;
    const double before = peakMegabytes();
    int objects = 0;
    for (auto _ : state) {
        SceneSet set;
        TextureLibrary library;
        TvfReader reader;
        // Reading from memory keeps file access out of the measurement.
        SceneObject* root = reader.readSceneFromMemory(&set.root, "hostile.tvf", h.bytes.data(),
                                                       h.bytes.size(), &library, nullptr);
        if (!root) {
            state.SkipWithError("load failed");
            break;
        }
        // Reset each iteration, so the counter gives the objects reachable from the last load's
        // root.
        objects = 0;
        forEachObject(root, [&](SceneObject*) { ++objects; });
        set.addObject(root);
        set.clearScene();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(h.bytes.size()));
    state.counters["objects"] = objects;
    state.counters["file_MB"] = static_cast<double>(h.bytes.size()) / (1024.0 * 1024.0);
    const double after = peakMegabytes();
    state.counters["peakRSS_MB"] = after;
    state.counters["peakRise_MB"] = after - before;
}

void BM_LoadEmptyMeshBlocks(benchmark::State& state) {
    loadHostile(state, false);
}
// Two iterations are fixed, so the costly load is not repeated until timing settles.
BENCHMARK(BM_LoadEmptyMeshBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LoadChainOfParents(benchmark::State& state) {
    loadHostile(state, true);
}
BENCHMARK(BM_LoadChainOfParents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
