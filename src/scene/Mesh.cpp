#include "scene/Mesh.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "scene/DeformSimd.h"
#include "scene/DeformWorkers.h"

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

// The first face naming an index outside 0..n-1, or count when there is none.
// Unsigned comparison takes a negative index as out of range too.
int firstOutOfRange(const Int3* f, int count, int n) {
    const unsigned limit = static_cast<unsigned>(n < 0 ? 0 : n);
    for (int i = 0; i < count; ++i) {
        const bool out = (static_cast<unsigned>(f[i].a) >= limit) | (static_cast<unsigned>(f[i].b) >= limit) |
                         (static_cast<unsigned>(f[i].c) >= limit);
        if (out) return i;
    }
    return count;
}
} // namespace

int Mesh::dropInvalidFaces() {
    const int nv = vertices.count();
    const int nuv = uvs.count();
    const int nf = faces.count();
    const int ntf = textureFaces.count();
    const int nr = faceRecords.count();
    const int n = nf > ntf ? nf : ntf;
    // Most meshes have nothing to drop: the tables are only read up to the
    // first bad face, and compacted from there on.
    const int badFace = firstOutOfRange(faces.data(), nf, nv);
    const int badTex = firstOutOfRange(textureFaces.data(), ntf, nuv);
    int first = n;
    if (badFace < nf) first = badFace;
    if (badTex < ntf && badTex < first) first = badTex;
    if (first == n) return 0;
    auto bad = [&](int i) {
        return (i < nf && !inRange(faces[i], nv)) || (i < ntf && !inRange(textureFaces[i], nuv));
    };
    int kept = first < nf ? first : nf;
    int keptTex = first < ntf ? first : ntf;
    int keptRec = first < nr ? first : nr;
    int dropped = 0;
    // Face i, texture face i and record i describe the same triangle; they are
    // kept or dropped together so the three tables stay aligned.
    for (int i = first; i < n; ++i) {
        if (bad(i)) {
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
// Any mesh, faces outside the vertex table included, one step at a time over
// per-face and per-vertex tables.
void normalsAnyFaces(Mesh& mesh, int usable) {
    const int nv = mesh.vertexCount();
    static thread_local NormalScratch faceScratch, vertexScratch;
    if (faceScratch.reserve(static_cast<size_t>(usable)) != 0 ||
        vertexScratch.reserve(static_cast<size_t>(nv)) != 0)
        return;
    float *fx = faceScratch.x.data(), *fy = faceScratch.y.data(), *fz = faceScratch.z.data();
    float *sx = vertexScratch.x.data(), *sy = vertexScratch.y.data(), *sz = vertexScratch.z.data();
    const Vec3* pos = mesh.vertices.data();
    const Int3* tri = mesh.faces.data();
    FaceRecord* rec = mesh.faceRecords.data();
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

#if TOVREL_DEFORM_SIMD
struct alignas(16) Float4 {
    float v[4];
};

// Faces are taken in blocks; per block the lowest and highest vertex its
// faces name tell a part summing a range of vertices which blocks to read.
constexpr int kFaceBlock = 256;

// Scratch of the four-lane normals, one set per thread that starts a
// computation (its helpers use the same set), grown to the largest mesh seen:
// per face its normal and per vertex its sum, as (x, y, z, 0), and the
// blocks' vertex bounds.
struct Float4Scratch {
    std::vector<Float4> faceNormal, vertexSum;
    std::vector<int> blockLow, blockHigh;
    int reserve(size_t faces, size_t vertices) {
        const size_t blocks = (faces + kFaceBlock - 1) / kFaceBlock;
        try {
            if (faceNormal.size() < faces) faceNormal.resize(faces);
            if (vertexSum.size() < vertices) vertexSum.resize(vertices);
            if (blockLow.size() < blocks) {
                blockLow.resize(blocks);
                blockHigh.resize(blocks);
            }
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return 0;
    }
};

// The cross product of face t's corners, (q - p) x (r - q), in lanes 0 to 2.
// Wide reads take each corner's 16 bytes, the next vertex's x in lane 3 (so
// not for the last vertex): lane 3 of the result is then not meaningful.
template <bool Wide> inline __m128 faceCross(const Vec3* pos, const Int3& t) {
    auto load = [pos](int i) { return Wide ? _mm_loadu_ps(&pos[i].x) : deform::load3(pos[i]); };
    const __m128 p = load(t.a), q = load(t.b), r = load(t.c);
    return deform::cross(_mm_sub_ps(q, p), _mm_sub_ps(r, q));
}

inline void addTo(Float4& sum, __m128 n) {
    _mm_store_ps(sum.v, _mm_add_ps(_mm_load_ps(sum.v), n));
}

// One computation of a mesh's normals, four faces or vertices to a step with
// the arithmetic of the step-by-step path lane by lane. Its steps can be cut
// into parts for several threads: faces by range, vertex sums by range of
// vertices (each part reading the faces in face order, so every sum adds its
// faces in that order whatever the cut).
struct NormalJob {
    const Vec3* pos;
    const Int3* tri;
    FaceRecord* rec;
    int nv, paddedVertices, usable;
    Float4* faceNormal;
    Float4* vertexSum;
    int* blockLow;
    int* blockHigh;
    bool outside[deform::kMaxParts]; // per face part: a corner outside the vertex table was met

    // Faces [f0, f1) (f0 a multiple of kFaceBlock): their cross products,
    // normalised twice (the record's normal is normalised once more when it
    // is used). With Sum, also added to their corners' sums (one part only);
    // without, each block's vertex bounds are noted. False at the first face
    // with a corner outside the vertex table, before any of it is read.
    template <bool Sum> bool faces(int f0, int f1) {
        const unsigned limit = static_cast<unsigned>(nv);
        int low = nv, high = -1;
        for (int f = f0; f < f1; f += 4) {
            const int n = f1 - f < 4 ? f1 - f : 4;
            // Corners at the last vertex or beyond: the last vertex is read
            // narrow, beyond it the face cannot be had.
            unsigned edge = 0;
            for (int k = 0; k < n; ++k) {
                const Int3& t = tri[f + k];
                edge |= static_cast<unsigned>(static_cast<unsigned>(t.a) >= limit - 1) |
                        static_cast<unsigned>(static_cast<unsigned>(t.b) >= limit - 1) |
                        static_cast<unsigned>(static_cast<unsigned>(t.c) >= limit - 1);
            }
            __m128 c[4];
            if (edge) {
                for (int k = 0; k < n; ++k) {
                    const Int3& t = tri[f + k];
                    if (static_cast<unsigned>(t.a) >= limit || static_cast<unsigned>(t.b) >= limit ||
                        static_cast<unsigned>(t.c) >= limit)
                        return false;
                }
                for (int k = 0; k < 4; ++k)
                    c[k] = k < n ? faceCross<false>(pos, tri[f + k]) : _mm_setzero_ps();
            } else {
                for (int k = 0; k < 4; ++k)
                    c[k] = k < n ? faceCross<true>(pos, tri[f + k]) : _mm_setzero_ps();
            }
            // Lane 3 of the cross products (row c[3] here) is dropped.
            _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
            deform::normalise(c[0], c[1], c[2]);
            deform::normalise(c[0], c[1], c[2]);
            c[3] = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
            for (int k = 0; k < n; ++k) {
                _mm_store_ps(faceNormal[f + k].v, c[k]);
                const Int3 t = tri[f + k];
                if (Sum) {
                    addTo(vertexSum[t.a], c[k]);
                    addTo(vertexSum[t.b], c[k]);
                    addTo(vertexSum[t.c], c[k]);
                } else {
                    const int lo = t.a < t.b ? (t.a < t.c ? t.a : t.c) : (t.b < t.c ? t.b : t.c);
                    const int hi = t.a > t.b ? (t.a > t.c ? t.a : t.c) : (t.b > t.c ? t.b : t.c);
                    low = lo < low ? lo : low;
                    high = hi > high ? hi : high;
                }
            }
            if (!Sum && ((f + 4) % kFaceBlock == 0 || f + 4 >= f1)) {
                blockLow[f / kFaceBlock] = low;
                blockHigh[f / kFaceBlock] = high;
                low = nv;
                high = -1;
            }
        }
        return true;
    }

    // The sums of vertices [v0, v1) (multiples of 4, or the padded end) from
    // every face, in face order, then normalised.
    void sumRange(int v0, int v1) {
        std::memset(vertexSum + v0, 0, sizeof(Float4) * static_cast<size_t>(v1 - v0));
        const int blocks = (usable + kFaceBlock - 1) / kFaceBlock;
        for (int b = 0; b < blocks; ++b) {
            if (blockHigh[b] < v0 || blockLow[b] >= v1) continue;
            const int last = (b + 1) * kFaceBlock < usable ? (b + 1) * kFaceBlock : usable;
            for (int f = b * kFaceBlock; f < last; ++f) {
                const Int3 t = tri[f];
                const __m128 n = _mm_load_ps(faceNormal[f].v);
                if (t.a >= v0 && t.a < v1) addTo(vertexSum[t.a], n);
                if (t.b >= v0 && t.b < v1) addTo(vertexSum[t.b], n);
                if (t.c >= v0 && t.c < v1) addTo(vertexSum[t.c], n);
            }
        }
        normaliseSums(v0, v1);
    }

    void normaliseSums(int v0, int v1) {
        for (int v = v0; v < v1; v += 4) {
            __m128 s0 = _mm_load_ps(vertexSum[v].v), s1 = _mm_load_ps(vertexSum[v + 1].v);
            __m128 s2 = _mm_load_ps(vertexSum[v + 2].v), s3 = _mm_load_ps(vertexSum[v + 3].v);
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            deform::normalise(s0, s1, s2);
            s3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            _mm_store_ps(vertexSum[v].v, s0);
            _mm_store_ps(vertexSum[v + 1].v, s1);
            _mm_store_ps(vertexSum[v + 2].v, s2);
            _mm_store_ps(vertexSum[v + 3].v, s3);
        }
    }

    // The records of faces [f0, f1): each one's twelve floats (face normal,
    // then the three corners' normals) in three stores.
    void records(int f0, int f1) {
        static_assert(offsetof(FaceRecord, vertexNormal) == 3 * sizeof(float) &&
                          offsetof(FaceRecord, extra) == 12 * sizeof(float),
                      "a record starts with its twelve normal floats");
        for (int f = f0; f < f1; ++f) {
            const Int3 t = tri[f];
            const __m128 fn = _mm_load_ps(faceNormal[f].v);
            const __m128 a = _mm_load_ps(vertexSum[t.a].v);
            const __m128 b = _mm_load_ps(vertexSum[t.b].v);
            const __m128 c = _mm_load_ps(vertexSum[t.c].v);
            const __m128 fa = _mm_shuffle_ps(fn, a, _MM_SHUFFLE(0, 0, 2, 2)); // fn.z fn.z a.x a.x
            const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 0, 2, 2));  // b.z b.z c.x c.x
            float* out = &rec[f].faceNormal.x;
            _mm_storeu_ps(out, _mm_shuffle_ps(fn, fa, _MM_SHUFFLE(2, 0, 1, 0)));    // fn.x fn.y fn.z a.x
            _mm_storeu_ps(out + 4, _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1)));  // a.y a.z b.x b.y
            _mm_storeu_ps(out + 8, _mm_shuffle_ps(bc, c, _MM_SHUFFLE(2, 1, 2, 0))); // b.z c.x c.y c.z
        }
    }
};

// The normals of a mesh whose faces all lie in the vertex table; false (and
// nothing written) when one does not.
bool normalsInRange(Mesh& mesh, int usable) {
    const int nv = mesh.vertexCount();
    static thread_local Float4Scratch scratch;
    NormalJob job;
    job.nv = nv;
    job.paddedVertices = (nv + 3) & ~3;
    job.usable = usable;
    if (scratch.reserve(static_cast<size_t>(usable), static_cast<size_t>(job.paddedVertices)) != 0)
        return true;
    job.pos = mesh.vertices.data();
    job.tri = mesh.faces.data();
    job.rec = mesh.faceRecords.data();
    job.faceNormal = scratch.faceNormal.data();
    job.vertexSum = scratch.vertexSum.data();
    job.blockLow = scratch.blockLow.data();
    job.blockHigh = scratch.blockHigh.data();
    const int parts = deform::partsFor(usable < nv ? usable : nv);
    if (parts <= 1) {
        std::memset(job.vertexSum, 0, sizeof(Float4) * static_cast<size_t>(job.paddedVertices));
        if (!job.faces<true>(0, usable)) return false;
        job.normaliseSums(0, job.paddedVertices);
        job.records(0, usable);
        return true;
    }
    auto faces = [&job, parts](int part) {
        int f0, f1;
        deform::partRange(job.usable, parts, part, kFaceBlock, &f0, &f1);
        job.outside[part] = !job.faces<false>(f0, f1);
    };
    deform::runParts(parts, faces);
    for (int p = 0; p < parts; ++p)
        if (job.outside[p]) return false;
    auto sums = [&job, parts](int part) {
        int v0, v1;
        deform::partRange(job.paddedVertices, parts, part, 4, &v0, &v1);
        job.sumRange(v0, v1);
    };
    deform::runParts(parts, sums);
    auto records = [&job, parts](int part) {
        int f0, f1;
        deform::partRange(job.usable, parts, part, 1, &f0, &f1);
        job.records(f0, f1);
    };
    deform::runParts(parts, records);
    return true;
}
#endif
} // namespace

void Mesh::computeNormals() {
    const int nv = vertices.count();
    const int usable = faces.count() < faceRecords.count() ? faces.count() : faceRecords.count();
    if (nv <= 0 || usable <= 0) return;
#if TOVREL_DEFORM_SIMD
    if (normalsInRange(*this, usable)) return;
#endif
    normalsAnyFaces(*this, usable);
}
