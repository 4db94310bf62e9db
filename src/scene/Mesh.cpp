#include "scene/Mesh.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

namespace {
// Scratch of the normal computation, one set per thread, grown to the
// largest mesh seen.
struct NormalScratch {
    std::vector<float> x, y, z;
    int reserve(size_t n) {
        if (x.size() >= n) return 0;
        try {
            x.resize(n);
            y.resize(n);
            z.resize(n);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return 0;
    }
};

// Each (x[i], y[i], z[i]) divided by its length, a zero length dividing by
// 1 (adding the comparison keeps the loop free of branches): vecNormalise's
// arithmetic, four vectors at a time.
void normaliseAll(float* x, float* y, float* z, int n) {
    for (int i = 0; i < n; ++i) {
        float len = std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
        len += static_cast<float>(len == 0.0f);
        x[i] = x[i] / len;
        y[i] = y[i] / len;
        z[i] = z[i] / len;
    }
}
} // namespace

void Mesh::computeNormals() {
    const int nv = vertices.count();
    const int usable = faces.count() < faceRecords.count() ? faces.count() : faceRecords.count();
    if (nv <= 0 || usable <= 0) return;
    static thread_local NormalScratch faceScratch, vertexScratch;
    if (faceScratch.reserve(static_cast<size_t>(usable)) != 0 ||
        vertexScratch.reserve(static_cast<size_t>(nv)) != 0)
        return;
    float *fx = faceScratch.x.data(), *fy = faceScratch.y.data(), *fz = faceScratch.z.data();
    float *sx = vertexScratch.x.data(), *sy = vertexScratch.y.data(), *sz = vertexScratch.z.data();
    const Vec3* pos = vertices.data();
    const Int3* tri = faces.data();
    FaceRecord* rec = faceRecords.data();
    // The corners' cross products, then their normalisation (twice, as the
    // record's normal is normalised once more when it is used) in bulk.
    for (int f = 0; f < usable; ++f) {
        const Int3 t = tri[f];
        Vec3 c = rec[f].faceNormal; // a face outside the vertex table keeps its own
        if (inRange(t, nv)) {
            const Vec3 p = pos[t.a], q = pos[t.b], r = pos[t.c];
            c = vecCross(vecSub(q, p), vecSub(r, q));
        }
        fx[f] = c.x;
        fy[f] = c.y;
        fz[f] = c.z;
    }
    normaliseAll(fx, fy, fz, usable);
    // Faces outside the vertex table were normalised once, as given.
    for (int f = 0; f < usable; ++f) {
        if (inRange(tri[f], nv)) continue;
        const Vec3 n(fx[f], fy[f], fz[f]);
        rec[f].faceNormal = n;
        rec[f].vertexNormal[0] = rec[f].vertexNormal[1] = rec[f].vertexNormal[2] = n;
    }
    normaliseAll(fx, fy, fz, usable);
    // Each vertex adds the normals of its faces in face order.
    std::memset(sx, 0, sizeof(float) * static_cast<size_t>(nv));
    std::memset(sy, 0, sizeof(float) * static_cast<size_t>(nv));
    std::memset(sz, 0, sizeof(float) * static_cast<size_t>(nv));
    for (int f = 0; f < usable; ++f) {
        const Int3 t = tri[f];
        if (!inRange(t, nv)) continue;
        const float x = fx[f], y = fy[f], z = fz[f];
        sx[t.a] += x;
        sy[t.a] += y;
        sz[t.a] += z;
        sx[t.b] += x;
        sy[t.b] += y;
        sz[t.b] += z;
        sx[t.c] += x;
        sy[t.c] += y;
        sz[t.c] += z;
    }
    normaliseAll(sx, sy, sz, nv);
    for (int f = 0; f < usable; ++f) {
        const Int3 t = tri[f];
        if (!inRange(t, nv)) continue;
        // The records are written in this one pass, face and corner normals together.
        rec[f].faceNormal = Vec3(fx[f], fy[f], fz[f]);
        rec[f].vertexNormal[0] = Vec3(sx[t.a], sy[t.a], sz[t.a]);
        rec[f].vertexNormal[1] = Vec3(sx[t.b], sy[t.b], sz[t.b]);
        rec[f].vertexNormal[2] = Vec3(sx[t.c], sy[t.c], sz[t.c]);
    }
}
