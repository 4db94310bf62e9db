// Frame time of the scene view on the machine's GL (llvmpipe here) at
// 1024 x 768, for meshes of growing size, and for the demo scene; the
// triangle-by-triangle drawing runs beside as the reference.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "tvf/DemoScene.h"
#include "tvf/TvfWriter.h"

#include "BenchGlView.h"

namespace {
// A sphere of about `triangles` triangles with an untextured material.
std::string writeSphere(int triangles) {
    // Worked example: 2000 asked gives 31 rings of 32 segments, that is 1984 triangles; 100000
    // asked gives 223 rings of 224 segments, that is 99 904 triangles.
    int rings = static_cast<int>(std::sqrt(triangles / 2.0));
    int segs = triangles / (2 * rings);
    std::vector<Vec3> v;
    std::vector<TvfTriangle> f;
    // Each ring has segs + 1 vertices, so the seam vertex is repeated and the quads below can
    // index across it without wrapping.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segs; ++s) {
            // Latitude runs from about -pi/2 to pi/2, from pole to pole, on a radius of 50.
            float lat = (static_cast<float>(r) / rings - 0.5f) * 3.14159f,
                  lon = static_cast<float>(s) / segs * 6.28318f;
            v.push_back(Vec3(50 * std::cos(lat) * std::cos(lon), 50 * std::cos(lat) * std::sin(lon),
                             50 * std::sin(lat)));
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            // d and e are the vertices above a and b, one ring higher.
            int a = r * (segs + 1) + s, b = a + 1, d = a + segs + 1, e = d + 1;
            f.push_back({a, b, e});
            f.push_back({a, e, d});
        }
    TvfWriter w;
    w.object(kTypeGeom, "ball");
    w.mesh(v, f);
    w.meshMaterial("paint");
    TvfMaterialDesc m;
    m.name = "paint";
    m.diffuse = Vec3(0.8f, 0.3f, 0.2f);
    w.material(m);
    // The triangle count is part of the name, so each size gets its own file.
    std::string path = "/tmp/tovrel-bench-sphere-" + std::to_string(triangles) + ".tvf";
    w.save(path);
    return path;
}

void runFrames(benchmark::State& state, const std::string& file, int immediate = 0) {
    platform::WindowHandle v = benchGlView(1024, 768);
    if (!v) {
        state.SkipWithError("no GL");
        return;
    }
    Engine e;
    e.renderer = &e.rendererObject;
    e.renderer->attach(v);
    e.renderer->resize(1024, 768);
    // Nonzero selects triangle-by-triangle drawing, which the reference benchmark uses.
    e.renderer->setImmediateMode(immediate);
    e.textureLibrary.init(&e);
    e.uiLayer.init(&e);
    e.uiLayer.textureLibrary = &e.textureLibrary;
    if (e.loadTvf(file.c_str()) != 0) {
        state.SkipWithError("scene did not load");
        return;
    }
    e.uiLayer.setLayoutRect(&e.uiLayer.root, 0, 0, 1024, 768);
    // The scene view fills the whole 1024 x 768 layout, so every frame draws the scene over the
    // full view.
    e.uiLayer.addWindow("mainMenu", new UiSceneView(), &e.uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    for (auto _ : state) {
        e.process();
        e.render();
        // glFinish waits until GL has finished drawing, so the frame time counts the work itself
        // and not only the queued commands.
        glFinish();
    }
    state.counters["triangles"] = e.renderer->trianglesDrawn;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    e.uiLayer.closeAll();
    e.sceneSet->clearScene();
    e.textureLibrary.shutDown();
}

void BM_FrameSphere(benchmark::State& state) {
    runFrames(state, writeSphere(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FrameSphere)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameSphereImmediate(benchmark::State& state) {
    runFrames(state, writeSphere(static_cast<int>(state.range(0))), 1);
}
BENCHMARK(BM_FrameSphereImmediate)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameDemo(benchmark::State& state) {
    // Writes puppet.tvf into /tmp, and runFrames then loads it from there.
    writeDemoScene("/tmp");
    runFrames(state, "/tmp/puppet.tvf");
}
BENCHMARK(BM_FrameDemo)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
