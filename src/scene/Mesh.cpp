#include "scene/Mesh.h"

#include <cstring>

int Mesh::copyFrom(const Mesh& other) {
    int r = 0;
    r |= vertices.copyFrom(other.vertices);
    r |= uvs.copyFrom(other.uvs);
    r |= faces.copyFrom(other.faces);
    r |= textureFaces.copyFrom(other.textureFaces);
    r |= faceRecords.copyFrom(other.faceRecords);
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
    }
    return dropped;
}

void Mesh::computeNormals() {
    const int nv = vertices.count();
    const int usable = faces.count() < faceRecords.count() ? faces.count() : faceRecords.count();
    if (nv <= 0 || usable <= 0) return;
    if (normalSums_.resize(nv) != 0) return;
    Vec3* sum = normalSums_.data();
    std::memset(static_cast<void*>(sum), 0, sizeof(Vec3) * static_cast<size_t>(nv));
    const Vec3* pos = vertices.data();
    const Int3* tri = faces.data();
    FaceRecord* rec = faceRecords.data();
    // Face normals, each added to the sums of its three vertices as it is
    // made: every vertex then holds its faces' normals added in face order.
    for (int f = 0; f < usable; ++f) {
        const Int3 t = tri[f];
        if (!inRange(t, nv)) {
            // A face outside the vertex table keeps the normal it was given.
            const Vec3 n = vecNormalise(rec[f].faceNormal);
            rec[f].faceNormal = n;
            rec[f].vertexNormal[0] = rec[f].vertexNormal[1] = rec[f].vertexNormal[2] = n;
            continue;
        }
        const Vec3 p = pos[t.a], q = pos[t.b], r = pos[t.c];
        const Vec3 n = vecNormalise(vecNormalise(vecCross(vecSub(q, p), vecSub(r, q))));
        rec[f].faceNormal = n;
        sum[t.a] = vecAdd(sum[t.a], n);
        sum[t.b] = vecAdd(sum[t.b], n);
        sum[t.c] = vecAdd(sum[t.c], n);
    }
    for (int v = 0; v < nv; ++v)
        sum[v] = vecNormalise(sum[v]);
    for (int f = 0; f < usable; ++f) {
        const Int3 t = tri[f];
        if (!inRange(t, nv)) continue;
        rec[f].vertexNormal[0] = sum[t.a];
        rec[f].vertexNormal[1] = sum[t.b];
        rec[f].vertexNormal[2] = sum[t.c];
    }
}
