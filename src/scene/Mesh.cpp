#include "scene/Mesh.h"

int Mesh::copyFrom(const Mesh& other) {
    int r = 0;
    r |= vertices.copyFrom(other.vertices);
    r |= uvs.copyFrom(other.uvs);
    r |= faces.copyFrom(other.faces);
    r |= textureFaces.copyFrom(other.textureFaces);
    r |= faceRecords.copyFrom(other.faceRecords);
    adjacencyValid_ = 0;
    return r == 0 ? 0 : -1;
}

namespace {
bool inRange(const Int3& f, int n) {
    return f.a >= 0 && f.a < n && f.b >= 0 && f.b < n && f.c >= 0 && f.c < n;
}
} // namespace

int Mesh::dropInvalidFaces() {
    const int nv = vertices.count();
    const int nuv = uvs.count();
    const int nf = faces.count();
    const int ntf = textureFaces.count();
    const int nr = faceRecords.count();
    const int n = nf > ntf ? nf : ntf;
    int kept = 0, keptTex = 0, keptRec = 0, dropped = 0;
    // Face i, texture face i and record i describe the same triangle; they are
    // kept or dropped together so the three tables stay aligned.
    for (int i = 0; i < n; ++i) {
        const bool badFace = i < nf && !inRange(faces[i], nv);
        const bool badTex = i < ntf && !inRange(textureFaces[i], nuv);
        if (badFace || badTex) {
            ++dropped;
            continue;
        }
        if (i < nf) faces[kept++] = faces[i];
        if (i < ntf) textureFaces[keptTex++] = textureFaces[i];
        if (i < nr) faceRecords[keptRec++] = faceRecords[i];
    }
    for (int i = n; i < nr; ++i)
        faceRecords[keptRec++] = faceRecords[i];
    if (dropped > 0) {
        faces.truncate(kept);
        textureFaces.truncate(keptTex);
        faceRecords.truncate(keptRec);
        adjacencyValid_ = 0;
    }
    return dropped;
}

int Mesh::buildAdjacency(int usable) {
    const int nv = vertices.count();
    if (adjacencyStart.resize(nv + 1) != 0) return -1;
    for (int v = 0; v <= nv; ++v)
        adjacencyStart[v] = 0;
    for (int f = 0; f < usable; ++f) {
        const Int3& t = faces[f];
        if (!inRange(t, nv)) continue;
        ++adjacencyStart[t.a + 1];
        ++adjacencyStart[t.b + 1];
        ++adjacencyStart[t.c + 1];
    }
    for (int v = 0; v < nv; ++v)
        adjacencyStart[v + 1] += adjacencyStart[v];
    const int total = adjacencyStart[nv];
    adjacency.resize(0);
    if (total > 0 && adjacency.resize(total) != 0) {
        adjacencyStart.resize(0);
        return -1;
    }
    OwnedArray<int> fill;
    if (fill.resize(nv) != 0) return -1;
    for (int v = 0; v < nv; ++v)
        fill[v] = adjacencyStart[v];
    for (int f = 0; f < usable; ++f) {
        const Int3& t = faces[f];
        if (!inRange(t, nv)) continue;
        const int corners[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
            adjacency[fill[corners[k]]++] = MeshCorner{f, k};
    }
    adjacencyValid_ = 1;
    adjacencyFaces_ = usable;
    adjacencyVertices_ = nv;
    return 0;
}

void Mesh::computeNormals() {
    const int nv = vertices.count();
    const int usable = faces.count() < faceRecords.count() ? faces.count() : faceRecords.count();
    if (nv <= 0 || usable <= 0) return;
    for (int f = 0; f < usable; ++f) {
        const Int3& t = faces[f];
        FaceRecord& rec = faceRecords[f];
        if (inRange(t, nv)) {
            const Vec3& p = vertices[t.a];
            const Vec3& q = vertices[t.b];
            const Vec3& r = vertices[t.c];
            rec.faceNormal = vecNormalise(vecCross(vecSub(q, p), vecSub(r, q)));
        }
        const Vec3 n = vecNormalise(rec.faceNormal);
        rec.faceNormal = n;
        rec.vertexNormal[0] = rec.vertexNormal[1] = rec.vertexNormal[2] = n;
    }
    if (!adjacencyValid_ || adjacencyFaces_ != usable || adjacencyVertices_ != nv) {
        if (buildAdjacency(usable) != 0) return;
    }
    for (int v = 0; v < nv; ++v) {
        Vec3 sum;
        const int b = adjacencyStart[v], e = adjacencyStart[v + 1];
        for (int k = b; k < e; ++k)
            sum = vecAdd(sum, faceRecords[adjacency[k].face].faceNormal);
        const Vec3 n = vecNormalise(sum);
        for (int k = b; k < e; ++k)
            faceRecords[adjacency[k].face].vertexNormal[adjacency[k].corner] = n;
    }
}
