// Importing a skinned glTF scene of 100 000 triangles (a 224 x 224 grid bent
// by a chain of four bones, each vertex weighted to two of them, with a
// keyed animation of two seconds). Goal: under one second per import.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "convert/SceneImporter.h"
#include "tvf/TvfWriter.h"

namespace {

constexpr unsigned kGrid = 224; // 224 x 224 quads = 100 352 triangles
constexpr unsigned kBones = 4;

// The array comes from new[]; every array made here is handed to the aiScene, which releases it
// when the scene goes out of scope.
template <typename T> T* copyOf(const std::vector<T>& v) {
    T* out = new T[v.size()];
    std::copy(v.begin(), v.end(), out);
    return out;
}

// Writes the scene with Assimp's own exporter, so the benchmark reads what a
// real glTF file holds.
std::string writeBigSkinnedGltf(const std::string& dir) {
    // The scene lives on the stack, so its destructor frees the whole node, mesh and animation
    // tree when the function returns.
    aiScene scene;
    scene.mRootNode = new aiNode("ROOT");
    aiNode* parent = scene.mRootNode;
    std::vector<aiNode*> bones;
    // Each bone is the only child of the one before it, and bone 0 is the only child of ROOT. b4
    // is the y translation, so bone 1 sits 1 up from bone 0, and bone b ends at height b.
    for (unsigned b = 0; b < kBones; ++b) {
        auto* bone = new aiNode("bone" + std::to_string(b));
        bone->mTransformation.b4 = b == 0 ? 0.0f : 1.0f;
        bone->mParent = parent;
        parent->mNumChildren = 1;
        parent->mChildren = new aiNode* [1] { bone };
        bones.push_back(bone);
        parent = bone;
    }
    // The mesh hangs from the root beside the skeleton.
    auto* meshNode = new aiNode("grid");
    meshNode->mParent = scene.mRootNode;
    // ROOT's single child, bone 0, is kept first; the new two-entry array replaces the old
    // one-entry array.
    aiNode** rootChildren = new aiNode* [2] { scene.mRootNode->mChildren[0], meshNode };
    delete[] scene.mRootNode->mChildren;
    scene.mRootNode->mChildren = rootChildren;
    scene.mRootNode->mNumChildren = 2;
    meshNode->mNumMeshes = 1;
    meshNode->mMeshes = new unsigned[1]{0};

    auto* mesh = new aiMesh();
    mesh->mName = aiString("grid");
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    // A grid of 224 quads has 225 vertices per row, so 225 * 225 = 50 625 vertices in all.
    const unsigned side = kGrid + 1;
    std::vector<aiVector3D> v, n, uv;
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            // x runs from 0 to 1, while y runs from 0 to 4, one unit of height per bone.
            v.emplace_back(static_cast<float>(x) / kGrid, static_cast<float>(y) * kBones / kGrid, 0.0f);
            n.emplace_back(0.0f, 0.0f, 1.0f);
            uv.emplace_back(static_cast<float>(x) / kGrid, static_cast<float>(y) / kGrid, 0.0f);
        }
    mesh->mNumVertices = static_cast<unsigned>(v.size());
    mesh->mVertices = copyOf(v);
    mesh->mNormals = copyOf(n);
    mesh->mTextureCoords[0] = copyOf(uv);
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = kGrid * kGrid * 2;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned f = 0;
    for (unsigned y = 0; y < kGrid; ++y)
        for (unsigned x = 0; x < kGrid; ++x) {
            // a is a quad's lower-left corner, b is to its right, c is above it and d is
            // above-right. The triangles a-b-d and a-d-c share the diagonal a-d and turn the same
            // way.
            const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a, b, d};
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a, d, c};
        }
    // Each row of vertices is weighted to the bone below and the bone above it.
    std::vector<std::vector<aiVertexWeight>> weights(kBones);
    for (unsigned y = 0; y < side; ++y) {
        // Worked example: for row y = 100, h = 1.786, so lo = 1 and t = 0.786, giving weight 0.214
        // to bone 1 and 0.786 to bone 2. For the top row, h = 4, so lo is clamped to 2 and t to 1,
        // and the whole weight goes to bone 3.
        const float h = static_cast<float>(y) * kBones / kGrid;
        unsigned lo = static_cast<unsigned>(h);
        if (lo >= kBones - 1) lo = kBones - 2;
        const float t = std::min(std::max(h - static_cast<float>(lo), 0.0f), 1.0f);
        for (unsigned x = 0; x < side; ++x) {
            weights[lo].emplace_back(y * side + x, 1.0f - t);
            weights[lo + 1].emplace_back(y * side + x, t);
        }
    }
    mesh->mNumBones = kBones;
    mesh->mBones = new aiBone*[kBones];
    for (unsigned b = 0; b < kBones; ++b) {
        auto* bone = new aiBone();
        bone->mName = aiString("bone" + std::to_string(b));
        // This offset undoes bone b's height of b, so a vertex at that height lands at the bone's
        // origin.
        bone->mOffsetMatrix.b4 = -static_cast<float>(b);
        bone->mNumWeights = static_cast<unsigned>(weights[b].size());
        bone->mWeights = copyOf(weights[b]);
        mesh->mBones[b] = bone;
    }
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { mesh };
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial() };

    auto* anim = new aiAnimation();
    anim->mName = aiString("bend");
    // 2000 ticks at 1000 ticks a second make two seconds.
    anim->mTicksPerSecond = 1000.0;
    anim->mDuration = 2000.0;
    anim->mNumChannels = kBones;
    anim->mChannels = new aiNodeAnim*[kBones];
    for (unsigned b = 0; b < kBones; ++b) {
        auto* ch = new aiNodeAnim();
        ch->mNodeName = aiString("bone" + std::to_string(b));
        ch->mNumRotationKeys = 3;
        // The keys are the rest pose at 0, a bend at one second, and the rest pose again at two
        // seconds.
        ch->mRotationKeys = new aiQuatKey[3]{aiQuatKey(0.0, aiQuaternion(0, 0, 0)),
                                             aiQuatKey(1000.0, aiQuaternion(0, 0, 0.4f)),
                                             aiQuatKey(2000.0, aiQuaternion(0, 0, 0))};
        ch->mNumPositionKeys = 1;
        // The single position key repeats the bone's rest offset from its parent: 0 for bone 0 and
        // 1 for the others.
        ch->mPositionKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(0, b == 0 ? 0.0f : 1.0f, 0))};
        anim->mChannels[b] = ch;
    }
    scene.mNumAnimations = 1;
    scene.mAnimations = new aiAnimation* [1] { anim };

    const std::string path = dir + "/big.glb";
    Assimp::Exporter exporter;
    // "glb2" is Assimp's binary glTF 2 exporter. Without this file no import can be timed, so a
    // failure stops the program.
    if (exporter.Export(&scene, "glb2", path) != AI_SUCCESS) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), exporter.GetErrorString());
        std::abort();
    }
    return path;
}

void BM_ImportSkinnedGltf100kTriangles(benchmark::State& state) {
    const std::string dir = (std::filesystem::temp_directory_path() / "tovrel-bench-convert").string();
    std::filesystem::create_directories(dir);
    // Being static, the file is written only on the first call, even though the benchmark function
    // runs more than once.
    static const std::string path = writeBigSkinnedGltf(dir);
    for (auto _ : state) {
        TvfWriter writer;
        ImportReport report;
        // A fresh writer and report are made for each import, so no run inherits another's output;
        // a failure ends the loop.
        if (importSceneFile(path, ImportOptions{}, &writer, &report) != 0) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        // Handing over the written bytes keeps the compiler from dropping the import as unused
        // work.
        benchmark::DoNotOptimize(writer.bytes().data());
    }
    state.counters["triangles"] = static_cast<double>(kGrid * kGrid * 2);
}

} // namespace

BENCHMARK(BM_ImportSkinnedGltf100kTriangles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
