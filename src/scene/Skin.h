#pragma once
// The skin of a mesh: its bones (by name, resolved to scene objects after
// loading) and, per mesh vertex, the bones that move it with their weights.
#include "base/Vec3.h"
#include "scene/OwnedArray.h"
#include "scene/SceneObject.h"

struct SkinBone {
    char name[kNameSize];
    SceneObject* object;
};

struct SkinWeight {
    int bone;
    float weight;
    Vec3 local; // the vertex in the bone's bind space, filled at bind time
};

struct SkinVertex {
    int weightCount;
    SkinWeight* weights;
};

class GeomObj;

class Skin {
  public:
    Skin() = default;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    ~Skin() { clear(); }

    OwnedArray<SkinBone> bones;
    OwnedArray<SkinVertex> vertices;

    int boneCount() const { return bones.count(); }
    int vertexCount() const { return vertices.count(); }
    bool isSkinned() const { return bones.count() > 0 && vertices.count() > 0; }

    // Replaces both tables by zeroed ones of the given sizes; -1 (and an empty
    // skin) when memory runs out.
    int reset(int boneCount, int vertexCount);
    // Sizes one vertex's weight list; -1 when memory runs out (list left empty).
    int setWeightCount(int vertex, int count);
    // Drops vertex entries beyond the mesh's vertex table and weights naming
    // a bone outside the bone table. Returns how many entries went.
    int dropInvalid(int meshVertexCount);
    void clear();
};

// Stores, for every weight of a skinned mesh whose bone is resolved, the
// vertex in that bone's bind space (the mesh's bind matrix, then the bone's
// inverse bind matrix). Vertices come from the pre-skin copy when the mesh has
// morph channels, else from the rest copy.
void bindSkin(GeomObj* mesh);

// Moves the display vertices of a skinned mesh to world space with the bones'
// world matrices (weights used as given, not normalised), re-binding first
// when the mesh has morph channels so the skeleton carries the morphs; then
// recomputes the display normals.
void updateSkin(GeomObj* mesh);

// The skinning step of updateSkin alone: display vertices from the bones'
// world matrices and the bound positions, without re-binding or normals.
void skinVertices(GeomObj* mesh);
