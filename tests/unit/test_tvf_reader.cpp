/*
 * Tests for TvfReader, which reads a block-structured scene file from memory or from disk into a
 * tree of SceneObject nodes whose materials live in a TextureLibrary. TvfWriter builds each file
 * block by block, and LoadedTvf loads it and exposes the root, name lookup, the captured log lines
 * and the library. The tests cover file errors, the log format, node properties, how Parent blocks
 * and key lists find objects by name, and camera targets. They also cover meshes with normals and
 * materials, key lists, morph channels, skins and terrain. Truncated, misaligned and hostile
 * counts must leave a usable tree, and the post-load pass must pose world and bind transforms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/TvfTestSupport.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/TerrainObj.h"

namespace {

// A unit square in the xy plane; the two faces (0, 1, 2) and (0, 2, 3) wind counter-clockwise seen
// from +z.
const std::vector<Vec3> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<TvfTriangle> kQuadFaces = {{0, 1, 2}, {0, 2, 3}};

// Gives null both for an unknown name and for a non-geometry object, so callers can test the
// result instead of casting blindly.
GeomObj* meshNamed(const LoadedTvf& t, const char* name) {
    SceneObject* o = t.find(name);
    return o && o->typeCode() == kTypeGeom ? static_cast<GeomObj*>(o) : nullptr;
}

// n must not exceed the file size; the cut always removes bytes from the end, as a truncated file
// would.
std::vector<unsigned char> withoutLastBytes(const TvfWriter& w, size_t n) {
    std::vector<unsigned char> b = w.bytes();
    b.resize(b.size() - n);
    return b;
}

} // namespace

// Both entry points return null when no TextureLibrary is given, and lastError stays 0, so a
// missing library is not reported as a file error.
TEST(TvfReader, RefusesWithoutMaterialLibrary) {
    TvfWriter w;
    SceneSet scene;
    TvfReader reader;
    EXPECT_EQ(
        reader.readSceneFromMemory(&scene.root, "x", w.bytes().data(), w.bytes().size(), nullptr, nullptr),
        nullptr);
    EXPECT_EQ(reader.readScene(&scene.root, ".", "whatever.tvf", nullptr, nullptr), nullptr);
    EXPECT_EQ(reader.lastError(), 0);
}

TEST(TvfReader, FileErrors) {
    const std::string dir = makeTempDir("reader");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/empty.tvf", std::ios::binary).close();
    std::ofstream(dir + "/text.tvf", std::ios::binary) << "hello world";
    TvfWriter good;
    ASSERT_EQ(good.save(dir + "/good.tvf"), 0);

    // -1 means the file could not be opened; -2 means it opened but was empty or not a scene file.
    const struct {
        const char* file;
        int error;
    } cases[] = {{"missing.tvf", -1}, {"empty.tvf", -2}, {"text.tvf", -2}};
    for (const auto& c : cases) {
        SceneSet scene;
        TextureLibrary lib;
        TvfReader reader;
        EXPECT_EQ(reader.readScene(&scene.root, dir.c_str(), c.file, &lib, nullptr), nullptr) << c.file;
        EXPECT_EQ(reader.lastError(), c.error) << c.file;
    }
    {
        SceneSet scene;
        TextureLibrary lib;
        TvfReader reader;
        // A directory that cannot be entered reports the same -1 as a missing file.
        const std::string missingDir = dir + "/no-such-dir";
        EXPECT_EQ(reader.readScene(&scene.root, missingDir.c_str(), "good.tvf", &lib, nullptr), nullptr);
        EXPECT_EQ(reader.lastError(), -1);
    }
    // The directory is only entered for the load.
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    SceneSet scene;
    TextureLibrary lib;
    TvfReader reader;
    // On success the root is named after the file, not the directory.
    SceneObject* root = reader.readScene(&scene.root, dir.c_str(), "good.tvf", &lib, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "good.tvf");
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    // The loaded tree is released before the directory is removed.
    clearTree(root);
    std::filesystem::remove_all(dir);
}

TEST(TvfReader, SignatureOnlyGivesAnEmptyRootAndLogsEachBlock) {
    TvfWriter w;
    w.header(kTypeGeom);
    LoadedTvf t;
    ASSERT_NE(t.load(w, "scene.tvf"), nullptr);
    EXPECT_STREQ(t.root->name, "scene.tvf");
    ASSERT_EQ(t.root->childCount(), 1);
    // A header-only object still becomes one child of the root. Each block read appears in the
    // log, and the final header read that reaches the end of the file is logged with the last
    // values again.
    const std::vector<std::string> expected = {
        "Loading scene.tvf\n",
        "Read Block OBJ  4609620 ((null)), len=4\n",
        "Read Block OBJ  20 (GeomObj), len=0\n",
        // The header read that meets the end of the file is logged too.
        "Read Block OBJ  20 (GeomObj), len=0\n",
    };
    EXPECT_EQ(t.log, expected);

    LoadedTvf empty;
    // A writer with nothing added still loads, giving a root with no children.
    ASSERT_NE(empty.load(TvfWriter()), nullptr);
    EXPECT_EQ(empty.root->childCount(), 0);
}

TEST(TvfReader, LogFormatsPerBlockClass) {
    TvfWriter w;
    w.block(kTvfType | 12, "abcd", 4);
    w.block(kTvfProperty | 999, "abc", 3);
    w.block(0x84000000u | 55, "", 0); // bit 26 is not shown
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    // TYPE blocks log their full id (1073741836 is kTvfType | 12), while property blocks log only
    // the low part (999 and 55).
    EXPECT_TRUE(t.logged("Read Block TYPE 1073741836 ((null)), len=4"));
    EXPECT_TRUE(t.logged("Read Block PROP 999 ((null)), len=3"));
    EXPECT_TRUE(t.logged("Read Block PROP 55 ((null)), len=0"));
}

TEST(TvfReader, LogFileOnlyWhenSwitchedOn) {
    const std::string dir = makeTempDir("log");
    const std::string logPath = dir + "/tvLog.txt";
    TvfWriter w;
    w.object(kTypeGroup, "thing");
    // The off pass runs first, so the file can only exist because of the on pass, and its first
    // two lines come from that load under LoadedTvf's default name.
    for (int on : {0, 1}) {
        LoadedTvf t;
        t.reader.setLogFileName(logPath.c_str());
        t.reader.setLogging(on);
        ASSERT_NE(t.load(w), nullptr);
        EXPECT_EQ(std::filesystem::exists(logPath), on == 1);
    }
    std::ifstream in(logPath);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "Loading test.tvf");
    EXPECT_EQ(second, "Read Block OBJ  4609620 ((null)), len=4");
    std::filesystem::remove_all(dir);
}

TEST(TvfReader, NodePropertiesAndPropertyBeforeAnyObject) {
    TvfWriter w;
    w.position(Vec3(9, 9, 9)); // no object yet: skipped
    w.name("lost");
    w.object(kTypeDummy, "dummy");
    w.position(Vec3(1, 2, 3));
    w.rotation(Vec3(10, 20, 30));
    w.scale(Vec3(2, 2, 2));
    w.offsetPosition(Vec3(4, 5, 6));
    w.offsetRotation(Vec3(7, 8, 9));
    w.offsetScale(Vec3(3, 3, 3));
    w.wireColour(0x00FF00);
    w.keptFloat(30.0f);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    ASSERT_EQ(t.root->childCount(), 1);
    SceneObject* d = t.find("dummy");
    ASSERT_NE(d, nullptr);
    // A dummy reports typeCode 10 but keeps kTypeDummy as its kind, and every transform, offset
    // and wire colour block lands on it.
    EXPECT_EQ(d->typeCode(), 10);
    EXPECT_EQ(d->kind, kTypeDummy);
    EXPECT_FLOAT_EQ(d->position.z, 3.0f);
    EXPECT_FLOAT_EQ(d->rotation.y, 20.0f);
    EXPECT_FLOAT_EQ(d->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(d->offsetPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(d->offsetRotation.z, 9.0f);
    EXPECT_FLOAT_EQ(d->offsetScale.y, 3.0f);
    EXPECT_EQ(d->wireColour, 0x00FF00);
    EXPECT_EQ(t.find("lost"), nullptr);
    EXPECT_TRUE(t.logged("   Name: dummy"));
}

TEST(TvfReader, VisibilityFlags) {
    // 0x40000000 and 1 hide the object; 2 and 0 leave it visible. Both the current and the
    // authored visibility take the same value.
    const struct {
        int flags;
        int visible;
    } cases[] = {{0x40000000, 0}, {1, 0}, {2, 1}, {0, 1}};
    for (const auto& c : cases) {
        TvfWriter w;
        w.object(kTypeGroup, "o");
        w.flags(c.flags);
        LoadedTvf t;
        ASSERT_NE(t.load(w), nullptr);
        EXPECT_EQ(t.find("o")->visible, c.visible) << c.flags;
        EXPECT_EQ(t.find("o")->authoredVisible, c.visible) << c.flags;
    }
}

TEST(TvfReader, LongNameKeeps63CharactersAndStaysAligned) {
    const std::string longName(100, 'n');
    TvfWriter w;
    w.object(kTypeGroup, longName);
    w.position(Vec3(1, 2, 3));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    SceneObject* o = t.root->child(0);
    ASSERT_NE(o, nullptr);
    // The name is cut to 63 characters, and the position that follows still reads correctly, so
    // the rest of the long name block was skipped.
    EXPECT_EQ(std::string(o->name), std::string(63, 'n'));
    EXPECT_FLOAT_EQ(o->position.y, 2.0f);
}

TEST(TvfReader, NameEndsAtItsFirstZeroByte) {
    TvfWriter w;
    w.header(kTypeGroup);
    // The 5-byte name block holds "ab", a zero byte and "cd"; the name ends at the zero byte, and
    // the following block still starts in the right place.
    w.block(kTvfProperty | kPropName, "ab\0cd", 5);
    w.position(Vec3(0, 0, 1));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    SceneObject* o = t.root->child(0);
    EXPECT_STREQ(o->name, "ab");
    EXPECT_FLOAT_EQ(o->position.z, 1.0f);
}

TEST(TvfReader, ParentBlocksBuildTheTreeAndNeverACycle) {
    TvfWriter w;
    w.object(kTypeGroup, "a");
    w.object(kTypeGroup, "b", "a");
    // "B" finds the object named "b", so parent names match without regard to case.
    w.object(kTypeGroup, "c", "B");
    // An unknown parent name leaves the object under the root.
    w.object(kTypeGroup, "orphan", "nobody");
    // An object named as its own parent would close a cycle: it stays put.
    w.object(kTypeGroup, "self");
    w.parent("self");
    // A later Parent block moves the object again; one naming the object
    // itself after that leaves it where the earlier one put it.
    w.object(kTypeGroup, "mover", "a");
    w.parent("c");
    w.parent("mover");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    EXPECT_EQ(t.find("b")->parent, t.find("a"));
    EXPECT_EQ(t.find("c")->parent, t.find("b"));
    EXPECT_EQ(t.find("orphan")->parent, t.root);
    EXPECT_EQ(t.find("self")->parent, t.root);
    EXPECT_EQ(t.find("mover")->parent, t.find("c"));
    EXPECT_TRUE(t.logged("   Parent: self"));
    // Every walk ends: the whole tree holds the root and its six objects.
    SceneObject* all[16];
    int count = 0;
    // collect reports 7 entries: the root plus a, b, c, orphan, self and mover.
    EXPECT_EQ(t.root->collect(all, 16, &count), 7);
}

TEST(TvfReader, ParentsAreFoundByNameAsTheTreeSearchFindsThem) {
    // The objects a parent name or a key list names, in the cases where a
    // name alone does not say which: renamed objects, namesakes (the first in
    // the tree's depth-first order wins), paths and the file root's own name.
    TvfWriter w;
    w.object(kTypeGroup, "first");
    w.object(kTypeGroup, "later");
    w.name("Renamed");                  // "later" is no longer a name
    w.object(kTypeGroup, "x", "LATER"); // so this stays under the root
    w.object(kTypeGroup, "y", "renamed");
    w.object(kTypeGroup, "twin"); // root's second-to-last child...
    w.object(kTypeGroup, "holder", "first");
    w.object(kTypeGroup, "twin", "holder"); // ...and a twin below "first", earlier in the walk
    w.object(kTypeGroup, "z", "twin");
    // A "holder::twin" path picks the twin below holder, the same object that the bare name "twin"
    // finds first.
    w.object(kTypeGroup, "p", "holder::twin");
    // The file's own name, "named.tvf", resolves to the root.
    w.object(kTypeGroup, "q", "named.tvf");
    w.object(kTypeGroup, "", "y");
    w.object(kTypeGroup, "r");
    // An empty parent name finds the unnamed object that sits under y, so r is moved there.
    w.parent("");
    // A key list names its object the same way, so these keys land on the inner twin.
    w.vec3Keys("twin", kChannelPosition, {{0.0f, Vec3(1, 2, 3)}, {1.0f, Vec3(4, 5, 6)}});
    LoadedTvf t;
    ASSERT_NE(t.load(w, "named.tvf"), nullptr);
    SceneObject* renamed = t.find("Renamed");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(t.find("x")->parent, t.root);
    EXPECT_EQ(t.find("y")->parent, renamed);
    SceneObject* innerTwin = t.find("holder::twin");
    ASSERT_NE(innerTwin, nullptr);
    EXPECT_EQ(t.find("twin"), innerTwin);
    EXPECT_EQ(t.find("z")->parent, innerTwin);
    EXPECT_EQ(t.find("p")->parent, innerTwin);
    EXPECT_EQ(innerTwin->positionKeys.count(), 2);
    EXPECT_EQ(t.find("q")->parent, t.root);
    SceneObject* unnamed = t.find("y")->child(0);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(t.find("r")->parent, unnamed);
}

TEST(TvfReader, ALongChainOfParentsIsBuiltInOrder) {
    // Each group the parent of the next: every parent is found by its name.
    const int kChain = 3000;
    // Each g_i names g_(i-1) as its parent, which must already exist, so the tree is one chain
    // 3000 deep.
    TvfWriter w;
    for (int i = 0; i < kChain; ++i)
        w.object(kTypeGroup, "g" + std::to_string(i), i ? "g" + std::to_string(i - 1) : std::string());
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    ASSERT_EQ(t.root->childCount(), 1);
    SceneObject* o = t.root->child(0);
    for (int i = 0; i < kChain; ++i) {
        ASSERT_NE(o, nullptr) << i;
        EXPECT_EQ(std::string(o->name), "g" + std::to_string(i));
        // Every level has exactly one child except the last, which has none.
        ASSERT_EQ(o->childCount(), i + 1 < kChain ? 1 : 0) << i;
        o = o->child(0);
    }
}

TEST(TvfReader, CameraTargetLinksOnlyRightAfterACamera) {
    TvfWriter w;
    w.object(kTypeCamera, "cam1");
    w.camera(60.0f, kFovVertical, 7);
    w.object(kTypeCameraTarget, "cam1.target");
    w.object(kTypeCamera, "cam2");
    w.object(kTypeGroup, "between");
    w.object(kTypeCameraTarget, "cam2.target");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    auto* cam1 = static_cast<CameraObj*>(t.find("cam1"));
    auto* cam2 = static_cast<CameraObj*>(t.find("cam2"));
    EXPECT_EQ(cam1->target, t.find("cam1.target"));
    // cam2's target came after "between", not straight after cam2, so it stays unlinked.
    EXPECT_EQ(cam2->target, nullptr);
    EXPECT_FLOAT_EQ(cam1->fov, 60.0f);
    EXPECT_EQ(cam1->fovType, kFovVertical);
    EXPECT_EQ(cam1->cameraFlag, 7);
    EXPECT_EQ(t.find("cam1.target")->typeCode(), 10);
    // The unlinked target still exists as a plain object with y = 1.0, although no position block
    // was written for it.
    EXPECT_FLOAT_EQ(t.find("cam2.target")->position.y, 1.0f);
}

TEST(TvfReader, KindSpecificBlocksOnOtherKindsAreSkipped) {
    TvfWriter w;
    w.object(kTypeGroup, "group");
    w.camera(10.0f, kFovVertical, 1);
    w.light(Vec3(1, 0, 0), 1);
    w.vertices(kQuad);
    w.terrainSetting(5);
    w.meshMaterial("mat");
    w.position(Vec3(1, 1, 1)); // still read in line after the skipped blocks
    w.object(kTypeLight, "lamp");
    w.light(Vec3(0.5f, 0.25f, 1), 3);
    w.object(kTypeLightTarget, "lamp.target");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    EXPECT_FLOAT_EQ(t.find("group")->position.x, 1.0f);
    EXPECT_EQ(t.library->materialCount(), 0);
    auto* lamp = static_cast<LightObj*>(t.find("lamp"));
    // The group's camera, light, vertex, terrain and material blocks were all skipped, and the
    // light's on value of 3 reads back as 1 for the lamp.
    EXPECT_EQ(lamp->on, 1);
    EXPECT_FLOAT_EQ(lamp->colour.y, 0.25f);
    EXPECT_EQ(t.find("lamp.target")->typeCode(), 10);
}

TEST(TvfReader, MeshArraysNormalsAndMaterial) {
    TvfWriter w;
    w.object(kTypeGeom, "quad");
    w.mesh(kQuad, kQuadFaces, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.faceInts({{5, 6}, {7, 8}});
    w.meshMaterial("Paint");
    // The block is named "paint" while the mesh asked for "Paint"; the material keeps the mesh's
    // spelling and still takes these values.
    w.material({"paint",
                {0.1f, 0.2f, 0.3f},
                {0.4f, 0.5f, 0.6f},
                {0.7f, 0.8f, 0.9f},
                "wood.tga",
                {0.5f, 0, 0},
                {1, 2, 3},
                {2, 2, 1},
                0x40000000,
                0.75f});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "quad");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->display.vertexCount(), 4);
    EXPECT_EQ(g->display.uvCount(), 4);
    EXPECT_EQ(g->display.faceCount(), 2);
    EXPECT_EQ(g->display.textureFaceCount(), 2);
    ASSERT_EQ(g->display.faceRecordCount(), 2);
    // Face record 1 takes the second pair of face ints, so extra[0] is 7.
    EXPECT_EQ(g->display.faceRecords[1].extra[0], 7);
    // Counter-clockwise in the xy plane: normals along +z.
    for (int f = 0; f < 2; ++f) {
        EXPECT_FLOAT_EQ(g->display.faceRecords[f].faceNormal.z, 1.0f);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(g->display.faceRecords[f].vertexNormal[c].z, 1.0f);
    }
    // Neither morphs nor skin: no copies.
    EXPECT_EQ(g->rest.vertexCount(), 0);
    ASSERT_NE(g->material, nullptr);
    MaterialObj* m = g->material;
    EXPECT_STREQ(m->name, "Paint");
    EXPECT_EQ(m->owner, &t.scene->root);
    EXPECT_FLOAT_EQ(m->ambient[2], 0.3f);
    // The diffuse colour gains a fourth component of 1.0 that the file does not give.
    EXPECT_FLOAT_EQ(m->diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(m->specular[0], 0.7f);
    EXPECT_STREQ(m->textureName, "wood.tga");
    // The texture name is stored, but hasTexture stays 0 because no texture hook is set.
    EXPECT_EQ(m->hasTexture, 0);
    EXPECT_FLOAT_EQ(m->textureOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(m->secondOffset.z, 3.0f);
    EXPECT_FLOAT_EQ(m->textureTiling.x, 2.0f);
    EXPECT_EQ(m->flags, 0x40000000);
    EXPECT_FLOAT_EQ(m->selfIllumination, 0.75f);
}

TEST(TvfReader, SmoothNormalsAverageSharedVertices) {
    // Two faces folded at a right angle along the shared edge (0,1).
    TvfWriter w;
    w.object(kTypeGeom, "fold");
    // Face 1 runs (1, 0, 0) to (0, 0, 0) to (0, 0, 1): (v0 - v1) x (v3 - v1) = (-1, 0, 0) x (-1,
    // 0, 1) = (0, 1, 0).
    w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "fold");
    const FaceRecord* r = g->display.faceRecords.data();
    EXPECT_FLOAT_EQ(r[0].faceNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(r[1].faceNormal.y, 1.0f);
    // The shared vertices average (0, 0, 1) and (0, 1, 0), and normalising gives (0, h, h) with h
    // = 1/sqrt 2.
    const float h = 1.0f / std::sqrt(2.0f);
    // Shared vertex 0: corner 0 of face 0 and corner 1 of face 1.
    EXPECT_NEAR(r[0].vertexNormal[0].y, h, 1e-6);
    EXPECT_NEAR(r[0].vertexNormal[0].z, h, 1e-6);
    EXPECT_NEAR(r[1].vertexNormal[1].z, h, 1e-6);
    // Vertex 2 belongs to face 0 only.
    EXPECT_FLOAT_EQ(r[0].vertexNormal[2].z, 1.0f);
}

TEST(TvfReader, MaterialBlocksBeforeTheMeshAreSkipped) {
    TvfWriter w;
    TvfMaterialDesc early;
    early.name = "early";
    early.ambient = Vec3(1, 1, 1);
    w.material(early);
    w.object(kTypeGeom, "mesh");
    // The material is created here by name, after its block was already passed, so its ambient
    // stays 0.
    w.meshMaterial("early");
    TvfMaterialDesc unused;
    unused.name = "unused";
    // No mesh asks for "unused", so this block adds nothing to the library.
    w.material(unused);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    ASSERT_EQ(t.library->materialCount(), 1);
    EXPECT_FLOAT_EQ(t.library->material(0)->ambient[0], 0.0f);
    EXPECT_EQ(t.library->findMaterial(nullptr, "unused"), nullptr);
}

TEST(TvfReader, FullMaterialTableLeavesMeshWithoutMaterial) {
    TvfWriter w;
    for (int i = 0; i <= 100; ++i) {
        w.object(kTypeGeom, "m" + std::to_string(i));
        w.meshMaterial("mat" + std::to_string(i));
    }
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    // The library holds at most 100 materials; the 101st request gets none, and its mesh is left
    // without a material.
    EXPECT_EQ(t.library->materialCount(), 100);
    EXPECT_NE(meshNamed(t, "m99")->material, nullptr);
    EXPECT_EQ(meshNamed(t, "m100")->material, nullptr);
}

TEST(TvfReader, TextureBlockCallsTheHook) {
    struct Seen {
        MaterialObj* material = nullptr;
        std::string file, options;
    } seen;
    TvfWriter w;
    w.object(kTypeGeom, "mesh");
    w.meshMaterial("m");
    TvfMaterialDesc d;
    d.name = "m";
    d.texture = "skin.tga";
    w.material(d);
    LoadedTvf t;
    // The hook receives the context, the material, the texture file name and an empty options
    // string; setting hasTexture inside it is the hook's own choice.
    t.reader.setTextureHook(
        [](void* ctx, MaterialObj* m, const char* file, const char* options) {
            auto* s = static_cast<Seen*>(ctx);
            s->material = m;
            s->file = file;
            s->options = options;
            m->hasTexture = 1;
        },
        &seen);
    ASSERT_NE(t.load(w), nullptr);
    EXPECT_EQ(seen.material, meshNamed(t, "mesh")->material);
    EXPECT_EQ(seen.file, "skin.tga");
    // The material the hook saw is the one that the mesh ended up with.
    EXPECT_EQ(seen.options, "");
}

TEST(TvfReader, KeyListsForObjectsAndMorphChannels) {
    TvfWriter w;
    w.object(kTypeGeom, "face");
    w.mesh(kQuad, kQuadFaces);
    w.morph("smile", 4, {{2, {1, 1, 1}, 0.5f}});
    w.morph("blink", 4, {{3, {0, 2, 0}, 0.0f}});
    w.vec3Keys("face", kChannelPosition, {{0.0f, {0, 0, 0}}, {2.0f, {10, 0, 0}}});
    w.vec3Keys("FACE", kChannelRotation, {{1.0f, {0, 90, 0}}});
    // Channel 1 is the second morph channel, so these three weight keys go to morphChannel(1).
    w.morphKeys("face", 1, {{0.0f, 0.0f}, {1.0f, 100.0f}, {3.0f, 0.0f}});
    w.morphKeys("face", 2, {{0.0f, 50.0f}}); // only two channels
    w.vec3Keys("nobody", kChannelPosition, {{0.0f, {1, 1, 1}}});
    w.object(kTypeGroup, "after");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "face");
    EXPECT_EQ(g->positionKeys.count(), 2);
    EXPECT_EQ(g->rotationKeys.count(), 1);
    EXPECT_EQ(g->scaleKeys.count(), 0);
    Vec3 v;
    // Position keys at t = 0 and t = 2 with x = 0 and x = 10 give x = 5 at t = 1.
    g->positionKeys.evaluate(1.0, &v);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_EQ(g->morphChannel(0)->weightKeys.count(), 0);
    EXPECT_EQ(g->morphChannel(1)->weightKeys.count(), 3);
    EXPECT_TRUE(
        t.logged("   KeyList face  KeyValType=1073741825,keyInterpType=1073741824,keySize=8,numKeys=1,"
                 "numChannels=2"));
    // The channel-2 list and the list for "nobody" are read past without taking their keys.
    EXPECT_TRUE(t.logged("ERROR: ?? 001 ??"));
    EXPECT_NE(t.find("after"), nullptr); // blocks stayed aligned after the skipped lists
    t.scene->scanScene();
    // The scene's end time is 3.0, the latest key time in the file, which comes from the morph
    // weight keys.
    EXPECT_FLOAT_EQ(t.scene->endTime, 3.0f);
}

TEST(TvfReader, KeysOfAnotherSizeOrInterpolationAreReadAndDropped) {
    TvfWriter w;
    w.object(kTypeGroup, "o");
    const float keys[2][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}};
    // With 8-byte keys the list is still sized to 4 keys, but their values are not taken.
    w.keyListRaw("o", kKeyValueVec3, kInterpolationLinear, 8, 4, {kChannelPosition}, keys, sizeof keys);
    // An unknown interpolation drops the list entirely, leaving no scale keys.
    w.keyListRaw("o", kKeyValueVec3, 0x40000009, 16, 2, {kChannelScale}, keys, sizeof keys);
    // Linear 16-byte keys are read as a time and then x, y, z: the second key is time 1 at (4, 5,
    // 6).
    w.keyListRaw("o", kKeyValueVec3, kInterpolationLinear, 16, 2, {kChannelRotation}, keys, sizeof keys);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    SceneObject* o = t.find("o");
    Vec3 v(-1, -1, -1);
    ASSERT_EQ(o->positionKeys.count(), 4);
    o->positionKeys.getKey(0, &v);
    EXPECT_FLOAT_EQ(v.x, 0.0f); // allocated, but the 8-byte keys were not taken
    EXPECT_EQ(o->scaleKeys.count(), 0);
    ASSERT_EQ(o->rotationKeys.count(), 2);
    o->rotationKeys.getKey(1, &v);
    EXPECT_FLOAT_EQ(v.z, 6.0f);
}

TEST(TvfReader, FaceIntsWithAnotherCountAreSkippedToTheEnd) {
    TvfWriter w;
    w.object(kTypeGeom, "mesh");
    w.mesh(kQuad, kQuadFaces);
    w.faceInts({{1, 2}, {3, 4}, {5, 6}});
    w.position(Vec3(0, 0, 42));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "mesh");
    // Three pairs of face ints for two faces are skipped as a whole: extra stays 0, and the
    // position block after them is still read.
    EXPECT_EQ(g->display.faceRecords[0].extra[0], 0);
    EXPECT_FLOAT_EQ(g->position.z, 42.0f);
}

TEST(TvfReader, MorphChannelsStoreTargetsAndDeltas) {
    TvfWriter w;
    w.object(kTypeGeom, "face");
    w.mesh(kQuad, kQuadFaces);
    // Point 2 moves to (1, 3, 0) from the quad's (1, 1, 0), so its delta is (0, 2, 0); point 0
    // moves from the origin to (0, 0, 5).
    w.morph("open", 4, {{2, {1, 3, 0}, 0.25f}, {0, {0, 0, 5}, 0.0f}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "face");
    ASSERT_EQ(g->morphChannelCount(), 1);
    MorphChannel* m = g->morphChannel(0);
    EXPECT_STREQ(m->name, "open");
    EXPECT_EQ(m->pointCount, 4);
    ASSERT_EQ(m->movedCount(), 2);
    EXPECT_EQ(m->vertexIndex[0], 2);
    EXPECT_FLOAT_EQ(m->extra[0], 0.25f);
    EXPECT_FLOAT_EQ(m->delta[0].x, 0.0f);
    EXPECT_FLOAT_EQ(m->delta[0].y, 2.0f);
    EXPECT_FLOAT_EQ(m->delta[1].z, 5.0f);
    // Rest and pre-skin copies of the file's mesh.
    ASSERT_EQ(g->rest.vertexCount(), 4);
    // A mesh with morphs gets rest and pre-skin copies, including its face records.
    ASSERT_EQ(g->preSkin.faceRecordCount(), 2);
    EXPECT_FLOAT_EQ(g->rest.vertices[2].y, 1.0f);
    EXPECT_TRUE(t.logged("   MorphObject open, nPts=4,nmPts=2"));
    EXPECT_EQ(g->findMorphChannel("OPEN"), m);
}

TEST(TvfReader, HundredAndFirstMorphChannelIsRefused) {
    TvfWriter w;
    w.object(kTypeGeom, "face");
    w.mesh(kQuad, kQuadFaces);
    for (int i = 0; i < 101; ++i)
        w.morph("c" + std::to_string(i), 4, {{1, {2, 2, 2}, 0}});
    w.position(Vec3(0, 7, 0));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "face");
    // The channel count caps at 100; the 101st is logged as an error, and the blocks after it stay
    // aligned.
    EXPECT_EQ(g->morphChannelCount(), 100);
    EXPECT_TRUE(t.logged("ERROR: Couldn't add morph channel"));
    EXPECT_FLOAT_EQ(g->position.y, 7.0f);
}

TEST(TvfReader, MorphAndSkinWithoutAMesh) {
    TvfWriter w;
    w.morph("nothing", 4, {{0, {1, 1, 1}, 0}}); // no current object: skipped
    w.object(kTypeGroup, "group");
    w.morph("onGroup", 4, {{0, {1, 1, 1}, 0}});
    // A skin on a group is skipped as well; only the morph failure is checked in the log.
    w.skin({"bone"}, {{{0, 1.0f}}});
    w.position(Vec3(3, 0, 0));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    EXPECT_TRUE(t.logged("ERROR: Couldn't add morph channel"));
    EXPECT_FLOAT_EQ(t.find("group")->position.x, 3.0f);
}

TEST(TvfReader, SkinBonesResolveAndBind) {
    TvfWriter w;
    w.object(kTypeGroup, "boneA");
    w.position(Vec3(1, 0, 0));
    w.object(kTypeGeom, "body");
    w.position(Vec3(0, 0, 2));
    w.mesh(kQuad, kQuadFaces);
    // The bones are one real object, one unknown name and an 80-character name. The vertex lists
    // give two weights, three weights with bone indices 7 and -1, no weights, and one weight on
    // bone 2.
    w.skin({"boneA", "missingBone", std::string(80, 'x')},
           {{{0, 0.5f}, {1, 0.5f}}, {{0, 1.0f}, {7, 1.0f}, {-1, 1.0f}}, {}, {{2, 1.0f}}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "body");
    ASSERT_TRUE(g->isSkinned());
    Skin& s = g->skin;
    ASSERT_EQ(s.boneCount(), 3);
    EXPECT_EQ(s.bones[0].object, t.find("boneA"));
    EXPECT_EQ(s.bones[1].object, nullptr);
    EXPECT_EQ(std::strlen(s.bones[2].name), 63u);
    ASSERT_EQ(s.vertexCount(), 4);
    EXPECT_EQ(s.vertices[0].weightCount, 2);
    // Indices outside the three bones are dropped, leaving only bone 0's weight.
    EXPECT_EQ(s.vertices[1].weightCount, 1); // bones 7 and -1 were dropped
    EXPECT_EQ(s.vertices[2].weightCount, 0);
    // Vertex 0 (0,0,0) at the mesh's bind pose (0,0,2), in boneA's bind space (1,0,0).
    const Vec3 local = s.vertices[0].weights[0].local;
    // Vertex 0 at (0, 0, 0) plus the mesh's (0, 0, 2) is (0, 0, 2) in the world; minus boneA's (1,
    // 0, 0) that gives (-1, 0, 2).
    EXPECT_FLOAT_EQ(local.x, -1.0f);
    EXPECT_FLOAT_EQ(local.z, 2.0f);
    EXPECT_EQ(g->rest.vertexCount(), 4);
}

TEST(TvfReader, TerrainRowsAndValues) {
    TvfWriter w;
    w.object(kTypeTerrain, "land");
    w.terrainSetting(3);
    // Rows of 2, 1 and 0 points give 3 rows and 3 points in all.
    w.terrainRows({{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}}, {}});
    // Values follow the row layout: row 0 keeps 5 and 6 and not the third value 99, and row 1
    // takes 7.
    w.terrainValues({{5, 6, 99}, {7}, {8}, {9}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    auto* land = static_cast<TerrainObj*>(t.find("land"));
    ASSERT_EQ(land->typeCode(), kTypeTerrain);
    EXPECT_EQ(land->setting, 3);
    EXPECT_EQ(land->rowCount(), 3);
    EXPECT_EQ(land->rowPointCount(0), 2);
    EXPECT_EQ(land->getPointValue(0, 1), 6);
    EXPECT_EQ(land->getPointValue(1, 0), 7);
    EXPECT_EQ(land->totalPoints(), 3);
    Vec3 p;
    land->getPoint(1, 0, &p);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
}

TEST(TvfReader, TruncatedFileKeepsWhatWasRead) {
    TvfWriter w;
    w.object(kTypeGroup, "first");
    w.object(kTypeGroup, "second");
    w.position(Vec3(1, 2, 3));
    // Each cut lands inside the last position block, so both objects survive but the position is
    // never applied.
    for (size_t cut : {size_t{4}, size_t{10}, size_t{14}}) {
        LoadedTvf t;
        ASSERT_NE(t.load(withoutLastBytes(w, cut)), nullptr) << cut;
        EXPECT_NE(t.find("first"), nullptr);
        EXPECT_NE(t.find("second"), nullptr);
        EXPECT_FLOAT_EQ(t.find("second")->position.x, 0.0f);
    }
}

TEST(TvfReader, NegativeSkipIsLoggedAndEndsTheRead) {
    TvfWriter w;
    w.object(kTypeGroup, "before");
    // A block whose length field is -16 is logged and ends the read; nothing after it, here
    // "after", is created.
    w.blockWithLength(kTvfProperty | 4242, -16, nullptr, 0);
    w.object(kTypeGroup, "after");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    EXPECT_TRUE(t.logged("ERROR: SkipBlock < 0  (-16)"));
    EXPECT_NE(t.find("before"), nullptr);
    EXPECT_EQ(t.find("after"), nullptr);
}

TEST(TvfReader, CountsBeyondTheFileAreRefusedWithoutAllocating) {
    // 0x7FFFFFF0 is far larger than any of these files, and -5 is negative; both must be refused
    // before any allocation.
    const int huge = 0x7FFFFFF0;
    // Each case: a mesh, one hostile block, then a block that must not crash.
    std::vector<std::pair<const char*, TvfWriter>> cases;
    // Each case uses its own writer: a valid quad mesh, one hostile block, and a trailing group
    // that the reader must reach or stop before without crashing.
    auto add = [&](const char* label, auto&& fill) {
        TvfWriter w;
        w.object(kTypeGeom, "mesh");
        w.mesh(kQuad, kQuadFaces);
        fill(w);
        w.object(kTypeGroup, "tail");
        cases.emplace_back(label, std::move(w));
    };
    for (uint32_t prop :
         {kPropVertices, kPropUvs, kPropFaces, kPropTextureFaces, kPropFaceNormals, kPropFaceInts}) {
        add("mesh count", [&](TvfWriter& w) {
            w.beginBlock(kTvfProperty | prop);
            w.putInt(huge);
            w.endBlock();
        });
        add("negative mesh count", [&](TvfWriter& w) {
            w.beginBlock(kTvfProperty | prop);
            w.putInt(-5);
            w.endBlock();
        });
    }
    add("morph moved count", [&](TvfWriter& w) {
        w.beginBlock(kTypeMorph);
        w.putCountedString("m");
        w.putInt(4);
        w.putInt(huge);
        w.endBlock();
    });
    add("morph name length", [&](TvfWriter& w) {
        w.beginBlock(kTypeMorph);
        w.putInt(huge);
        w.endBlock();
    });
    add("skin bone count", [&](TvfWriter& w) {
        w.beginBlock(kTypeSkin);
        w.putInt(huge);
        w.putInt(1);
        w.endBlock();
    });
    add("skin weight count", [&](TvfWriter& w) {
        w.beginBlock(kTypeSkin);
        w.putInt(0);
        w.putInt(1);
        w.putInt(huge);
        w.endBlock();
    });
    add("key count", [&](TvfWriter& w) {
        w.keyListRaw("mesh", kKeyValueVec3, kInterpolationLinear, 16, huge, {kChannelPosition}, nullptr, 0);
    });
    add("key size", [&](TvfWriter& w) {
        w.keyListRaw("mesh", kKeyValueVec3, kInterpolationLinear, huge, 2, {kChannelPosition}, nullptr, 0);
    });
    add("channel count", [&](TvfWriter& w) {
        w.beginBlock(kTvfProperty | kPropKeyList);
        w.putCountedString("mesh");
        for (int v : {kKeyValueVec3, kInterpolationLinear, 16, 1, huge})
            w.putInt(v);
        w.endBlock();
    });
    for (auto& [label, w] : cases) {
        LoadedTvf t;
        ASSERT_NE(t.load(w), nullptr) << label;
        GeomObj* g = meshNamed(t, "mesh");
        ASSERT_NE(g, nullptr) << label;
        // A refused count leaves the mesh with at most its 4 vertices and no keys, morphs or skin.
        EXPECT_LE(g->display.vertexCount(), 4) << label;
        EXPECT_EQ(g->positionKeys.count(), 0) << label;
        EXPECT_EQ(g->morphChannelCount(), 0) << label;
        EXPECT_FALSE(g->isSkinned()) << label;
    }
}

TEST(TvfReader, IndicesOutsideTheirTablesAreDropped) {
    TvfWriter w;
    w.object(kTypeGeom, "mesh");
    w.vertices(kQuad);
    // Face 1 names vertex 4 and face 2 names vertex -1; the quad has only vertices 0 to 3.
    w.faces({{0, 1, 2}, {0, 2, 4}, {-1, 0, 1}, {1, 2, 3}});
    w.uvs({{0, 0}, {1, 1}});
    // Texture face 3 names uv 9 of only two uvs, so face 3 is dropped together with its records.
    w.textureFaces({{0, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 9, 0}});
    w.faceNormals(std::vector<Vec3>(4));
    // Morph points 4 and -3 are outside the mesh; only point 1 survives, and its delta is (2, 2,
    // 2) - (1, 0, 0) = (1, 2, 2).
    w.morph("m", 4, {{4, {1, 1, 1}, 0}, {1, {2, 2, 2}, 0}, {-3, {0, 0, 0}, 0}});
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "mesh");
    // Faces 1 and 2 name missing vertices, face 3 a missing uv.
    ASSERT_EQ(g->display.faceCount(), 1);
    EXPECT_EQ(g->display.textureFaceCount(), 1);
    EXPECT_EQ(g->display.faceRecordCount(), 1);
    EXPECT_EQ(g->display.faces[0].c, 2);
    ASSERT_EQ(g->morphChannel(0)->movedCount(), 1);
    EXPECT_EQ(g->morphChannel(0)->vertexIndex[0], 1);
    EXPECT_FLOAT_EQ(g->morphChannel(0)->delta[0].x, 1.0f);
}

TEST(TvfReader, SkinAndMorphBeforeTheVerticesKeepTheirEntries) {
    // A mesh is finalised before each of its morph and skin blocks; entries
    // are only judged against the mesh once the whole file is read.
    TvfWriter w;
    w.object(kTypeGroup, "bone");
    w.object(kTypeGeom, "mesh");
    // The skin and morph blocks arrive before any vertices, yet their four vertex entries and
    // morph point 3 are kept.
    w.skin({"bone"}, {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}});
    w.morph("m", 4, {{3, {1, 1, 1}, 0}});
    w.mesh(kQuad, kQuadFaces);
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    GeomObj* g = meshNamed(t, "mesh");
    EXPECT_EQ(g->skin.vertexCount(), 4);
    ASSERT_EQ(g->morphChannel(0)->movedCount(), 1);
    // The copies and deltas follow the vertices that came last.
    EXPECT_EQ(g->rest.vertexCount(), 4);
    // Point 3's target (1, 1, 1) minus vertex 3 (0, 1, 0) gives a delta of (1, 0, 1).
    EXPECT_FLOAT_EQ(g->morphChannel(0)->delta[0].x, 1.0f);
    EXPECT_FLOAT_EQ(g->morphChannel(0)->delta[0].y, 0.0f);
    EXPECT_EQ(g->skin.bones[0].object, t.find("bone"));
}

TEST(TvfReader, FaceRecordCountDifferentFromFaceCount) {
    for (int records : {1, 5}) {
        TvfWriter w;
        w.object(kTypeGeom, "mesh");
        w.vertices(kQuad);
        w.faces(kQuadFaces);
        w.faceNormals(std::vector<Vec3>(static_cast<size_t>(records)));
        LoadedTvf t;
        ASSERT_NE(t.load(w), nullptr);
        GeomObj* g = meshNamed(t, "mesh");
        EXPECT_EQ(g->display.faceRecordCount(), records);
        EXPECT_FLOAT_EQ(g->display.faceRecords[0].faceNormal.z, 1.0f);
        if (records == 5) {
            // Records beyond the two faces keep a zero normal, while record 0 gets +z computed
            // from the faces.
            EXPECT_FLOAT_EQ(g->display.faceRecords[4].faceNormal.z, 0.0f);
        }
    }
}

TEST(TvfReader, ShortPayloadReadsIntoTheNextBlockWithoutHarm) {
    TvfWriter w;
    w.object(kTypeGroup, "o");
    w.block(kTvfProperty | kPropPosition, "\0\0\x80\x3f", 4); // one float instead of three
    w.object(kTypeGroup, "p");
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    // The position took the next object's header as its y and z; the name
    // block that followed it then renamed the current object.
    ASSERT_EQ(t.root->childCount(), 1);
    // Only one child exists: the bytes meant for object "p" were read as part of the position, so
    // no second object started.
    SceneObject* o = t.root->child(0);
    EXPECT_FLOAT_EQ(o->position.x, 1.0f);
    EXPECT_FLOAT_EQ(o->position.z, 0.0f);
    EXPECT_STREQ(o->name, "p");
}

TEST(TvfReader, PostLoadPosesTheTree) {
    TvfWriter w;
    w.object(kTypeGroup, "parent");
    w.position(Vec3(0, 10, 0));
    w.object(kTypeGroup, "child", "parent");
    w.position(Vec3(1, 0, 0));
    w.offsetPosition(Vec3(0, 0, 5));
    LoadedTvf t;
    ASSERT_NE(t.load(w), nullptr);
    SceneObject* c = t.find("child");
    // World position = parent (0, 10, 0) + own (1, 0, 0) + offset (0, 0, 5) = (1, 10, 5).
    EXPECT_FLOAT_EQ(c->worldPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(c->worldPosition.y, 10.0f);
    EXPECT_FLOAT_EQ(c->worldPosition.z, 5.0f);
    // Index 14 holds the bind z of 5, and index 13 of the inverse holds the negated y of -10.
    EXPECT_FLOAT_EQ(c->bindMatrix[14], 5.0f);
    EXPECT_FLOAT_EQ(c->inverseBindMatrix[13], -10.0f);
}
