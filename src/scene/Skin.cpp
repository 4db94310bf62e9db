/*
 * Holds a mesh's per-vertex bone weights in separately allocated lists and turns them into a
 * grouped plan for the per-frame skinning pass. Every change to the tables bumps the revision
 * counter. buildSkinPlan stamps the plan with the revision it was built from, so a stale plan can
 * be recognised. bindSkin fills each weight's bind-space position from the bind matrices and then
 * rebuilds the plan, because the plan copies those positions. dropInvalid trims entries that reach
 * past the mesh's vertex table or the bone table.
 */
#include "scene/Skin.h"

#include <cstdlib>

#include "scene/GeomObj.h"

// Each vertex's weight list is its own heap block, so it is freed before the table shrinks.
void Skin::clear() {
    for (int i = 0; i < vertices.count(); ++i)
        std::free(vertices[i].weights);
    vertices.resize(0);
    bones.resize(0);
    ++revision_;
}

int Skin::reset(int boneCount, int vertexCount) {
    clear();
    ++revision_;
    // If either resize fails, clear() empties both tables, so the skin is never left half-sized.
    if (bones.resize(boneCount) != 0 || vertices.resize(vertexCount) != 0) {
        clear();
        return -1;
    }
    return 0;
}

int Skin::setWeightCount(int vertex, int count) {
    if (vertex < 0 || vertex >= vertices.count()) return -1;
    ++revision_;
    SkinVertex& v = vertices[vertex];
    std::free(v.weights);
    v.weights = nullptr;
    v.weightCount = 0;
    // The old list is freed first, so a zero or negative count leaves the vertex with no weights:
    // zero returns 0, negative returns -1.
    if (count <= 0) return count == 0 ? 0 : -1;
    v.weights = static_cast<SkinWeight*>(std::calloc(static_cast<size_t>(count), sizeof(SkinWeight)));
    if (!v.weights) return -1;
    v.weightCount = count;
    return 0;
}

int Skin::dropInvalid(int meshVertexCount) {
    int dropped = 0;
    ++revision_;
    // A negative mesh size counts as 0, which drops every vertex entry.
    if (meshVertexCount < 0) meshVertexCount = 0;
    if (vertices.count() > meshVertexCount) {
        for (int i = meshVertexCount; i < vertices.count(); ++i) {
            // Weights of the vertices cut off here also count toward the returned total.
            dropped += vertices[i].weightCount;
            std::free(vertices[i].weights);
            vertices[i].weights = nullptr;
            vertices[i].weightCount = 0;
        }
        vertices.truncate(meshVertexCount);
    }
    const int nb = bones.count();
    for (int i = 0; i < vertices.count(); ++i) {
        SkinVertex& v = vertices[i];
        int kept = 0;
        // Compacts in place and keeps order. With 5 bones, weights naming bones 2, 9, 1 keep bone
        // 2 then bone 1, set weightCount to 2 and count one as dropped.
        for (int k = 0; k < v.weightCount; ++k) {
            if (v.weights[k].bone < 0 || v.weights[k].bone >= nb) {
                ++dropped;
                continue;
            }
            v.weights[kept++] = v.weights[k];
        }
        v.weightCount = kept;
    }
    return dropped;
}

void bindSkin(GeomObj* mesh) {
    if (!mesh || !mesh->isSkinned()) return;
    // Morphed meshes bind from the pre-skin copy; the others bind from the rest copy.
    const Mesh& source = mesh->morphChannelCount() > 0 ? mesh->preSkin : mesh->rest;
    Skin& skin = mesh->skin;
    // Only vertices present in both the skin and the source mesh are bound.
    const int n = skin.vertexCount() < source.vertexCount() ? skin.vertexCount() : source.vertexCount();
    for (int i = 0; i < n; ++i) {
        const Vec3 v = transformPoint(mesh->bindMatrix, source.vertices[i]);
        SkinVertex& sv = skin.vertices[i];
        for (int k = 0; k < sv.weightCount; ++k) {
            SkinWeight& w = sv.weights[k];
            // Negative weights and out-of-range bones keep their previous local position; zero
            // weights are still bound, though the plan later leaves them out.
            if (w.weight < 0.0f || w.bone < 0 || w.bone >= skin.boneCount()) continue;
            const SceneObject* bone = skin.bones[w.bone].object;
            if (!bone) continue;
            w.local = transformPoint(bone->inverseBindMatrix, v);
        }
    }
    // The plan is limited to the vertices that the display copy also has.
    int limit = n < mesh->display.vertexCount() ? n : mesh->display.vertexCount();
    buildSkinPlan(skin, limit);
}

namespace {
// A weight enters the plan only when it is positive and names a bone inside the table.
bool usable(const SkinWeight& w, int boneCount) {
    return w.weight > 0.0f && w.bone >= 0 && w.bone < boneCount;
}
} // namespace

int buildSkinPlan(Skin& skin, int vertexLimit) {
    SkinPlan& plan = skin.plan;
    // Set to -1 first so that a plan left half-built by a failed allocation is never taken for
    // current.
    plan.revision = -1;
    if (vertexLimit > skin.vertexCount()) vertexLimit = skin.vertexCount();
    if (vertexLimit < 0) vertexLimit = 0;
    const int boneCount = skin.boneCount();
    int maxCount = 0, unweighted = 0, weighted = 0, slots = 0;
    for (int i = 0; i < vertexLimit; ++i) {
        const SkinVertex& sv = skin.vertices[i];
        // A vertex with an empty list goes to unweighted. A vertex whose weights are all unusable
        // lands in group 0 instead.
        if (sv.weightCount == 0) {
            ++unweighted;
            continue;
        }
        int c = 0;
        for (int k = 0; k < sv.weightCount; ++k)
            c += usable(sv.weights[k], boneCount) ? 1 : 0;
        if (c > maxCount) maxCount = c;
        ++weighted;
        slots += c;
    }
    // Groups run from 0 to maxCount, so groupStart and slotStart each need maxCount + 2 entries.
    const int groups = maxCount + 1;
    if (plan.unweighted.resize(unweighted) != 0 || plan.groupVertices.resize(weighted) != 0 ||
        plan.groupStart.resize(groups + 1) != 0 || plan.slotStart.resize(groups + 1) != 0 ||
        plan.slotBone.resize(slots) != 0 || plan.slotWeight.resize(slots) != 0 ||
        plan.slotLocal.resize(slots) != 0 || plan.boneWorld.resize(boneCount) != 0 ||
        plan.boneInverseBind.resize(boneCount) != 0)
        return -1;
    // Counting sort of the vertices by their number of usable weights.
    for (int c = 0; c <= groups; ++c)
        plan.groupStart[c] = 0;
    for (int i = 0; i < vertexLimit; ++i) {
        const SkinVertex& sv = skin.vertices[i];
        if (sv.weightCount == 0) continue;
        int c = 0;
        for (int k = 0; k < sv.weightCount; ++k)
            c += usable(sv.weights[k], boneCount) ? 1 : 0;
        // Counts are stored at index c+1 so that the prefix sum below turns them into start
        // offsets.
        ++plan.groupStart[c + 1];
    }
    plan.slotStart[0] = 0;
    for (int c = 0; c < groups; ++c) {
        // slotStart must read groupStart[c+1] before it becomes a running total. Worked example:
        // group sizes 1, 0, 3 give groupStart 0,1,1,4 and slotStart 0,0,0,6, with each group-2
        // vertex taking 2 slots.
        plan.slotStart[c + 1] = plan.slotStart[c] + plan.groupStart[c + 1] * c;
        plan.groupStart[c + 1] += plan.groupStart[c];
    }
    // One pass over the vertices, each group filled from its own cursor.
    OwnedArray<int> vertexAt, slotAt;
    if (vertexAt.resize(groups) != 0 || slotAt.resize(groups) != 0) return -1;
    for (int c = 0; c < groups; ++c) {
        vertexAt[c] = plan.groupStart[c];
        slotAt[c] = plan.slotStart[c];
    }
    int nextUnweighted = 0;
    // Scanning vertices in index order keeps each group ascending by index and keeps each vertex's
    // slots side by side.
    for (int i = 0; i < vertexLimit; ++i) {
        const SkinVertex& sv = skin.vertices[i];
        if (sv.weightCount == 0) {
            plan.unweighted[nextUnweighted++] = i;
            continue;
        }
        int c = 0;
        for (int k = 0; k < sv.weightCount; ++k)
            c += usable(sv.weights[k], boneCount) ? 1 : 0;
        plan.groupVertices[vertexAt[c]++] = i;
        for (int k = 0; k < sv.weightCount; ++k) {
            const SkinWeight& w = sv.weights[k];
            if (!usable(w, boneCount)) continue;
            const int at = slotAt[c]++;
            plan.slotBone[at] = w.bone;
            plan.slotWeight[at] = w.weight;
            plan.slotLocal[at] = SkinFloat4{{w.local.x, w.local.y, w.local.z, 0.0f}};
        }
    }
    plan.maxCount = maxCount;
    plan.vertexLimit = vertexLimit;
    // The plan is stamped only after every table has been filled.
    plan.revision = skin.revision();
    return 0;
}
