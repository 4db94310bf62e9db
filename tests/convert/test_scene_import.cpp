#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "convert/SceneImporter.h"
#include "convert/TransformParts.h"
#include "image/TgaReader.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/MaterialObj.h"
#include "support/GltfFixtures.h"
#include "support/TvfTestSupport.h"

namespace {

class SceneImport : public ::testing::Test {
  protected:
    void SetUp() override { dir = makeTempDir("import"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Converts the file and loads the result with the TVF reader.
    SceneObject* convertAndLoad(const std::string& path, ImportOptions options = {}) {
        options.textureFolder = dir;
        options.textureStem = "out";
        TvfWriter w;
        const int rc = importSceneFile(path, options, &w, &report);
        EXPECT_EQ(rc, 0) << report.error;
        if (rc != 0) return nullptr;
        return loaded.load(w, "out.tvf");
    }
    bool warned(const std::string& part) const {
        for (const std::string& w : report.warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }

    std::string dir;
    ImportReport report;
    LoadedTvf loaded;
};

Vec3 turn(const Vec3& degrees, const Vec3& v) {
    const Matrix4d m = rotationMatrix(degrees);
    return Vec3(static_cast<float>(m.a1 * v.x + m.a2 * v.y + m.a3 * v.z),
                static_cast<float>(m.b1 * v.x + m.b2 * v.y + m.b3 * v.z),
                static_cast<float>(m.c1 * v.x + m.c2 * v.y + m.c3 * v.z));
}

#define EXPECT_VEC_NEAR(a, b, tol)                                                                           \
    do {                                                                                                     \
        const Vec3 a_ = (a), b_ = (b);                                                                       \
        EXPECT_NEAR(a_.x, b_.x, tol);                                                                        \
        EXPECT_NEAR(a_.y, b_.y, tol);                                                                        \
        EXPECT_NEAR(a_.z, b_.z, tol);                                                                        \
    } while (0)

TEST_F(SceneImport, TexturedCubeKeepsItsVerticesUvsAndTextureUpright) {
    ASSERT_TRUE(convertAndLoad(writeTexturedCubeGltf(dir)));
    auto* cube = dynamic_cast<GeomObj*>(loaded.find("cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->display.vertexCount(), 24);
    EXPECT_EQ(cube->display.faceCount(), 12);
    EXPECT_EQ(cube->display.uvCount(), 24);
    EXPECT_EQ(cube->display.textureFaceCount(), 12);
    // glTF's y up becomes z up: the cube's lift of 1 goes to z.
    EXPECT_VEC_NEAR(cube->position, Vec3(0, 0, 1), 1e-5f);
    for (int i = 0; i < cube->display.vertexCount(); ++i) {
        const Vec3& v = cube->display.vertices[i];
        EXPECT_NEAR(std::fabs(v.x), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.y), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.z), 1.0f, 1e-5f);
    }
    ASSERT_NE(cube->material, nullptr);
    EXPECT_STREQ(cube->material->name, "checker");
    EXPECT_STREQ(cube->material->textureName, "out-cube-checker.tga");
    // The texture beside the scene reads back with the picture's top-left
    // (red) texel at the top of the bottom-row-first image.
    std::unique_ptr<Image> img(TgaReader().read((dir + "/out-cube-checker.tga").c_str()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->channels, 3);
    EXPECT_EQ(img->readPixel(0, 3) & 0xffffff, 0x0000ffu); // top-left red
    EXPECT_EQ(img->readPixel(0, 2) & 0xffffff, 0xffffffu); // below it white
    EXPECT_TRUE(warned("physically based"));
}

TEST_F(SceneImport, ATextureIsFoundWhateverTheCaseOfItsName) {
    // The scene names "cube-checker.png"; the file on disk is spelt otherwise,
    // as a scene made on a desktop that ignores case may have it.
    const std::string scene = writeTexturedCubeGltf(dir);
    std::filesystem::rename(dir + "/cube-checker.png", dir + "/Cube-CHECKER.PNG");
    ASSERT_TRUE(convertAndLoad(scene));
    EXPECT_FALSE(warned("not found")) << (report.warnings.empty() ? "" : report.warnings[0]);
    auto* cube = dynamic_cast<GeomObj*>(loaded.find("cube"));
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(cube->material, nullptr);
    EXPECT_STREQ(cube->material->textureName, "out-cube-checker.tga");
    std::unique_ptr<Image> img(TgaReader().read((dir + "/out-cube-checker.tga").c_str()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->readPixel(0, 3) & 0xffffff, 0x0000ffu);
}

TEST_F(SceneImport, SkinnedArmCarriesBonesWeightsMorphAndKeys) {
    ASSERT_TRUE(convertAndLoad(writeSkinnedArmGltf(dir)));
    SceneObject* upper = loaded.find("upper");
    SceneObject* lower = loaded.find("lower");
    auto* arm = dynamic_cast<GeomObj*>(loaded.find("armMesh"));
    ASSERT_TRUE(upper && lower && arm);
    EXPECT_STREQ(lower->parent->name, "upper");
    EXPECT_STREQ(upper->parent->name, "armature");
    EXPECT_VEC_NEAR(lower->position, Vec3(0, 0, 1), 1e-5f);

    ASSERT_TRUE(arm->isSkinned());
    ASSERT_EQ(arm->skin.boneCount(), 2);
    EXPECT_EQ(arm->skin.bones[0].object, upper);
    EXPECT_EQ(arm->skin.bones[1].object, lower);
    ASSERT_EQ(arm->skin.vertexCount(), arm->display.vertexCount());
    // Each vertex's weights by its height (z after the axis change).
    for (int v = 0; v < arm->display.vertexCount(); ++v) {
        const float h = arm->display.vertices[v].z;
        const SkinVertex& sv = arm->skin.vertices[v];
        float toUpper = 0, toLower = 0;
        for (int k = 0; k < sv.weightCount; ++k)
            (sv.weights[k].bone == 0 ? toUpper : toLower) += sv.weights[k].weight;
        const float wantLower = h < 0.5f ? 0.0f : (h < 1.5f ? 0.5f : 1.0f);
        EXPECT_NEAR(toLower, wantLower, 1e-5f) << "vertex at height " << h;
        EXPECT_NEAR(toUpper + toLower, 1.0f, 1e-5f);
    }

    ASSERT_EQ(arm->morphChannelCount(), 1);
    MorphChannel* bend = arm->morphChannel(0);
    EXPECT_STREQ(bend->name, "Bend");
    EXPECT_EQ(bend->movedCount(), 2);
    for (int j = 0; j < bend->movedCount(); ++j) {
        const Vec3 rest = arm->rest.vertices[bend->vertexIndex[j]];
        EXPECT_NEAR(rest.z, 2.0f, 1e-5f);
        EXPECT_VEC_NEAR(vecSub(bend->target[j], rest), Vec3(0.5f, 0, 0), 1e-5f);
    }
    float weight = -1;
    ASSERT_EQ(bend->weightKeys.evaluate(0.0, &weight), 0);
    EXPECT_NEAR(weight, 0.0f, 1e-4f);
    bend->weightKeys.evaluate(1.0, &weight);
    EXPECT_NEAR(weight, 100.0f, 1e-3f);

    // Keys sampled at 30 per second over the one-second clip.
    EXPECT_EQ(lower->rotationKeys.count(), 31);
    EXPECT_EQ(lower->positionKeys.count(), 31);
    Vec3 r;
    lower->rotationKeys.evaluate(1.0, &r);
    // 90 degrees about glTF's z (toward the viewer) is about -y here: x goes to z.
    EXPECT_VEC_NEAR(turn(r, Vec3(1, 0, 0)), Vec3(0, 0, 1), 1e-4f);
    lower->positionKeys.evaluate(0.5, &r);
    EXPECT_VEC_NEAR(r, Vec3(0, 0, 1), 1e-5f);
}

TEST_F(SceneImport, SpinningBoneKeysNeverJumpMoreThanHalfATurn) {
    ASSERT_TRUE(convertAndLoad(writeSkinnedArmGltf(dir)));
    SceneObject* upper = loaded.find("upper");
    ASSERT_TRUE(upper);
    const Vec3KeyList& keys = upper->rotationKeys;
    ASSERT_EQ(keys.count(), 31);
    for (int k = 1; k < keys.count(); ++k) {
        const Vec3 a = keys.keys()[k - 1].value, b = keys.keys()[k].value;
        EXPECT_LE(std::fabs(b.x - a.x), 180.0f);
        EXPECT_LE(std::fabs(b.y - a.y), 180.0f);
        EXPECT_LE(std::fabs(b.z - a.z), 180.0f);
    }
    // A whole turn about the up axis, keyed by the angles one by one, ends a
    // full turn (or none) from where it began and passes through the half turn.
    Vec3 half;
    keys.evaluate(0.5, &half);
    EXPECT_VEC_NEAR(turn(half, Vec3(1, 0, 0)), Vec3(-1, 0, 0), 1e-3f);
    Vec3 quarter;
    keys.evaluate(0.25, &quarter);
    // glTF's +y turn takes x toward -z there, which is +y here.
    EXPECT_VEC_NEAR(turn(quarter, Vec3(1, 0, 0)), Vec3(0, 1, 0), 1e-3f);
}

TEST_F(SceneImport, CameraAndLightKeepTheirValues) {
    ASSERT_TRUE(convertAndLoad(writeCameraLightGltf(dir)));
    auto* cam = dynamic_cast<CameraObj*>(loaded.find("cam"));
    auto* lamp = dynamic_cast<LightObj*>(loaded.find("lamp"));
    ASSERT_TRUE(cam && lamp);
    EXPECT_EQ(cam->fovType, kFovVertical);
    EXPECT_NEAR(cam->fov, 0.6f * 180.0f / 3.14159265f, 0.01f);
    EXPECT_VEC_NEAR(cam->position, Vec3(0, -5, 1), 1e-5f);
    // It looks along glTF's -z, which is the camera's own +y here: no target needed.
    EXPECT_EQ(cam->target, nullptr);
    const Vec3 ahead = vecSub(transformPoint(cam->worldMatrix, cam->localLookAt), cam->worldPosition);
    EXPECT_VEC_NEAR(vecNormalise(ahead), Vec3(0, 1, 0), 1e-4f);
    EXPECT_TRUE(warned("clipping planes"));

    EXPECT_EQ(lamp->on, 1);
    EXPECT_VEC_NEAR(lamp->colour, Vec3(1, 0.5f, 0.25f), 1e-5f);
    EXPECT_VEC_NEAR(lamp->position, Vec3(2, -4, 3), 1e-5f);
    // The scene has its own light, so none is added.
    EXPECT_EQ(loaded.find("importLight"), nullptr);
}

TEST_F(SceneImport, ScaleAndUpAxisOptions) {
    ImportOptions options;
    options.scale = 100.0f;
    options.upAxis = 'z';
    ASSERT_TRUE(convertAndLoad(writeTexturedCubeGltf(dir), options));
    auto* cube = dynamic_cast<GeomObj*>(loaded.find("cube"));
    ASSERT_TRUE(cube);
    EXPECT_VEC_NEAR(cube->position, Vec3(0, 100, 0), 1e-3f);
    EXPECT_NEAR(std::fabs(cube->display.vertices[0].x), 100.0f, 1e-3f);
    // No light in the source: one is added so the scene is not drawn dark.
    auto* light = dynamic_cast<LightObj*>(loaded.find("importLight"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->on, 1);
}

TEST(EulerAngles, DecomposeComposesBackAndUnwrapStaysNear) {
    const Vec3 cases[] = {{10, 20, 30}, {-170, 45, 170}, {0, 90, 0}, {0, -90, 30}, {179, -1, -179}};
    for (const Vec3& c : cases) {
        TransformParts p;
        p.rotation = c;
        p.position = Vec3(1, 2, 3);
        p.scale = Vec3(2, 3, 4);
        const TransformParts back = decompose(compose(p));
        const Matrix4d a = compose(p), b = compose(back);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(a[r][k], b[r][k], 1e-4) << c.x << " " << c.y << " " << c.z;
    }
    const Vec3 u = unwrapEuler(Vec3(-175, 0, 0), Vec3(170, 0, 0));
    EXPECT_NEAR(u.x, 185.0f, 1e-4f);
    // The other triple for the same turn is taken when it lies closer.
    const Vec3 v = unwrapEuler(Vec3(180, 10, 180), Vec3(0, 170, 0));
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 170.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
}

} // namespace
