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

void updateSkin(GeomObj* mesh) {
    if (!mesh || !mesh->isSkinned()) return;
    // The skeleton deforms the morphed shape.
    if (mesh->morphChannelCount() > 0) bindSkin(mesh);
    skinVertices(mesh);
    mesh->display.computeNormals();
}

void skinVertices(GeomObj* mesh) {
    if (!mesh || !mesh->isSkinned()) return;
    const bool morphed = mesh->morphChannelCount() > 0;
    const Mesh& source = morphed ? mesh->preSkin : mesh->rest;
    Skin& skin = mesh->skin;
    int n = skin.vertexCount();
    if (source.vertexCount() < n) n = source.vertexCount();
    if (mesh->display.vertexCount() < n) n = mesh->display.vertexCount();
    const int boneCount = skin.boneCount();
    const SkinBone* bones = skin.bones.data();
    const SkinVertex* sv = skin.vertices.data();
    const Vec3* src = source.vertices.data();
    Vec3* dst = mesh->display.vertices.data();
    const float* world = mesh->worldMatrix;
    for (int i = 0; i < n; ++i) {
        const SkinVertex& v = sv[i];
        if (v.weightCount == 0) {
            dst[i] = transformPoint(world, src[i]);
            continue;
        }
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (int k = 0; k < v.weightCount; ++k) {
            const SkinWeight& w = v.weights[k];
            if (!(w.weight > 0.0f) || static_cast<unsigned>(w.bone) >= static_cast<unsigned>(boneCount))
                continue;
            const SceneObject* bone = bones[w.bone].object;
            if (!bone) continue;
            // Column-major 4x4: the bone's world matrix applied to the bind-space point.
            const float* m = bone->worldMatrix;
            const Vec3& p = w.local;
            x += w.weight * (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]);
            y += w.weight * (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]);
            z += w.weight * (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
        }
        dst[i] = Vec3(x, y, z);
    }
}
