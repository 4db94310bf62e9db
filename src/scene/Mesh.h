#pragma once
// A triangle mesh as the scene file gives it, with per-face normal records and
// the vertex-to-face adjacency used to smooth vertex normals.
#include "base/Vec3.h"
#include "scene/OwnedArray.h"

struct Int3 {
    int a, b, c;
};

struct MeshUv {
    float u, v;
};

struct FaceRecord {
    Vec3 faceNormal;
    Vec3 vertexNormal[3];
    int extra[2];
};

struct MeshCorner {
    int face;
    int corner;
};

class Mesh {
  public:
    OwnedArray<Vec3> vertices;
    OwnedArray<MeshUv> uvs;
    OwnedArray<Int3> faces;
    OwnedArray<Int3> textureFaces;
    OwnedArray<FaceRecord> faceRecords;

    int vertexCount() const { return vertices.count(); }
    int uvCount() const { return uvs.count(); }
    int faceCount() const { return faces.count(); }
    int textureFaceCount() const { return textureFaces.count(); }
    int faceRecordCount() const { return faceRecords.count(); }

    // Copies every array of another mesh. -1 when memory runs out.
    int copyFrom(const Mesh& other);
    // Drops every face that names a vertex outside the vertex table, or a
    // texture coordinate outside the uv table, together with its texture face
    // and face record, so nothing later reads outside the arrays. Returns the
    // number of faces dropped.
    int dropInvalidFaces();
    // Face normals from the corner positions, then smooth vertex normals over
    // shared vertices. Uses only faces that have both a face and a record.
    // Each vertex sums the normals of its faces in face order, so the result
    // does not depend on how the sums are gathered.
    void computeNormals();
    // Normal computation keeps no tables of a mesh's faces between calls, so
    // a mesh whose faces were replaced needs nothing done; kept for callers.
    void invalidateAdjacency() {}
};
