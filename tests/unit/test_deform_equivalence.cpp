// The deformation pass (normals, binding, skinning) gives exactly the values of
// the plain per-vertex formulas, written out here one weight and one face at a
// time, on a mesh with the awkward cases: shared and unused vertices,
// degenerate faces, faces outside the vertex table, more records than faces,
// weights that are negative, zero or name a missing bone, and vertices
// without weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scene/DeformWorkers.h"
#include "scene/GeomObj.h"
#include "scene/Skin.h"
#include "scene/WorldTransforms.h"

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameVec(const Vec3& got, const Vec3& want) {
    if (sameBits(got.x, want.x) && sameBits(got.y, want.y) && sameBits(got.z, want.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

// Face normals from the corners, then per vertex the normalised sum of the
// normals of the faces that use it, gathered face by face.
void referenceNormals(const Mesh& m, std::vector<FaceRecord>& out) {
    const int nv = m.vertexCount();
    const int usable = m.faceCount() < m.faceRecordCount() ? m.faceCount() : m.faceRecordCount();
    out.assign(m.faceRecords.data(), m.faceRecords.data() + m.faceRecordCount());
    auto valid = [nv](const Int3& t) {
        return t.a >= 0 && t.a < nv && t.b >= 0 && t.b < nv && t.c >= 0 && t.c < nv;
    };
    for (int f = 0; f < usable; ++f) {
        const Int3& t = m.faces[f];
        if (valid(t))
            out[f].faceNormal = vecNormalise(
                vecCross(vecSub(m.vertices[t.b], m.vertices[t.a]), vecSub(m.vertices[t.c], m.vertices[t.b])));
        const Vec3 n = vecNormalise(out[f].faceNormal);
        out[f].faceNormal = n;
        out[f].vertexNormal[0] = out[f].vertexNormal[1] = out[f].vertexNormal[2] = n;
    }
    for (int v = 0; v < nv; ++v) {
        Vec3 sum;
        for (int f = 0; f < usable; ++f) {
            const Int3& t = m.faces[f];
            if (!valid(t)) continue;
            const int idx[3] = {t.a, t.b, t.c};
            for (int k = 0; k < 3; ++k)
                if (idx[k] == v) sum = vecAdd(sum, out[f].faceNormal);
        }
        const Vec3 n = vecNormalise(sum);
        for (int f = 0; f < usable; ++f) {
            const Int3& t = m.faces[f];
            if (!valid(t)) continue;
            const int idx[3] = {t.a, t.b, t.c};
            for (int k = 0; k < 3; ++k)
                if (idx[k] == v) out[f].vertexNormal[k] = n;
        }
    }
}

void expectRecordsEqual(const Mesh& m, const std::vector<FaceRecord>& want) {
    ASSERT_EQ(static_cast<size_t>(m.faceRecordCount()), want.size());
    for (int f = 0; f < m.faceRecordCount(); ++f) {
        EXPECT_TRUE(sameVec(m.faceRecords[f].faceNormal, want[f].faceNormal)) << "face " << f;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(sameVec(m.faceRecords[f].vertexNormal[k], want[f].vertexNormal[k]))
                << "face " << f << " corner " << k;
    }
}

constexpr int kCols = 13, kRows = 11, kBones = 7;

// A wavy grid with every awkward case of faces and skin weights; without
// `outsideFaces`, every face lies in the vertex table (the usual mesh, which
// takes the four-lane path) but the rest of the awkward cases stay.
struct Character {
    SceneObject root;
    GeomObj* mesh = nullptr;
    SceneObject* bones[kBones] = {};

    ~Character() {
        for (SceneObject* bone : bones)
            delete bone;
        delete mesh;
    }
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    explicit Character(bool withMorphs, bool outsideFaces = true, int cols = kCols, int rows = kRows,
                       int moved = 20) {
        for (int b = 0; b < kBones; ++b) {
            bones[b] = new SceneObject;
            bones[b]->position = Vec3(0.3f * b, 0.7f * (b % 3), 0.1f * b);
            bones[b]->rotation = Vec3(3.0f * b, 11.0f, 0.0f);
            root.addChild(bones[b]);
        }
        mesh = new GeomObj;
        mesh->position = Vec3(0.25f, -1.5f, 2.0f);
        mesh->rotation = Vec3(10.0f, 20.0f, 30.0f);
        root.addChild(mesh);
        Mesh& m = mesh->display;
        const int nv = cols * rows + 1; // the last vertex belongs to no face
        m.vertices.resize(nv);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m.vertices[r * cols + c] =
                    Vec3(c * 0.37f, r * 0.29f, std::sin(0.7f * c) * std::cos(0.45f * r) * 0.8f);
        m.vertices[nv - 1] = Vec3(5, 5, 5);
        std::vector<Int3> faces;
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                const int v = r * cols + c;
                faces.push_back(Int3{v, v + 1, v + cols});
                faces.push_back(Int3{v + 1, v + cols + 1, v + cols});
            }
        faces.push_back(Int3{3, 3, 20}); // two corners on one vertex
        faces.push_back(Int3{4, 5, 6});  // all three on one row: zero area
        faces.push_back(Int3{7, 7, 7});  // a point
        if (outsideFaces) {
            faces.push_back(Int3{1, nv + 4, 2}); // outside the vertex table
            faces.push_back(Int3{-1, 2, 3});     // negative index
        }
        const int nf = static_cast<int>(faces.size());
        m.faces.resize(nf);
        for (int f = 0; f < nf; ++f)
            m.faces[f] = faces[static_cast<size_t>(f)];
        m.faceRecords.resize(nf + 3); // records past the faces keep their values
        for (int f = 0; f < nf + 3; ++f)
            m.faceRecords[f].faceNormal = Vec3(0.0f, 3.0f * (f % 2), 4.0f);
        if (withMorphs) {
            for (int ch = 0; ch < 3; ++ch) {
                MorphChannel* mc = mesh->addMorphChannel("shape", nv, moved);
                for (int j = 0; j < moved; ++j) {
                    const int v = (ch * 31 + j * 5) % nv;
                    mc->vertexIndex[j] = v;
                    mc->target[j] = vecAdd(m.vertices[v], Vec3(0.1f * ch, -0.05f * j, 0.3f));
                }
                mc->weight = 35.0f + 20.0f * ch;
            }
        }
        mesh->skin.reset(kBones + 1, nv); // the last bone is never resolved
        for (int i = 0; i < nv; ++i) {
            const int count = i % 7 == 3 ? 0 : 1 + i % 6;
            mesh->skin.setWeightCount(i, count);
            for (int k = 0; k < count; ++k) {
                SkinWeight& w = mesh->skin.vertices[i].weights[k];
                w.bone = (i / 5 + k * 3) % (kBones + 1);
                w.weight = 0.9f / static_cast<float>(count) + 0.01f * static_cast<float>(k);
                if ((i + k) % 11 == 0) w.weight = 0.0f;
                if ((i + k) % 13 == 0) w.weight = -0.25f;
            }
        }
        for (int b = 0; b < kBones; ++b)
            mesh->skin.bones[b].object = bones[b];
        m.computeNormals();
        mesh->rest.copyFrom(m);
        mesh->preSkin.copyFrom(m);
        mesh->computeDeltas();
        updateWorldTransforms(&root);
        storeBindPose(&root);
        bindSkin(mesh);
        // Bend the skeleton and move the mesh away from the bind pose.
        for (int b = 0; b < kBones; ++b)
            bones[b]->rotation = Vec3(5.0f * (b % 3), 3.0f, 7.0f * (b % 5) - 9.0f);
        mesh->position = Vec3(1.0f, 2.0f, -3.0f);
        updateWorldTransforms(&root);
    }
};

// The skinned display vertices, one weight at a time from the bind pose.
std::vector<Vec3> referenceSkin(const GeomObj* mesh) {
    const Mesh& source = mesh->morphChannelCount() > 0 ? mesh->preSkin : mesh->rest;
    const Skin& skin = mesh->skin;
    std::vector<Vec3> out(mesh->display.vertices.data(),
                          mesh->display.vertices.data() + mesh->display.vertexCount());
    for (int i = 0; i < skin.vertexCount() && i < source.vertexCount(); ++i) {
        const SkinVertex& sv = skin.vertices[i];
        if (sv.weightCount == 0) {
            out[static_cast<size_t>(i)] = transformPoint(mesh->worldMatrix, source.vertices[i]);
            continue;
        }
        const Vec3 bound = transformPoint(mesh->bindMatrix, source.vertices[i]);
        Vec3 sum;
        for (int k = 0; k < sv.weightCount; ++k) {
            const SkinWeight& w = sv.weights[k];
            const SceneObject* bone = skin.bones[w.bone].object;
            if (!(w.weight > 0.0f) || !bone) continue;
            const Vec3 local = transformPoint(bone->inverseBindMatrix, bound);
            const Vec3 p = transformPoint(bone->worldMatrix, local);
            sum.x += w.weight * p.x;
            sum.y += w.weight * p.y;
            sum.z += w.weight * p.z;
        }
        out[static_cast<size_t>(i)] = sum;
    }
    return out;
}

TEST(DeformEquivalence, NormalsMatchTheFaceByFaceSums) {
    for (const bool outside : {true, false}) {
        SCOPED_TRACE(outside ? "faces outside the table" : "faces in the table");
        Character ch(false, outside);
        Mesh& m = ch.mesh->display;
        for (int round = 0; round < 2; ++round) { // the second round reuses the kept sums
            m.vertices[round * 17] = vecAdd(m.vertices[round * 17], Vec3(0.2f, -0.4f, 0.9f));
            std::vector<FaceRecord> want;
            referenceNormals(m, want);
            m.computeNormals();
            expectRecordsEqual(m, want);
        }
    }
}

TEST(DeformEquivalence, SkinnedVerticesAndNormalsMatchTheWeightByWeightSums) {
    for (const int variant : {0, 1, 2, 3}) {
        const bool morphed = variant % 2 == 1, outside = variant < 2;
        SCOPED_TRACE(morphed ? "morphed" : "skin only");
        SCOPED_TRACE(outside ? "faces outside the table" : "faces in the table");
        Character ch(morphed, outside);
        for (int frame = 0; frame < 3; ++frame) {
            for (int b = 0; b < kBones; ++b)
                ch.bones[b]->rotation.z += 4.0f * static_cast<float>(frame + b);
            updateWorldTransforms(&ch.root);
            if (morphed) {
                ch.mesh->morphChannel(frame % 3)->weight += 30.0f;
                blendMorphs(ch.mesh);
            }
            const std::vector<Vec3> want = referenceSkin(ch.mesh);
            updateSkin(ch.mesh);
            const Mesh& d = ch.mesh->display;
            for (int i = 0; i < d.vertexCount(); ++i)
                EXPECT_TRUE(sameVec(d.vertices[i], want[static_cast<size_t>(i)])) << "vertex " << i;
            Mesh copy;
            copy.copyFrom(d);
            std::vector<FaceRecord> normals;
            referenceNormals(copy, normals);
            expectRecordsEqual(d, normals);
        }
    }
}

// The blended pre-skin vertices, channel by channel from the rest shape:
// `before` with every moved vertex put back to rest, then each channel's
// weighted deltas added in order. (The pass skips channels of weight 0, so
// where rest has -0 it may keep -0 where these sums make +0.)
std::vector<Vec3> referenceBlend(const GeomObj* mesh, const std::vector<Vec3>& before) {
    std::vector<Vec3> out = before;
    for (int c = 0; c < mesh->morphChannelCount(); ++c) {
        const MorphChannel* m = mesh->morphChannel(c);
        for (int j = 0; j < m->movedCount(); ++j)
            out[static_cast<size_t>(m->vertexIndex[j])] = mesh->rest.vertices[m->vertexIndex[j]];
    }
    for (int c = 0; c < mesh->morphChannelCount(); ++c) {
        const MorphChannel* m = mesh->morphChannel(c);
        const float w = m->weight / 100.0f;
        for (int j = 0; j < m->movedCount(); ++j) {
            Vec3& v = out[static_cast<size_t>(m->vertexIndex[j])];
            v.x += w * m->delta[j].x;
            v.y += w * m->delta[j].y;
            v.z += w * m->delta[j].z;
        }
    }
    return out;
}

// Sets how many threads deformation may use, and puts the default (the
// calling thread alone) back.
struct ThreadCount {
    explicit ThreadCount(int n) { deform::setThreadCount(n); }
    ~ThreadCount() { deform::setThreadCount(1); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

// How many vertices differ in their bits (with `zeroSign`, only in their
// values, +0 and -0 being one), and the first that does.
::testing::AssertionResult sameVertices(const Vec3* got, const Vec3* want, int n, bool zeroSign = true) {
    auto same = [zeroSign](const Vec3& a, const Vec3& b) {
        if (zeroSign) return static_cast<bool>(sameVec(a, b));
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    int differ = 0, first = -1;
    for (int i = 0; i < n; ++i)
        if (!same(got[i], want[i])) {
            if (first < 0) first = i;
            ++differ;
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differ << " differ, the first " << first << ": " << sameVec(got[first], want[first]).message();
}

// A mesh large enough for the pass to be cut into parts for several threads:
// blending, skinning and normals come out the same bits as on one thread, with
// every face in the vertex table and with faces outside it (which take the
// step-by-step normals), while channels go to weight 0 and back; the blend
// also matches the channel-by-channel sums.
TEST(DeformEquivalence, SeveralThreadsGiveTheOneThreadValues) {
    constexpr int cols = 200, rows = 170, moved = cols * rows / 6;
    for (const bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "faces outside the table" : "faces in the table");
        Character one(true, outside, cols, rows, moved), several(true, outside, cols, rows, moved);
        for (int frame = 0; frame < 3; ++frame) {
            for (Character* ch : {&one, &several}) {
                ThreadCount threads(ch == &one ? 1 : 3);
                for (int b = 0; b < kBones; ++b)
                    ch->bones[b]->rotation.z += 4.0f * static_cast<float>(frame + b);
                updateWorldTransforms(&ch->root);
                ch->mesh->morphChannel(0)->weight = frame == 1 ? 0.0f : 40.0f + static_cast<float>(frame);
                ch->mesh->morphChannel(2)->weight = -25.0f * static_cast<float>(frame);
                const Mesh& pre = ch->mesh->preSkin;
                const std::vector<Vec3> want =
                    referenceBlend(ch->mesh, std::vector<Vec3>(pre.vertices.data(),
                                                               pre.vertices.data() + pre.vertexCount()));
                blendMorphs(ch->mesh);
                EXPECT_TRUE(sameVertices(pre.vertices.data(), want.data(), pre.vertexCount(), false))
                    << "blended against the channel-by-channel sums, frame " << frame;
                updateSkin(ch->mesh);
            }
            const Mesh &a = one.mesh->display, &b = several.mesh->display;
            EXPECT_TRUE(sameVertices(several.mesh->preSkin.vertices.data(), one.mesh->preSkin.vertices.data(),
                                     one.mesh->preSkin.vertexCount()))
                << "blended, frame " << frame;
            EXPECT_TRUE(sameVertices(b.vertices.data(), a.vertices.data(), a.vertexCount()))
                << "frame " << frame;
            std::vector<Vec3> normalsA, normalsB;
            for (int f = 0; f < a.faceRecordCount(); ++f)
                for (const Mesh* m : {&a, &b}) {
                    std::vector<Vec3>& out = m == &a ? normalsA : normalsB;
                    out.push_back(m->faceRecords[f].faceNormal);
                    for (const Vec3& n : m->faceRecords[f].vertexNormal)
                        out.push_back(n);
                }
            EXPECT_TRUE(sameVertices(normalsB.data(), normalsA.data(), static_cast<int>(normalsA.size())))
                << "normals, frame " << frame;
        }
    }
}

} // namespace
