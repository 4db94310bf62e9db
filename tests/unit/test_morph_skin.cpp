/*
 * Checks morph blending, keyed morph weights and skinning, on meshes written with TvfWriter and
 * loaded through LoadedTvf or built straight on a GeomObj. blendMorphs rebuilds the shape from
 * rest plus each channel's weighted delta. A delta is the channel's target position minus the rest
 * position, and a weight of 100 applies it fully. For a skinned mesh the blend goes to preSkin,
 * and display changes only when updateWorldTransforms and then updateSkin run. Skin weights are
 * summed without normalising.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "scene/GeomObj.h"
#include "scene/Skin.h"
#include "scene/WorldTransforms.h"
#include "support/TvfTestSupport.h"

namespace {

// Returns null when the name is missing or the object is not geometry, so the static_cast only
// ever sees a kTypeGeom object and each test can ASSERT_NE before using it.
GeomObj* meshNamed(const LoadedTvf& t, const char* name) {
    SceneObject* o = t.find(name);
    return o && o->typeCode() == kTypeGeom ? static_cast<GeomObj*>(o) : nullptr;
}

void expectVec(const Vec3& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// A triangle whose vertex 0 two channels move by (1,0,0) and (0,1,0); vertex 2
// is moved by no channel.
void writeMorphTriangle(TvfWriter& w) {
    w.object(kTypeGeom, "face");
    w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    w.morph("right", 3, {{0, {1, 0, 0}, 0}});
    // Entries give target positions, not offsets: "Up" sends vertex 1 from rest (1,0,0) to
    // (1,0,1), a delta of (0,0,1). The tests look these channels up as "RIGHT" and "up", so
    // channel names match without regard to case.
    w.morph("Up", 3, {{0, {0, 1, 0}, 0}, {1, {1, 0, 1}, 0}});
}

struct BlendCase {
    const char* name;
    float right, up;
    Vec3 vertex0, vertex1;
};

// Shown by name in test listings and failures.
void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << c.name;
}

class MorphBlendCases : public ::testing::TestWithParam<BlendCase> {};

// For half_and_half, vertex 0 is (0,0,0) + 0.5·(1,0,0) + 0.5·(0,1,0) = (0.5,0.5,0), and vertex 1
// is (1,0,0) + 0.5·(0,0,1) = (1,0,0.5). Blending another pose first shows that each blend starts
// again from rest rather than adding onto display.
TEST_P(MorphBlendCases, AddsWeightedDeltasToTheRestShape) {
    const BlendCase& c = GetParam();
    TvfWriter w;
    writeMorphTriangle(w);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* m = meshNamed(t, "face");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->morphChannelCount(), 2);
    // Blend a different pose first: the result must not depend on it.
    m->findMorphChannel("RIGHT")->weight = 73.0f;
    m->findMorphChannel("up")->weight = -40.0f;
    blendMorphs(m);
    // Written after the first blend. A vertex that no channel lists is never rewritten, so this
    // value must survive the second blend.
    m->display.vertices[2] = Vec3(9, 9, 9); // a vertex no channel moves stays as it is
    m->findMorphChannel("right")->weight = c.right;
    m->findMorphChannel("up")->weight = c.up;
    blendMorphs(m);
    expectVec(m->display.vertices[0], c.vertex0.x, c.vertex0.y, c.vertex0.z, c.name);
    expectVec(m->display.vertices[1], c.vertex1.x, c.vertex1.y, c.vertex1.z, c.name);
    expectVec(m->display.vertices[2], 9, 9, 9, c.name);
    expectVec(m->rest.vertices[0], 0, 0, 0, c.name);
}

// The lambda names each instance after its case, so case names must keep to letters, digits and
// underscores. For negative_extrapolates, a weight of -100 gives vertex 1 = (1,0,0) - (0,0,1) =
// (1,0,-1).
INSTANTIATE_TEST_SUITE_P(
    Weights, MorphBlendCases,
    ::testing::Values(BlendCase{"half_and_half", 50, 50, {0.5f, 0.5f, 0}, {1, 0, 0.5f}},
                      BlendCase{"all_zero_restores_rest", 0, 0, {0, 0, 0}, {1, 0, 0}},
                      BlendCase{"double_weight_doubles_delta", 200, 0, {2, 0, 0}, {1, 0, 0}},
                      BlendCase{"negative_extrapolates", 0, -100, {0, -1, 0}, {1, 0, -1}}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

// For a mesh without a skin, blendMorphs also recomputes face normals from the moved positions. A
// full "up" lifts vertex 1 off the z = 0 plane, so the normal's x or z has to change.
TEST(MorphBlend, RecomputesNormalsOfAnUnskinnedMesh) {
    TvfWriter w;
    writeMorphTriangle(w);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* m = meshNamed(t, "face");
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->display.faceRecordCount(), 0);
    const Vec3 before = m->display.faceRecords[0].faceNormal;
    m->findMorphChannel("up")->weight = 100.0f; // lifts vertex 1 out of the plane
    blendMorphs(m);
    const Vec3 after = m->display.faceRecords[0].faceNormal;
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.z - before.z), 0.1f);
}

// Channel 0 is keyed from 0 at 0 s to 100 at 1 s, so evaluating at 0.25 s gives 25, a
// straight-line blend between the keys.
TEST(MorphKeys, WeightsFollowTheirKeysOnly) {
    TvfWriter w;
    writeMorphTriangle(w);
    w.morphKeys("face", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* m = meshNamed(t, "face");
    ASSERT_NE(m, nullptr);
    m->findMorphChannel("up")->weight = 33.0f;
    evaluateMorphKeys(m, 0.25);
    EXPECT_FLOAT_EQ(m->findMorphChannel("right")->weight, 25.0f);
    EXPECT_FLOAT_EQ(m->findMorphChannel("up")->weight, 33.0f); // no keys: left alone
}

// Repeated names are accepted. After kMaxMorphChannels additions the next one returns nullptr and
// the count stays put.
TEST(MorphChannels, HundredAndFirstChannelIsRefused) {
    GeomObj m;
    for (int i = 0; i < kMaxMorphChannels; ++i)
        ASSERT_NE(m.addMorphChannel("c", 1, 1), nullptr);
    EXPECT_EQ(m.addMorphChannel("c", 1, 1), nullptr);
    EXPECT_EQ(m.morphChannelCount(), kMaxMorphChannels);
}

// computeDeltas turns each target into target minus rest. At weight 100 the valid point moves from
// (1,1,1) to (2,2,2). Indices 5 and -3 lie outside the two vertices and are skipped, neither read
// nor written.
TEST(MorphBlend, PointsOutsideTheMeshAreNeverUsed) {
    // Built in code so the reader's clean-up does not drop the bad index first.
    GeomObj m;
    ASSERT_EQ(m.display.vertices.resize(2), 0);
    m.display.vertices[0] = Vec3(0, 0, 0);
    m.display.vertices[1] = Vec3(1, 1, 1);
    ASSERT_EQ(m.rest.copyFrom(m.display), 0);
    MorphChannel* c = m.addMorphChannel("bad", 2, 3);
    ASSERT_NE(c, nullptr);
    const int idx[3] = {1, 5, -3};
    for (int j = 0; j < 3; ++j) {
        c->vertexIndex[j] = idx[j];
        c->target[j] = Vec3(2, 2, 2);
    }
    m.computeDeltas();
    c->weight = 100.0f;
    blendMorphs(&m);
    expectVec(m.display.vertices[1], 2, 2, 2, "valid point");
    expectVec(m.display.vertices[0], 0, 0, 0, "untouched");
}

// Bones "b1" at (1,0,0) and "b2" at (0,0,2); the mesh sits at the origin.
struct SkinScene {
    // The bones are plain groups. The skin's third name, "nobody", matches no object, so bone
    // index 2 stays unresolved. If loading fails the pointers stay null, and each test's ASSERT on
    // mesh catches that.
    LoadedTvf t;
    GeomObj* mesh = nullptr;
    SceneObject* b1 = nullptr;
    SceneObject* b2 = nullptr;
    explicit SkinScene(const std::vector<std::vector<TvfWeight>>& weights, bool withMorph = false) {
        TvfWriter w;
        w.object(kTypeGroup, "b1");
        w.position(Vec3(1, 0, 0));
        w.object(kTypeGroup, "b2");
        w.position(Vec3(0, 0, 2));
        w.object(kTypeGeom, "body");
        w.mesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
        if (withMorph) w.morph("smile", 3, {{1, {3, 0, 0}, 0}});
        w.skin({"b1", "b2", "nobody"}, weights);
        if (!t.load(w)) return;
        mesh = meshNamed(t, "body");
        b1 = t.find("b1");
        b2 = t.find("b2");
    }
    // World transforms are refreshed first because updateSkin reads the bones' world matrices. A
    // moved bone has no effect until both calls run.
    void pose() {
        updateWorldTransforms(t.root);
        updateSkin(mesh);
    }
};

// Each bone adds its motion since the bind pose, scaled by its weight. Vertex 0 gets 0.5·(0,1,0) +
// 0.5·(0,0,1) = (0,0.5,0.5), vertex 1 follows b1 alone to (2,1,0), and vertex 2 follows b2 alone
// to (0,2,1).
TEST(Skinning, HalfAndHalfWeightsEndHalfwayBetweenTheBones) {
    SkinScene s({{{0, 0.5f}, {1, 0.5f}}, {{0, 1.0f}}, {{1, 1.0f}}});
    ASSERT_NE(s.mesh, nullptr);
    ASSERT_TRUE(s.mesh->isSkinned());
    s.b1->position = Vec3(1, 1, 0); // moved up by 1
    s.b2->position = Vec3(0, 0, 3); // moved forward by 1
    s.pose();
    expectVec(s.mesh->display.vertices[0], 0, 0.5f, 0.5f, "shared vertex");
    expectVec(s.mesh->display.vertices[1], 2, 1, 0, "b1 only");
    expectVec(s.mesh->display.vertices[2], 0, 2, 1, "b2 only");
}

// Vertex 1 at (2,0,0) carries a total weight of 0.8 on an unmoved bone, giving 0.8·(2,0,0) =
// (1.6,0,0).
TEST(Skinning, WeightsAreNotNormalised) {
    SkinScene s({{{0, 0.5f}, {1, 0.3f}}, {{0, 0.8f}}, {{1, 1.0f}}});
    ASSERT_NE(s.mesh, nullptr);
    s.pose();
    // 0.8 in all shrinks the vertex toward the world origin by 20 %.
    expectVec(s.mesh->display.vertices[1], 1.6f, 0, 0, "weights 0.8");
    expectVec(s.mesh->display.vertices[2], 0, 2, 0, "weight 1");
}

// The mesh is moved to z 5 and b1 by (0,0,1). The vertex with no weights takes the mesh's matrix,
// (2,0,0) to (2,0,5). Vertex 2 skips its -1 and 0 entries and follows b1 at weight 1, from (0,2,0)
// to (0,2,1).
TEST(Skinning, UnresolvedBonesAndEmptyListsAndZeroWeights) {
    // Vertex 0: only the missing bone; vertex 1: no weights; vertex 2: a
    // negative and a zero weight next to a full one.
    SkinScene s({{{2, 1.0f}}, {}, {{0, -1.0f}, {1, 0.0f}, {0, 1.0f}}});
    ASSERT_NE(s.mesh, nullptr);
    s.mesh->position = Vec3(0, 0, 5);
    s.b1->position = Vec3(1, 0, 1);
    s.pose();
    expectVec(s.mesh->display.vertices[0], 0, 0, 0, "collapses to the origin");
    expectVec(s.mesh->display.vertices[1], 2, 0, 5, "follows the mesh's own world matrix");
    expectVec(s.mesh->display.vertices[2], 0, 2, 1, "only the positive weight counts");
}

// At weight 100 the "smile" target moves vertex 1 from (2,0,0) to (3,0,0) in preSkin. Skinning
// then lifts both vertices by b1's 5 in y, and a weight of 0 returns vertex 1 to (2,5,0).
TEST(Skinning, MorphsAreCarriedByTheSkeleton) {
    SkinScene s({{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}}, true);
    ASSERT_NE(s.mesh, nullptr);
    ASSERT_EQ(s.mesh->morphChannelCount(), 1);
    s.mesh->morphChannel(0)->weight = 100.0f;
    blendMorphs(s.mesh);
    // The display mesh is the skin's output: blending alone leaves it.
    expectVec(s.mesh->preSkin.vertices[1], 3, 0, 0, "morphed pre-skin shape");
    s.b1->position = Vec3(1, 5, 0);
    s.pose();
    expectVec(s.mesh->display.vertices[1], 3, 5, 0, "morph moved with the bone");
    expectVec(s.mesh->display.vertices[0], 0, 5, 0, "unmorphed vertex moved with the bone");
    s.mesh->morphChannel(0)->weight = 0.0f;
    blendMorphs(s.mesh);
    s.pose();
    expectVec(s.mesh->display.vertices[1], 2, 5, 0, "morph released");
}

} // namespace
