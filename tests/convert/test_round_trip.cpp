/*
 * Checks that the demo puppet scene comes back intact after a trip through glTF: it is written as
 * TVF, exported to glTF, imported back into a TVF writer, and then both versions are loaded side
 * by side. The fixture does this whole chain once per test, and any failing step stops that test.
 * The first test compares each object's parent by name, its kind, its mesh size, morph channels,
 * skinning and material, and the camera's target. The second poses both scenes at sampled frames
 * and compares world matrices and drawn vertices within fixed tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "convert/SceneExporter.h"
#include "convert/SceneImporter.h"
#include "scene/GeomObj.h"
#include "scene/Playback.h"
#include "support/TvfTestSupport.h"
#include "tvf/DemoScene.h"

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every object below the file root by name, with its parent's name.
std::map<std::string, std::string> treeOf(SceneObject* root) {
    std::map<std::string, std::string> tree;
    // forEachObject also visits the root itself, so it is skipped. Direct children map to "(root)"
    // so that the two roots' own names never enter the comparison. Objects that share a name
    // collapse into one entry.
    forEachObject(root, [&](SceneObject* o) {
        if (o != root)
            tree[o->name] = o->parent == root ? std::string("(root)") : std::string(o->parent->name);
    });
    return tree;
}

// The mesh's vertices in world space as drawn: a skinned mesh holds them already.
std::vector<Vec3> worldVertices(GeomObj* g) {
    std::vector<Vec3> out;
    // Skinned meshes already hold world-space vertices. All other meshes are moved through their
    // world matrix.
    for (int i = 0; i < g->display.vertexCount(); ++i)
        out.push_back(g->isSkinned() ? g->display.vertices[i]
                                     : transformPoint(g->worldMatrix, g->display.vertices[i]));
    return out;
}

// Each point of `a` lies within tol of some point of `b`; returns how many do not.
int unmatched(const std::vector<Vec3>& a, const std::vector<Vec3>& b, float tol) {
    int missing = 0;
    for (const Vec3& p : a) {
        bool found = false;
        for (const Vec3& q : b)
            if (std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol) {
                found = true;
                break;
            }
        // This only looks from a to b, which is why callers check both directions.
        if (!found) ++missing;
    }
    return missing;
}

class DemoRoundTrip : public ::testing::Test {
  protected:
    // The steps must run in this order: the export reads puppet.tvf, and the import writes its
    // textures into dir under the stem "back".
    void SetUp() override {
        dir = makeTempDir("roundtrip");
        ASSERT_EQ(writeDemoScene(dir), 0);
        ImportReport exported;
        ASSERT_EQ(exportTvfScene(dir + "/puppet.tvf", dir + "/puppet.gltf", ExportOptions{}, &exported), 0)
            << exported.error;
        ImportOptions options;
        options.textureFolder = dir;
        options.textureStem = "back";
        TvfWriter w;
        ASSERT_EQ(importSceneFile(dir + "/puppet.gltf", options, &w, &imported), 0) << imported.error;
        ASSERT_TRUE(original.load(readFile(dir + "/puppet.tvf"), "puppet.tvf"));
        ASSERT_TRUE(back.load(w, "back.tvf"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
    ImportReport imported;
    LoadedTvf original, back;
};

TEST_F(DemoRoundTrip, TreeKindsAndMaterialsComeBack) {
    EXPECT_EQ(treeOf(original.root), treeOf(back.root));
    forEachObject(original.root, [&](SceneObject* o) {
        if (o == original.root) return;
        SceneObject* b = back.find(o->name);
        ASSERT_NE(b, nullptr) << o->name;
        EXPECT_EQ(b->typeCode(), o->typeCode()) << o->name;
        auto* g = dynamic_cast<GeomObj*>(o);
        if (!g) return;
        auto* gb = dynamic_cast<GeomObj*>(b);
        ASSERT_NE(gb, nullptr);
        EXPECT_EQ(gb->display.faceCount(), g->display.faceCount()) << o->name;
        EXPECT_EQ(gb->morphChannelCount(), g->morphChannelCount()) << o->name;
        for (int c = 0; c < g->morphChannelCount(); ++c)
            EXPECT_STREQ(gb->morphChannel(c)->name, g->morphChannel(c)->name);
        EXPECT_EQ(gb->isSkinned(), g->isSkinned()) << o->name;
        ASSERT_TRUE(g->material && gb->material);
        EXPECT_STREQ(gb->material->name, g->material->name);
        // Only whether a texture is present is compared, because the import renames texture files
        // using the stem.
        EXPECT_EQ(gb->material->textureName[0] != 0, g->material->textureName[0] != 0) << o->name;
    });
    auto* camera = dynamic_cast<CameraObj*>(back.find("camFront"));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->target, nullptr);
    EXPECT_STREQ(camera->target->name, "camFront.target");
}

TEST_F(DemoRoundTrip, SameWorldTransformsAndVerticesAtSampledFrames) {
    // Frame numbers become seconds at 30 per second, so frame 87 is 2.9 s.
    for (int frame : {0, 15, 27, 30, 60, 87, 95, 99, 108, 120, 138, 150}) {
        const double t = frame / 30.0;
        poseSceneAt(original.root, t, 1);
        poseSceneAt(back.root, t, 1);
        forEachObject(original.root, [&](SceneObject* o) {
            if (o == original.root) return;
            SceneObject* b = back.find(o->name);
            ASSERT_NE(b, nullptr);
            // For cameras, only elements 12 to 14 are compared; these are the ones given the
            // positional tolerance below.
            if (o->typeCode() == kTypeCamera) {
                // glTF aims a camera by its node's turn; where it stands is what must hold.
                for (int i = 12; i < 15; ++i)
                    EXPECT_NEAR(b->worldMatrix[i], o->worldMatrix[i], 0.01f) << o->name << " frame " << frame;
                return;
            }
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(b->worldMatrix[i], o->worldMatrix[i], i >= 12 ? 0.01f : 1e-3f)
                    << o->name << " element " << i << " frame " << frame;
            auto* g = dynamic_cast<GeomObj*>(o);
            // Vertices are compared for every mesh at frame 0. At later frames they are compared
            // only for skinned or morphed meshes, since rigid meshes follow from the world
            // matrices checked above.
            if (!g || (!g->isSkinned() && g->morphChannelCount() == 0 && frame != 0)) return;
            const std::vector<Vec3> a = worldVertices(g), c = worldVertices(static_cast<GeomObj*>(b));
            // The check runs both ways so that neither side has a vertex the other lacks.
            EXPECT_EQ(unmatched(a, c, 0.01f), 0) << o->name << " frame " << frame;
            EXPECT_EQ(unmatched(c, a, 0.01f), 0) << o->name << " frame " << frame;
        });
    }
}

} // namespace
