/*
 * Builds TVF files in memory with TvfWriter: one scene using every block kind the writer offers,
 * plus a list of named smaller scenes. Some of the smaller scenes carry indices, counts and
 * lengths outside the valid ranges. Each writer call adds blocks in call order. The reader applies
 * property blocks to the most recent object block, so every property call must follow the object
 * call it belongs to.
 */
#include "tvf/TvfSamples.h"

#include "scene/CameraObj.h"
#include "scene/KeyList.h"
#include "scene/SceneObject.h"
#include "tvf/TvfReader.h"

namespace {

// The eight corners of a cube spanning -1 to 1 on each axis.
const std::vector<Vec3> kBox = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Twelve triangles, two per cube face, indexing kBox.
const std::vector<TvfTriangle> kBoxFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// Maps x and y from -1..1 to 0..1; for example, corner (1, -1, -1) gets (1, 0), so the top and
// bottom corners share UVs.
std::vector<std::pair<float, float>> boxUvs() {
    std::vector<std::pair<float, float>> uv;
    for (const Vec3& v : kBox)
        uv.emplace_back((v.x + 1) / 2, (v.y + 1) / 2);
    return uv;
}

} // namespace

TvfWriter sampleEveryBlockKind() {
    TvfWriter w;
    w.object(kTypeGroup, "world");
    w.keptFloat(30.0f);
    w.object(kTypeDummy, "rig", "world");
    w.position(Vec3(0, 0, 1));
    w.rotation(Vec3(0, 0, 45));
    w.scale(Vec3(1, 1, 1));

    w.object(kTypeGeom, "head", "rig");
    w.position(Vec3(0, 0, 2));
    w.offsetPosition(Vec3(0, 0, 0.5f));
    w.offsetRotation(Vec3(10, 0, 0));
    w.offsetScale(Vec3(1, 1, 1.5f));
    w.wireColour(0x0000FF);
    w.mesh(kBox, kBoxFaces, boxUvs());
    w.meshMaterial("skinTone");
    w.morph("smile", 8, {{2, {1.2f, 1.1f, -1}, 0}, {3, {-1.2f, 1.1f, -1}, 0}});
    w.morph("blink", 8, {{6, {1, 1, 0.8f}, 0}});
    TvfMaterialDesc skinTone;
    skinTone.name = "skinTone";
    skinTone.ambient = Vec3(0.3f, 0.2f, 0.2f);
    skinTone.diffuse = Vec3(0.9f, 0.7f, 0.6f);
    skinTone.specular = Vec3(0.1f, 0.1f, 0.1f);
    skinTone.texture = "face.tga";
    skinTone.textureTiling = Vec3(2, 2, 1);
    skinTone.flags = 1;
    skinTone.selfIllumination = 0.0f;
    w.material(skinTone);

    w.object(kTypeGroup, "boneUpper", "world");
    w.position(Vec3(0, 0, 1));
    w.object(kTypeGroup, "boneLower", "boneUpper");
    w.position(Vec3(0, 0, -1));
    w.object(kTypeGeom, "arm", "world");
    w.flags(0x40000000);
    w.mesh({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {{0, 1, 2}});
    w.meshMaterial("cloth");
    // One weight list per arm vertex, with indices into the two bones: the middle vertex is split
    // 0.5/0.5.
    w.skin({"boneUpper", "boneLower"}, {{{1, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{0, 1.0f}}});

    w.object(kTypeCamera, "camera01");
    w.position(Vec3(0, -10, 2));
    w.camera(50.0f, kFovVertical, 1);
    w.object(kTypeCameraTarget, "camera01.target");
    w.position(Vec3(0, 0, 1));

    w.object(kTypeLight, "sun");
    w.position(Vec3(5, -5, 10));
    w.light(Vec3(1, 0.95f, 0.8f), 1);
    w.object(kTypeLightTarget, "sun.target");

    w.object(kTypeTerrain, "ground");
    w.terrainSetting(2);
    // Rows of two and three points, with value rows of the same lengths.
    w.terrainRows({{{-5, -5, 0}, {5, -5, 0}}, {{-5, 5, 0}, {0, 5, 0}, {5, 5, 0}}});
    w.terrainValues({{1, 2}, {3, 4, 5}});

    TvfMaterialDesc cloth;
    cloth.name = "cloth";
    cloth.diffuse = Vec3(0.2f, 0.3f, 0.8f);
    cloth.textureOffset = Vec3(0.25f, 0, 0);
    w.material(cloth);

    // Key lists come after all objects and refer to them by name.
    w.vec3Keys("rig", kChannelPosition, {{0.0f, {0, 0, 1}}, {2.0f, {0, 0, 3}}});
    w.vec3Keys("rig", kChannelRotation, {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, 90}}, {2.0f, {0, 0, 180}}});
    w.vec3Keys("rig", kChannelScale, {{0.5f, {1, 1, 1}}});
    // Channels 0 and 1 follow the order of head's morph calls, smile then blink.
    w.morphKeys("head", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
    w.morphKeys("head", 1, {{0.25f, 0.0f}, {0.5f, 100.0f}, {0.75f, 0.0f}});
    // Raw blocks whose ids are not among the named ones, one with the type bit and one with the
    // property bit.
    w.block(kTvfType | 5, "\1\0\0\0", 4);
    w.block(kTvfProperty | 950, "\0\0\0\0", 4);
    return w;
}

std::vector<std::pair<std::string, TvfWriter>> sampleScenes() {
    std::vector<std::pair<std::string, TvfWriter>> out;
    out.emplace_back("every_block_kind.tvf", sampleEveryBlockKind());
    {
        TvfWriter w;
        out.emplace_back("signature_only.tvf", std::move(w));
    }
    {
        TvfWriter w;
        w.object(kTypeGeom, "box");
        w.mesh(kBox, kBoxFaces, boxUvs());
        // Moves opposite corners 0 and 6 outward, for example (-1, -1, -1) to (-2, -2, -2).
        w.morph("bulge", 8, {{0, {-2, -2, -2}, 0}, {6, {2, 2, 2}, 0}});
        w.morphKeys("box", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
        out.emplace_back("morph_box.tvf", std::move(w));
    }
    {
        TvfWriter w;
        w.object(kTypeGroup, "a");
        w.object(kTypeGroup, "b", "a");
        w.object(kTypeGroup, "c", "b");
        // Gives c a parent property that names c itself.
        w.parent("c");
        w.object(kTypeGeom, "skinned", "a");
        w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        // Vertex 2 weights bone index 9, while only three bones are listed.
        w.skin({"a", "b", "c"}, {{{0, 0.5f}, {2, 0.5f}}, {{1, 1.0f}}, {{9, 1.0f}}});
        out.emplace_back("hierarchy_skin.tvf", std::move(w));
    }
    {
        TvfWriter w;
        w.object(kTypeGeom, "broken");
        w.vertices(kBox);
        // Index 99 is beyond the 8 vertices and -4 is negative; two normals and one face-int entry
        // cover only part of the three faces.
        w.faces({{0, 1, 99}, {-4, 1, 2}, {1, 2, 3}});
        w.faceNormals(std::vector<Vec3>(2));
        w.faceInts({{1, 1}});
        // Vertex index 100 is out of range for the 8-vertex box.
        w.morph("bad", 8, {{100, {0, 0, 0}, 0}, {1, {1, 1, 1}, 0}});
        // A position block with a declared length of -12 and no payload.
        w.blockWithLength(kTvfProperty | kPropPosition, -12, nullptr, 0);
        out.emplace_back("bad_indices.tvf", std::move(w));
    }
    {
        TvfWriter w;
        w.object(kTypeTerrain, "t");
        // Rows of one, zero and two points, while the two value rows hold three and one values.
        w.terrainRows({{{0, 0, 0}}, {}, {{1, 1, 1}, {2, 2, 2}}});
        w.terrainValues({{1, 2, 3}, {4}});
        w.object(kTypeCamera, "c");
        // A horizontal-FOV camera with flag 0, followed by a target object that has no position.
        w.camera(35.0f, kFovHorizontal, 0);
        w.object(kTypeCameraTarget, "ct");
        out.emplace_back("terrain_camera.tvf", std::move(w));
    }
    return out;
}
