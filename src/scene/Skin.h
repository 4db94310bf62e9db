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

// Four floats on a 16-byte boundary: a point with a spare lane, or a matrix column.
struct alignas(16) SkinFloat4 {
    float v[4];
};

struct SkinMatrix {
    SkinFloat4 column[4];
};

// The weights of a skin laid out for the per-frame pass: the vertices grouped
// by how many weights move them (weights that are not positive are left
// out), and per group the weights' bones, values and bound positions in
// separate tables, a vertex's weights side by side in their order in the
// skin. Made from the skin's vertex table whenever the skin is bound or the
// table changed size; the skin's own entries stay the record of the file.
struct SkinPlan {
    int revision = -1;
    int vertexLimit = -1;
    int maxCount = 0;
    OwnedArray<int> unweighted;    // vertices with an empty weight list
    OwnedArray<int> groupVertices; // vertices grouped by weight count, ascending within a group
    OwnedArray<int> groupStart;    // group c: groupVertices[groupStart[c] .. groupStart[c + 1])
    OwnedArray<int> slotStart;     // group c's weights start at slotStart[c], vertex by vertex
    OwnedArray<int> slotBone;
    OwnedArray<float> slotWeight;
    OwnedArray<SkinFloat4> slotLocal;
    // Filled every frame: each bone's world and inverse bind matrix (zero for
    // an unresolved bone, which then adds nothing).
    OwnedArray<SkinMatrix> boneWorld;
    OwnedArray<SkinMatrix> boneInverseBind;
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

    // Rebuilt from the vertex table when it is stale; -1 when memory runs out.
    SkinPlan plan;
    int revision() const { return revision_; }

  private:
    int revision_ = 0;
};

// Stores, for every weight of a skinned mesh whose bone is resolved, the
// vertex in that bone's bind space (the mesh's bind matrix, then the bone's
// inverse bind matrix). Vertices come from the pre-skin copy when the mesh has
// morph channels, else from the rest copy. Lays out the skin's plan afresh,
// so weights edited in the vertex table take effect from here on.
void bindSkin(GeomObj* mesh);

// Lays out the skin's usable weights and their bound positions for the
// per-frame pass, for the first vertexLimit vertices. -1 when memory runs out.
int buildSkinPlan(Skin& skin, int vertexLimit);

// Moves the display vertices of a skinned mesh to world space with the bones'
// world matrices (weights used as given, not normalised), re-binding first
// when the mesh has morph channels so the skeleton carries the morphs; then
// recomputes the display normals. The per-frame binding's bound positions are
// used at once and not kept: the plan and each weight's `local` hold the last
// bindSkin's.
void updateSkin(GeomObj* mesh);

// The skinning step of updateSkin alone: display vertices from the bones'
// world matrices and the last bindSkin's bound positions, without re-binding
// or normals.
void skinVertices(GeomObj* mesh);
