// The per-frame world-transform pass over a scene tree.
#include <benchmark/benchmark.h>

#include "scene/SceneSet.h"
#include "scene/WorldTransforms.h"

namespace {

// A tree of `count` nodes, each with up to four children, all transformed.
void buildTree(SceneSet& set, int count) {
    std::vector<SceneObject*> nodes{&set.root};
    for (int i = 0; i < count; ++i) {
        auto* o = new SceneObject;
        o->position = Vec3(1.0f, 0.5f * (i % 3), 0.0f);
        o->rotation = Vec3(5.0f, 10.0f * (i % 7), 15.0f);
        o->offsetScale = Vec3(1.0f, 2.0f, 1.0f);
        nodes[static_cast<size_t>(i / 4)]->addChild(o);
        nodes.push_back(o);
    }
}

void BM_UpdateWorldTransforms(benchmark::State& state) {
    SceneSet set;
    buildTree(set, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        updateWorldTransforms(&set.root);
        updateInverseOrientation(&set.root);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateWorldTransforms)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
