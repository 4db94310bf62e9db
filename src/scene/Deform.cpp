// Per-frame mesh deformation: morph weights from keys, morph blending and skinning.
#include <algorithm>
#include <new>
#include <vector>

#include "scene/DeformSimd.h"
#include "scene/DeformWorkers.h"
#include "scene/GeomObj.h"
#include "scene/Skin.h"

void evaluateMorphKeys(GeomObj* mesh, double time) {
    if (!mesh) return;
    for (int c = 0; c < mesh->morphChannelCount(); ++c) {
        MorphChannel* m = mesh->morphChannel(c);
        if (!m || !m->weightKeys.hasKeys()) continue;
        float w;
        if (m->weightKeys.evaluate(time, &w) == 0) m->weight = w;
    }
}

namespace {

// Per vertex, the number of the blend that last wrote it, so each blend
// starts a vertex from the rest shape the first time a channel reaches it
// and adds to it afterwards. One table per thread that starts blends (its
// helpers share it, each part writing its own vertices), grown to the
// largest mesh seen; every blend takes a new number.
struct BlendStamps {
    std::vector<unsigned> stamp;
    unsigned current = 0;
    // The number of a new blend over n vertices; 0 when memory runs out.
    unsigned begin(size_t n) {
        try {
            if (stamp.size() < n) stamp.resize(n, 0u);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (++current == 0) { // wrapped: no old number may match a new one
            std::fill(stamp.begin(), stamp.end(), 0u);
            current = 1;
        }
        return current;
    }
};

// The channels' weighted deltas added for the vertices in [lo, hi), channel
// by channel in order: a vertex's first channel starts it from the rest shape
// (rest plus the weighted delta, the same sum as adding to a copy of rest),
// later channels add to it. A channel of weight 0 adds nothing: it only puts
// its vertices back to rest.
void blendRange(const GeomObj* mesh, unsigned lo, unsigned hi, unsigned blend, unsigned* stamp, Vec3* dst,
                const Vec3* src) {
    const int channels = mesh->morphChannelCount();
    for (int c = 0; c < channels; ++c) {
        const MorphChannel* m = mesh->morphs[c];
        const float w = m->weight / 100.0f;
        const int n = m->movedCount();
        const int* idx = m->vertexIndex.data();
        const Vec3* d = m->delta.data();
        if (w == 0.0f) {
            for (int j = 0; j < n; ++j) {
                const unsigned v = static_cast<unsigned>(idx[j]);
                if (v < lo || v >= hi || stamp[v] == blend) continue;
                stamp[v] = blend;
                dst[v] = src[v];
            }
            continue;
        }
#if TOVREL_DEFORM_SIMD
        // Wide reads take 16 bytes (lane 3 unused): not for a table's last
        // entry, nor the last vertex of the range (the next may be another
        // part's), which the scalar step takes.
        const __m128 wide = _mm_set1_ps(w);
        const unsigned lastWide = hi - 1;
        const int wideEnd = n - 1;
#endif
        for (int j = 0; j < n; ++j) {
            const unsigned v = static_cast<unsigned>(idx[j]);
            if (v < lo || v >= hi) continue;
            // A pointer picked without a branch: which one it is follows no pattern.
            const Vec3* from = stamp[v] == blend ? dst : src;
            stamp[v] = blend;
#if TOVREL_DEFORM_SIMD
            if (v < lastWide && j < wideEnd) {
                deform::store3(dst[v],
                               _mm_add_ps(_mm_loadu_ps(&from[v].x), _mm_mul_ps(wide, _mm_loadu_ps(&d[j].x))));
                continue;
            }
#endif
            const Vec3 base = from[v];
            dst[v] = Vec3(base.x + w * d[j].x, base.y + w * d[j].y, base.z + w * d[j].z);
        }
    }
}

} // namespace

void blendMorphs(GeomObj* mesh) {
    if (!mesh) return;
    const bool skinned = mesh->isSkinned();
    Mesh& out = skinned ? mesh->preSkin : mesh->display;
    const Mesh& rest = mesh->rest;
    // Indices are checked against both tables (as unsigned, so negatives fail too).
    const int limit = out.vertexCount() < rest.vertexCount() ? out.vertexCount() : rest.vertexCount();
    static thread_local BlendStamps stamps;
    const unsigned blend = stamps.begin(static_cast<size_t>(limit));
    if (blend == 0) return;
    unsigned* stamp = stamps.stamp.data();
    Vec3* dst = out.vertices.data();
    const Vec3* src = rest.vertices.data();
    int moved = 0;
    for (int c = 0; c < mesh->morphChannelCount(); ++c)
        moved += mesh->morphs[c]->movedCount();
    // Parts take ranges of vertices, each reading every channel.
    const int parts = deform::partsFor(moved < limit ? moved : limit);
    auto part = [&](int p) {
        int lo, hi;
        deform::partRange(limit, parts, p, 1, &lo, &hi);
        blendRange(mesh, static_cast<unsigned>(lo), static_cast<unsigned>(hi), blend, stamp, dst, src);
    };
    deform::runParts(parts, part);
    if (!skinned) mesh->display.computeNormals();
}

namespace {

SkinMatrix asSkinMatrix(const float m[16]) {
    SkinMatrix out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.column[c].v[r] = m[4 * c + r];
    return out;
}

// m times the point (x, y, z, 1), all four rows at once. Each row adds its
// terms in the order of transformPoint, so the values are the same.
inline SkinFloat4 mulPoint(const SkinMatrix& m, float x, float y, float z) {
    SkinFloat4 out;
    for (int r = 0; r < 4; ++r)
        out.v[r] = m.column[0].v[r] * x + m.column[1].v[r] * y + m.column[2].v[r] * z + m.column[3].v[r];
    return out;
}

// The skin's plan, made again when the vertex table or the meshes changed
// since it was laid out. Null when it cannot be had.
SkinPlan* currentPlan(GeomObj* mesh, int vertexLimit) {
    Skin& skin = mesh->skin;
    SkinPlan& plan = skin.plan;
    if (plan.revision != skin.revision() || plan.vertexLimit != vertexLimit) {
        if (buildSkinPlan(skin, vertexLimit) != 0) return nullptr;
    }
    const int boneCount = skin.boneCount();
    const SkinMatrix zero = {};
    for (int b = 0; b < boneCount; ++b) {
        const SceneObject* bone = skin.bones[b].object;
        plan.boneWorld[b] = bone ? asSkinMatrix(bone->worldMatrix) : zero;
        plan.boneInverseBind[b] = bone ? asSkinMatrix(bone->inverseBindMatrix) : zero;
    }
    return &plan;
}

// One group of vertices with `count` weights each (Count > 0 fixes it at
// compile time). With `bind`, each vertex is first carried into the bind
// space and every weight's bound position is made again from it; those are
// used at once and not kept, so the plan's bound positions stay the last
// bindSkin's.
template <int Count, bool Bind>
void skinGroup(const SkinPlan& plan, int count, int part, int parts, const SkinMatrix& bindMatrix,
               const Vec3* src, Vec3* dst) {
    if (Count > 0) count = Count;
    // Part `part` of the group's vertices, and where their weights start.
    int first, last;
    const int start = plan.groupStart[count];
    deform::partRange(plan.groupStart[count + 1] - start, parts, part, 1, &first, &last);
    const int slot = plan.slotStart[count] + first * count;
    first += start;
    last += start;
    const int* vertexOf = plan.groupVertices.data();
    const int* bones = plan.slotBone.data() + slot;
    const float* weights = plan.slotWeight.data() + slot;
    const SkinFloat4* locals = plan.slotLocal.data() + slot;
    const SkinMatrix* world = plan.boneWorld.data();
    const SkinMatrix* inverseBind = plan.boneInverseBind.data();
#if TOVREL_DEFORM_SIMD
    const float* bindColumns = bindMatrix.column[0].v;
    for (int j = first; j < last; ++j) {
        const int i = vertexOf[j];
        __m128 bx = _mm_setzero_ps(), by = bx, bz = bx;
        if (Bind) {
            const __m128 bound = deform::mulPoint(bindColumns, deform::load3(src[i]));
            bx = deform::broadcast<0>(bound);
            by = deform::broadcast<1>(bound);
            bz = deform::broadcast<2>(bound);
        }
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < count; ++k) {
            const __m128 local = Bind ? deform::mulPoint(inverseBind[bones[k]].column[0].v, bx, by, bz)
                                      : _mm_load_ps(locals[k].v);
            const __m128 p = deform::mulPoint(world[bones[k]].column[0].v, local);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), p));
        }
        deform::store3(dst[i], sum);
        bones += count;
        weights += count;
        locals += count;
    }
#else
    for (int j = first; j < last; ++j) {
        const int i = vertexOf[j];
        SkinFloat4 bound = {};
        if (Bind) bound = mulPoint(bindMatrix, src[i].x, src[i].y, src[i].z);
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < count; ++k) {
            const SkinFloat4 local =
                Bind ? mulPoint(inverseBind[bones[k]], bound.v[0], bound.v[1], bound.v[2]) : locals[k];
            const SkinFloat4 p = mulPoint(world[bones[k]], local.v[0], local.v[1], local.v[2]);
            const float w = weights[k];
            for (int r = 0; r < 4; ++r)
                sum[r] += w * p.v[r];
        }
        dst[i] = Vec3(sum[0], sum[1], sum[2]);
        bones += count;
        weights += count;
        locals += count;
    }
#endif
}

// Part `part` of `parts` of every group: each vertex is written by one part.
template <bool Bind>
void skinPart(const GeomObj* mesh, const SkinPlan& plan, int part, int parts, const Vec3* src, Vec3* dst) {
    const SkinMatrix bindMatrix = asSkinMatrix(mesh->bindMatrix);
    const float* world = mesh->worldMatrix;
    int first, last;
    deform::partRange(plan.unweighted.count(), parts, part, 1, &first, &last);
    for (int j = first; j < last; ++j) {
        const int i = plan.unweighted[j];
        dst[i] = transformPoint(world, src[i]);
    }
    for (int c = 0; c <= plan.maxCount; ++c) {
        switch (c) {
        case 1:
            skinGroup<1, Bind>(plan, c, part, parts, bindMatrix, src, dst);
            break;
        case 2:
            skinGroup<2, Bind>(plan, c, part, parts, bindMatrix, src, dst);
            break;
        case 3:
            skinGroup<3, Bind>(plan, c, part, parts, bindMatrix, src, dst);
            break;
        case 4:
            skinGroup<4, Bind>(plan, c, part, parts, bindMatrix, src, dst);
            break;
        default:
            skinGroup<0, Bind>(plan, c, part, parts, bindMatrix, src, dst);
            break;
        }
    }
}

// Display vertices of a skinned mesh, re-binding on the way when asked.
void skin(GeomObj* mesh, bool bind) {
    const bool morphed = mesh->morphChannelCount() > 0;
    const Mesh& source = morphed ? mesh->preSkin : mesh->rest;
    int n = mesh->skin.vertexCount();
    if (source.vertexCount() < n) n = source.vertexCount();
    if (mesh->display.vertexCount() < n) n = mesh->display.vertexCount();
    const SkinPlan* plan = currentPlan(mesh, n);
    if (!plan) return;
    const Vec3* src = source.vertices.data();
    Vec3* dst = mesh->display.vertices.data();
    const int parts = deform::partsFor(n);
    auto part = [&](int p) {
        if (bind)
            skinPart<true>(mesh, *plan, p, parts, src, dst);
        else
            skinPart<false>(mesh, *plan, p, parts, src, dst);
    };
    deform::runParts(parts, part);
}

} // namespace

void updateSkin(GeomObj* mesh) {
    if (!mesh || !mesh->isSkinned()) return;
    // The skeleton deforms the morphed shape: binding and skinning go
    // together, vertex by vertex.
    skin(mesh, mesh->morphChannelCount() > 0);
    mesh->display.computeNormals();
}

void skinVertices(GeomObj* mesh) {
    if (!mesh || !mesh->isSkinned()) return;
    skin(mesh, false);
}
