// One frame of mesh deformation for a large character: morph blending,
// skinning and normals over 50 000 vertices, 40 channels and 60 bones. The
// whole pass shows its goal (vertices a second) beside its figure, and the
// normals of a mesh with a face outside its vertex table run beside as the
// reference: those take the step-by-step computation the four-lane one
// replaced for every other mesh.
#include <benchmark/benchmark.h>

#include <memory>

#include "scene/DeformWorkers.h"
#include "scene/GeomObj.h"
#include "scene/Skin.h"
#include "scene/WorldTransforms.h"

namespace {

constexpr int kCols = 250, kRows = 200; // 50 000 vertices
constexpr int kChannels = 40, kMoved = 2000, kBones = 60;
constexpr double kGoal = 100e6; // vertices a second for the whole pass

struct Character {
    SceneObject root;
    GeomObj* mesh = nullptr;
    SceneObject* bones[kBones] = {};

    explicit Character(bool withMorphs) {
        for (int b = 0; b < kBones; ++b) {
            bones[b] = new SceneObject;
            bones[b]->position = Vec3(static_cast<float>(b % 10), static_cast<float>(b / 10), 0.0f);
            root.addChild(bones[b]);
        }
        mesh = new GeomObj;
        root.addChild(mesh);
        Mesh& m = mesh->display;
        m.vertices.resize(kCols * kRows);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                m.vertices[r * kCols + c] = Vec3(c * 0.04f, r * 0.05f, 0.0f);
        const int faces = 2 * (kCols - 1) * (kRows - 1);
        m.faces.resize(faces);
        m.faceRecords.resize(faces);
        int f = 0;
        for (int r = 0; r + 1 < kRows; ++r) {
            for (int c = 0; c + 1 < kCols; ++c) {
                const int v = r * kCols + c;
                m.faces[f++] = Int3{v, v + 1, v + kCols};
                m.faces[f++] = Int3{v + 1, v + kCols + 1, v + kCols};
            }
        }
        if (withMorphs) {
            for (int ch = 0; ch < kChannels; ++ch) {
                MorphChannel* mc = mesh->addMorphChannel("shape", kCols * kRows, kMoved);
                for (int j = 0; j < kMoved; ++j) {
                    const int v = (ch * 1237 + j * 7) % (kCols * kRows);
                    mc->vertexIndex[j] = v;
                    mc->target[j] = vecAdd(m.vertices[v], Vec3(0.0f, 0.0f, 0.01f * (ch + 1)));
                }
                mc->weight = 10.0f + ch;
            }
        }
        mesh->skin.reset(kBones, kCols * kRows);
        for (int i = 0; i < kCols * kRows; ++i) {
            const int count = 1 + i % 4;
            mesh->skin.setWeightCount(i, count);
            for (int k = 0; k < count; ++k) {
                mesh->skin.vertices[i].weights[k].bone = (i / 97 + k * 13) % kBones;
                mesh->skin.vertices[i].weights[k].weight = 1.0f / count;
            }
        }
        for (int b = 0; b < kBones; ++b)
            mesh->skin.bones[b].object = bones[b];
        m.computeNormals();
        mesh->rest.copyFrom(m);
        mesh->preSkin.copyFrom(m);
        mesh->computeDeltas();
        storeBindPose(&root);
        bindSkin(mesh);
        // Bend the skeleton away from its bind pose.
        for (int b = 0; b < kBones; ++b)
            bones[b]->rotation = Vec3(5.0f * (b % 3), 3.0f, 7.0f * (b % 5));
        updateWorldTransforms(&root);
    }
};

void BM_SkinVerticesOnly(benchmark::State& state) {
    Character ch(false);
    for (auto _ : state) {
        skinVertices(ch.mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_SkinVerticesOnly)->Unit(benchmark::kMillisecond);

// The whole per-frame pass of a morphed, skinned mesh: blend, re-bind, skin,
// normals; on one thread, then on as many as the machine offers.
void BM_MorphSkinNormals(benchmark::State& state) {
    deform::setThreadCount(static_cast<int>(state.range(0)));
    Character ch(true);
    for (auto _ : state) {
        blendMorphs(ch.mesh);
        updateSkin(ch.mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
    state.counters["goal"] = kGoal;
    deform::setThreadCount(1); // the default, for the benchmarks that follow
}
BENCHMARK(BM_MorphSkinNormals)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond);
// With helpers, timed by the clock on the wall: their time is not the calling
// thread's.
BENCHMARK(BM_MorphSkinNormals)->ArgName("threads")->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BlendMorphsOnly(benchmark::State& state) {
    Character ch(true);
    for (auto _ : state) {
        blendMorphs(ch.mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kMoved);
}
BENCHMARK(BM_BlendMorphsOnly)->Unit(benchmark::kMicrosecond);

void BM_NormalsOnly(benchmark::State& state) {
    Character ch(false);
    for (auto _ : state) {
        ch.mesh->display.computeNormals();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_NormalsOnly)->Unit(benchmark::kMillisecond);

void BM_NormalsStepByStepReference(benchmark::State& state) {
    Character ch(false);
    Mesh& m = ch.mesh->display;
    // One more face, naming a vertex past the table.
    const int faces = m.faceCount();
    OwnedArray<Int3> grown;
    grown.resize(faces + 1);
    for (int f = 0; f < faces; ++f)
        grown[f] = m.faces[f];
    grown[faces] = Int3{0, m.vertexCount(), 1};
    m.faces.copyFrom(grown);
    m.faceRecords.resize(faces + 1);
    for (auto _ : state) {
        m.computeNormals();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_NormalsStepByStepReference)->Unit(benchmark::kMillisecond);

void BM_BindOnly(benchmark::State& state) {
    Character ch(true);
    for (auto _ : state) {
        bindSkin(ch.mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_BindOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
