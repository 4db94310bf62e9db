// Per-frame mesh deformation: morph weights from keys, morph blending and skinning.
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

void blendMorphs(GeomObj* mesh) {
    if (!mesh) return;
    const bool skinned = mesh->isSkinned();
    Mesh& out = skinned ? mesh->preSkin : mesh->display;
    const Mesh& rest = mesh->rest;
    // Indices are checked against both tables (as unsigned, so negatives fail too).
    const unsigned limit = static_cast<unsigned>(out.vertexCount() < rest.vertexCount() ? out.vertexCount()
                                                                                        : rest.vertexCount());
    Vec3* dst = out.vertices.data();
    const Vec3* src = rest.vertices.data();
    const int channels = mesh->morphChannelCount();
    for (int c = 0; c < channels; ++c) {
        const MorphChannel* m = mesh->morphs[c];
        const int n = m->movedCount();
        const int* idx = m->vertexIndex.data();
        for (int j = 0; j < n; ++j) {
            const unsigned v = static_cast<unsigned>(idx[j]);
            if (v < limit) dst[v] = src[v];
        }
    }
    for (int c = 0; c < channels; ++c) {
        const MorphChannel* m = mesh->morphs[c];
        const float w = m->weight / 100.0f;
        const int n = m->movedCount();
        const int* idx = m->vertexIndex.data();
        const Vec3* d = m->delta.data();
        for (int j = 0; j < n; ++j) {
            const unsigned v = static_cast<unsigned>(idx[j]);
            if (v >= limit) continue;
            dst[v].x += w * d[j].x;
            dst[v].y += w * d[j].y;
            dst[v].z += w * d[j].z;
        }
    }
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
// space and every weight's bound position is made again from it.
template <int Count, bool Bind>
void skinGroup(SkinPlan& plan, int count, const SkinMatrix& bindMatrix, const Vec3* src, Vec3* dst) {
    if (Count > 0) count = Count;
    const int first = plan.groupStart[count], last = plan.groupStart[count + 1];
    const int* vertexOf = plan.groupVertices.data();
    const int* bones = plan.slotBone.data() + plan.slotStart[count];
    const float* weights = plan.slotWeight.data() + plan.slotStart[count];
    SkinFloat4* locals = plan.slotLocal.data() + plan.slotStart[count];
    const SkinMatrix* world = plan.boneWorld.data();
    const SkinMatrix* inverseBind = plan.boneInverseBind.data();
    for (int j = first; j < last; ++j) {
        const int i = vertexOf[j];
        SkinFloat4 bound = {};
        if (Bind) bound = mulPoint(bindMatrix, src[i].x, src[i].y, src[i].z);
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < count; ++k) {
            if (Bind) locals[k] = mulPoint(inverseBind[bones[k]], bound.v[0], bound.v[1], bound.v[2]);
            const SkinFloat4 p = mulPoint(world[bones[k]], locals[k].v[0], locals[k].v[1], locals[k].v[2]);
            const float w = weights[k];
            for (int r = 0; r < 4; ++r)
                sum[r] += w * p.v[r];
        }
        dst[i] = Vec3(sum[0], sum[1], sum[2]);
        bones += count;
        weights += count;
        locals += count;
    }
}

template <bool Bind> void skinAll(GeomObj* mesh, SkinPlan& plan, const Vec3* src, Vec3* dst) {
    const SkinMatrix bindMatrix = asSkinMatrix(mesh->bindMatrix);
    const float* world = mesh->worldMatrix;
    for (int j = 0; j < plan.unweighted.count(); ++j) {
        const int i = plan.unweighted[j];
        dst[i] = transformPoint(world, src[i]);
    }
    for (int c = 0; c <= plan.maxCount; ++c) {
        switch (c) {
        case 1:
            skinGroup<1, Bind>(plan, c, bindMatrix, src, dst);
            break;
        case 2:
            skinGroup<2, Bind>(plan, c, bindMatrix, src, dst);
            break;
        case 3:
            skinGroup<3, Bind>(plan, c, bindMatrix, src, dst);
            break;
        case 4:
            skinGroup<4, Bind>(plan, c, bindMatrix, src, dst);
            break;
        default:
            skinGroup<0, Bind>(plan, c, bindMatrix, src, dst);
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
    SkinPlan* plan = currentPlan(mesh, n);
    if (!plan) return;
    if (bind)
        skinAll<true>(mesh, *plan, source.vertices.data(), mesh->display.vertices.data());
    else
        skinAll<false>(mesh, *plan, source.vertices.data(), mesh->display.vertices.data());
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
