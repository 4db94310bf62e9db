#include "scene/Skin.h"

#include <cstdlib>

#include "scene/GeomObj.h"

void Skin::clear() {
    for (int i = 0; i < vertices.count(); ++i)
        std::free(vertices[i].weights);
    vertices.resize(0);
    bones.resize(0);
}

int Skin::reset(int boneCount, int vertexCount) {
    clear();
    if (bones.resize(boneCount) != 0 || vertices.resize(vertexCount) != 0) {
        clear();
        return -1;
    }
    return 0;
}

int Skin::setWeightCount(int vertex, int count) {
    if (vertex < 0 || vertex >= vertices.count()) return -1;
    SkinVertex& v = vertices[vertex];
    std::free(v.weights);
    v.weights = nullptr;
    v.weightCount = 0;
    if (count <= 0) return count == 0 ? 0 : -1;
    v.weights = static_cast<SkinWeight*>(std::calloc(static_cast<size_t>(count), sizeof(SkinWeight)));
    if (!v.weights) return -1;
    v.weightCount = count;
    return 0;
}

int Skin::dropInvalid(int meshVertexCount) {
    int dropped = 0;
    if (meshVertexCount < 0) meshVertexCount = 0;
    if (vertices.count() > meshVertexCount) {
        for (int i = meshVertexCount; i < vertices.count(); ++i) {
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
    const Mesh& source = mesh->morphChannelCount() > 0 ? mesh->preSkin : mesh->rest;
    Skin& skin = mesh->skin;
    const int n = skin.vertexCount() < source.vertexCount() ? skin.vertexCount() : source.vertexCount();
    for (int i = 0; i < n; ++i) {
        const Vec3 v = transformPoint(mesh->bindMatrix, source.vertices[i]);
        SkinVertex& sv = skin.vertices[i];
        for (int k = 0; k < sv.weightCount; ++k) {
            SkinWeight& w = sv.weights[k];
            if (w.weight < 0.0f || w.bone < 0 || w.bone >= skin.boneCount()) continue;
            const SceneObject* bone = skin.bones[w.bone].object;
            if (!bone) continue;
            w.local = transformPoint(bone->inverseBindMatrix, v);
        }
    }
}
