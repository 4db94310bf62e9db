/*
 * Builds Assimp scenes by hand, each holding one fault, and checks how the scene converter copes
 * with them. A test makes a scene, often by changing one field of the quad from quadScene, then
 * hands it to convert. convert calls convertScene and reads the result back into a LoadedTvf only
 * when the call succeeds. Each test then checks the return code, searches the report's warnings
 * for a key phrase with warned, and looks up the objects that were loaded. The last test calls
 * importSceneFromMemory instead, so the bytes go through Assimp's own reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <assimp/scene.h>

#include "convert/SceneImporter.h"
#include "scene/GeomObj.h"
#include "support/TvfTestSupport.h"

namespace {

// Scenes Assimp could hand over, built by hand so that each holds one fault.
aiNode* addChild(aiNode* parent, const char* name) {
    auto* child = new aiNode(name);
    child->mParent = parent;
    // Assimp keeps children as a counted raw array, so it is rebuilt one longer. For example, a
    // parent with 2 children gets a 3-slot array: slots 0 and 1 are copied, the new node goes in
    // slot 2, the old array is freed and the count becomes 3.
    aiNode** children = new aiNode*[parent->mNumChildren + 1];
    for (unsigned i = 0; i < parent->mNumChildren; ++i)
        children[i] = parent->mChildren[i];
    children[parent->mNumChildren] = child;
    delete[] parent->mChildren;
    parent->mChildren = children;
    ++parent->mNumChildren;
    return child;
}

// A quad of 4 vertices and 2 triangles on node "quad".
aiScene* quadScene() {
    auto* s = new aiScene();
    s->mRootNode = new aiNode("ROOT");
    aiNode* quad = addChild(s->mRootNode, "quad");
    auto* mesh = new aiMesh();
    mesh->mName = aiString("quadMesh");
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 4;
    mesh->mVertices = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->mNumFaces = 2;
    mesh->mFaces = new aiFace[2];
    // The two triangles 0-1-2 and 0-2-3 split the unit square along its diagonal from vertex 0 to
    // vertex 2.
    const unsigned corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{corners[f][0], corners[f][1], corners[f][2]};
    }
    s->mNumMeshes = 1;
    s->mMeshes = new aiMesh* [1] { mesh };
    s->mNumMaterials = 1;
    // The mesh's material index stays at its default of 0, so one material is added for it to
    // name.
    s->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    quad->mNumMeshes = 1;
    quad->mMeshes = new unsigned[1]{0};
    return s;
}

struct Converted {
    int rc = -1;
    ImportReport report;
    LoadedTvf loaded;
    // Matching part of a warning lets a test check a key phrase without depending on the whole
    // message.
    bool warned(const std::string& part) const {
        for (const std::string& w : report.warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
};

void convert(const aiScene& s, Converted* out) {
    TvfWriter w;
    out->rc = convertScene(s, ".", ImportOptions{}, &w, &out->report);
    // On failure nothing is loaded, so loaded stays empty.
    if (out->rc == 0) out->loaded.load(w, "faults.tvf");
}

TEST(ImportFaults, SceneWithoutMeshesWarnsAndLoads) {
    aiScene s;
    s.mRootNode = new aiNode("ROOT");
    addChild(s.mRootNode, "empty");
    Converted c;
    convert(s, &c);
    ASSERT_EQ(c.rc, 0);
    EXPECT_TRUE(c.warned("no meshes"));
    ASSERT_NE(c.loaded.root, nullptr);
    EXPECT_NE(c.loaded.find("empty"), nullptr);
}

TEST(ImportFaults, SceneWithoutNodesIsAClearError) {
    // A default aiScene has no root node, which the converter must report as an error rather than
    // read.
    aiScene s;
    Converted c;
    convert(s, &c);
    EXPECT_EQ(c.rc, -1);
    EXPECT_FALSE(c.report.error.empty());
}

TEST(ImportFaults, NotANumberTransformsAndVerticesBecomeHarmless) {
    std::unique_ptr<aiScene> s(quadScene());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // a4 is the x translation of Assimp's row-major matrix, so the node's position.x is expected
    // to come out as 0.
    s->mRootNode->mChildren[0]->mTransformation.a4 = nan;
    s->mMeshes[0]->mVertices[2].y = std::numeric_limits<float>::infinity();
    Converted c;
    convert(*s, &c);
    ASSERT_EQ(c.rc, 0);
    EXPECT_TRUE(c.warned("not a number"));
    auto* quad = dynamic_cast<GeomObj*>(c.loaded.find("quad"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->position.x, 0.0f);
    for (int i = 0; i < quad->display.vertexCount(); ++i)
        EXPECT_TRUE(std::isfinite(quad->display.vertices[i].y));
}

TEST(ImportFaults, FacesNamingMissingVerticesAreLeftOut) {
    std::unique_ptr<aiScene> s(quadScene());
    // This index lies far past the 4 vertices, so the second face is dropped and one face is left.
    s->mMeshes[0]->mFaces[1].mIndices[2] = 4000000000u;
    Converted c;
    convert(*s, &c);
    ASSERT_EQ(c.rc, 0);
    EXPECT_TRUE(c.warned("faces naming vertices"));
    auto* quad = dynamic_cast<GeomObj*>(c.loaded.find("quad"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->display.faceCount(), 1);
}

TEST(ImportFaults, ThousandsOfBonesAndSixWeightsKeepTheLargestFour) {
    std::unique_ptr<aiScene> s(quadScene());
    constexpr unsigned kBones = 3000;
    aiMesh* mesh = s->mMeshes[0];
    mesh->mNumBones = kBones;
    mesh->mBones = new aiBone*[kBones];
    for (unsigned b = 0; b < kBones; ++b) {
        const std::string name = "bone" + std::to_string(b);
        addChild(s->mRootNode, name.c_str());
        auto* bone = new aiBone();
        bone->mName = aiString(name);
        // Vertex 0 has six weights 1..6 on bones 0..5; every bone moves vertex 1 a little.
        const bool six = b < 6;
        // Vertex 0 gets weights 1..6 from bones 0..5. Vertex 1 is moved by all 3000 bones, far
        // more than four.
        bone->mNumWeights = six ? 2 : 1;
        bone->mWeights = new aiVertexWeight[bone->mNumWeights];
        bone->mWeights[0] = aiVertexWeight(1, 0.001f);
        if (six) bone->mWeights[1] = aiVertexWeight(0, static_cast<float>(b + 1));
        mesh->mBones[b] = bone;
    }
    // A weight naming a vertex that does not exist.
    mesh->mBones[7]->mWeights[0].mVertexId = 99;
    Converted c;
    convert(*s, &c);
    // Bone 7's only weight names vertex 99, which does not exist; that gives the second warning.
    ASSERT_EQ(c.rc, 0);
    EXPECT_TRUE(c.warned("keep the largest"));
    EXPECT_TRUE(c.warned("weights naming no vertex"));
    auto* quad = dynamic_cast<GeomObj*>(c.loaded.find("quad"));
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(quad->isSkinned());
    EXPECT_EQ(quad->skin.boneCount(), static_cast<int>(kBones));
    const SkinVertex& v0 = quad->skin.vertices[0];
    ASSERT_EQ(v0.weightCount, 4);
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(v0.weights[k].bone, 2); // bones 2..5 carry the weights 3..6
        sum += v0.weights[k].weight;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    // Only the weights 3, 4, 5 and 6 are kept. They add up to 18, so after scaling they sum to 1
    // and the largest, sorted first, is 6/18.
    EXPECT_NEAR(v0.weights[0].weight, 6.0f / 18.0f, 1e-5f);
    // Bones are tied to the loaded objects by node name.
    EXPECT_EQ(quad->skin.bones[0].object, c.loaded.find("bone0"));
}

TEST(ImportFaults, DuplicateAndOverlongNamesAreMadeUniqueAndShort) {
    aiScene s;
    s.mRootNode = new aiNode("ROOT");
    addChild(s.mRootNode, "Twin");
    addChild(s.mRootNode, "twin");
    addChild(s.mRootNode, std::string(100, 'n').c_str());
    addChild(s.mRootNode, "a:b");
    addChild(s.mRootNode, "_ROOT_");
    Converted c;
    convert(s, &c);
    ASSERT_EQ(c.rc, 0);
    EXPECT_NE(c.loaded.find("Twin"), nullptr);
    // Names are compared without regard to case, so the second twin gets "_2". A 100-character
    // name is cut to 63 characters and ':' becomes '_'. "_ROOT_" collides with a name the
    // converter uses itself.
    EXPECT_NE(c.loaded.find("twin_2"), nullptr);
    EXPECT_NE(c.loaded.find(std::string(63, 'n').c_str()), nullptr);
    EXPECT_NE(c.loaded.find("a_b"), nullptr);
    EXPECT_NE(c.loaded.find("_ROOT__2"), nullptr);
}

TEST(ImportFaults, FilesAssimpRefusesGiveItsReason) {
    const char garbage[] = "this is not a scene at all";
    TvfWriter w;
    ImportReport report;
    // A buffer that Assimp refuses gives 1, not the -1 of a scene without nodes. The size passed
    // includes the string's closing zero.
    EXPECT_EQ(importSceneFromMemory(garbage, sizeof garbage, "glb", ImportOptions{}, &w, &report), 1);
    EXPECT_FALSE(report.error.empty());
}

} // namespace
