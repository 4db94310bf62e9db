/*
 * Builds the demo puppet by issuing TvfWriter calls object by object. Each object call is followed
 * by the mesh, morph, skin, transform, camera or light calls that belong to it, and materials and
 * animation keys come after all objects. The file and its Picture textures are then saved. Meshes
 * come from parametric grids in MeshData, and append concatenates several parts into one object.
 * Morph targets pick vertices by position tests and move them.
 */
#include "tvf/DemoScene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/CameraObj.h"
#include "scene/KeyList.h"
#include "scene/SceneObject.h"
#include "tvf/DemoPicture.h"
#include "tvf/TvfWriter.h"

namespace {
constexpr float kPi = 3.14159265f;

// The vectors v and uv run in parallel, one entry per vertex, and each triangle in f holds indices
// into v.
struct MeshData {
    std::vector<Vec3> v;
    std::vector<std::pair<float, float>> uv;
    std::vector<TvfTriangle> f;

    void append(const MeshData& m) {
        // Appended triangles are shifted by the current vertex count. Appending to a 297-vertex
        // mesh turns the new part's index 0 into 297.
        int base = static_cast<int>(v.size());
        v.insert(v.end(), m.v.begin(), m.v.end());
        uv.insert(uv.end(), m.uv.begin(), m.uv.end());
        for (const TvfTriangle& t : m.f)
            f.push_back({t.a + base, t.b + base, t.c + base});
    }
};

// A grid of (rows + 1) x (cols + 1) vertices from a parametric surface,
// triangles facing outwards for a surface whose u runs anticlockwise seen from outside.
template <typename Fn> MeshData surface(int rows, int cols, Fn point) {
    MeshData m;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            // The last column repeats u=1 and the top row t=1. On closed surfaces those points
            // coincide with the first ones but get their own texture coordinates, so textures do
            // not smear across the seam.
            float u = static_cast<float>(c) / cols, t = static_cast<float>(r) / rows;
            m.v.push_back(point(u, t));
            m.uv.emplace_back(u, t);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Vertices a and b sit side by side in row r, while d and e are the same columns in
            // row r + 1. Each cell is split into two triangles with matching winding.
            int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            m.f.push_back({a, b, e});
            m.f.push_back({a, e, d});
        }
    return m;
}

// A sphere; u = 0.5 faces -y (towards the default camera), t runs bottom to top.
MeshData sphere(Vec3 centre, Vec3 radius, int rings, int segments) {
    return surface(rings, segments, [&](float u, float t) {
        // At u=0.5, lon is -π/2, so the point lies at -y. Lat runs from -π/2 at t=0 to π/2 at t=1,
        // which collapses the first and last rows onto the poles.
        float lon = (u - 0.5f) * 2.0f * kPi - kPi / 2.0f;
        float lat = (t - 0.5f) * kPi;
        return Vec3(centre.x + radius.x * std::cos(lat) * std::cos(lon),
                    centre.y + radius.y * std::cos(lat) * std::sin(lon), centre.z + radius.z * std::sin(lat));
    });
}

// A tube around an axis from a to b (the axis along x or z).
MeshData tube(Vec3 a, Vec3 b, float radius, int rings, int segments, bool alongX) {
    return surface(rings, segments, [&](float u, float t) {
        float ang = u * 2.0f * kPi;
        Vec3 p = vecLerp(a, b, t);
        // With alongX the ring lies in the y-z plane around an x-direction axis; otherwise it lies
        // in the x-y plane around a z-direction axis.
        if (alongX) return Vec3(p.x, p.y - radius * std::sin(ang), p.z + radius * std::cos(ang));
        return Vec3(p.x + radius * std::cos(ang), p.y + radius * std::sin(ang), p.z);
    });
}

MeshData plane(float size, int cells) {
    // The square is centred on the origin at z=0. For the floor, 240 units over 20 cells gives
    // 12-unit squares.
    return surface(cells, cells,
                   [&](float u, float t) { return Vec3((u - 0.5f) * size, (t - 0.5f) * size, 0.0f); });
}

// ---- Textures ----

// The face texture follows the head's sphere mapping: u 0.5 is the front,
// v 0.5 the equator. The lower-left corner holds the eye picture the eye
// geometry maps onto.
Picture faceTexture() {
    Picture p(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            p.set(x, y, 236, 188, 150);
    // In pixels, x=128 is u=0.5, the front, and y=128 is the equator, so the mouth and cheeks sit
    // below it. The hair rows from 200 up cover the crown.
    p.disc(128, 100, 20, 6, 150, 40, 50);  // mouth
    p.disc(128, 102, 16, 3, 90, 20, 30);   // lips' gap
    p.disc(108, 112, 6, 4, 240, 150, 140); // cheeks
    p.disc(148, 112, 6, 4, 240, 150, 140);
    p.disc(128, 125, 3, 6, 215, 160, 125); // nose
    for (int y = 200; y < 256; ++y)        // hair
        for (int x = 0; x < 256; ++x)
            p.set(x, y, 90, 55, 30);
    for (int y = 0; y < 32; ++y) // eye picture
        for (int x = 0; x < 32; ++x)
            p.set(x, y, 250, 250, 250);
    p.disc(16, 16, 7, 7, 60, 110, 200);
    p.disc(16, 16, 3, 3, 10, 10, 10);
    return p;
}

Picture stripes(int r1, int g1, int b1, int r2, int g2, int b2) {
    Picture p(64, 64, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Bands are 8 rows tall, giving 8 alternating bands over 64 rows.
            bool band = (y / 8) % 2 == 0;
            p.set(x, y, band ? r1 : r2, band ? g1 : g2, band ? b1 : b2);
        }
    return p;
}

Picture checker() {
    Picture p(128, 128, 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The squares are 16 pixels wide, making an 8 x 8 board.
            bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            p.set(x, y, dark ? 70 : 150, dark ? 90 : 170, dark ? 70 : 140);
        }
    return p;
}

Picture visorTexture() {
    Picture p(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p.set(x, y, 80, 200, 255, 90 + y);
    return p;
}

Picture capeTexture() {
    Picture p(128, 128, 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // In the bottom 12 rows, which are the cape's t=0 hem, alternate 6-pixel columns turn
            // fully transparent to form a fringe.
            bool fringe = y < 12 && (x / 6) % 2 == 0;
            p.set(x, y, 170, 30, 40, fringe ? 0 : 255);
        }
    return p;
}

// Indices of the vertices of m that pass the test.
template <typename Fn> std::vector<int> select(const MeshData& m, Fn test) {
    // The indices come out in ascending order.
    std::vector<int> out;
    for (size_t i = 0; i < m.v.size(); ++i)
        if (test(m.v[i])) out.push_back(static_cast<int>(i));
    return out;
}

template <typename Fn>
std::vector<TvfMorphPoint> morphOf(const MeshData& m, const std::vector<int>& idx, Fn move) {
    std::vector<TvfMorphPoint> pts;
    // Each point keeps the vertex's own index, its moved position and an extra value of 0.
    for (int i : idx)
        pts.push_back({i, move(m.v[static_cast<size_t>(i)]), 0.0f});
    return pts;
}
} // namespace

int writeDemoScene(const std::string& folder) {
    const Vec3 headCentre(0, 0, 72);
    TvfWriter w;
    w.object(kTypeGroup, "puppet");
    w.keptFloat(30.0f);

    // Torso and legs.
    w.object(kTypeGeom, "body", "puppet");
    // The torso is a tube of radius 11 from z=22 to 58, capped by a flattened sphere. The legs are
    // two thin tubes at x=±5 reaching down to z=0.
    MeshData body = tube(Vec3(0, 0, 22), Vec3(0, 0, 58), 11.0f, 8, 32, false);
    body.append(sphere(Vec3(0, 0, 58), Vec3(11, 11, 4), 6, 32));
    body.append(tube(Vec3(-5, 0, 0), Vec3(-5, 0, 24), 3.5f, 6, 16, false));
    body.append(tube(Vec3(5, 0, 0), Vec3(5, 0, 24), 3.5f, 6, 16, false));
    w.mesh(body.v, body.f, body.uv);
    w.meshMaterial("cloth");

    // Head with eyes; the eyes map onto the eye picture of the face texture.
    w.object(kTypeGeom, "head", "puppet");
    // The grid has 29 x 41 = 1189 vertices. eyeBase is taken before the eyes are appended, so the
    // eye vertices are exactly eyeBase up to the end.
    MeshData head = sphere(headCentre, Vec3(13, 12, 14), 28, 40);
    const int eyeBase = static_cast<int>(head.v.size());
    for (float ex : {-5.0f, 5.0f}) {
        MeshData eye = sphere(Vec3(ex, -10.5f, headCentre.z + 3), Vec3(2.6f, 1.6f, 2.6f), 8, 12);
        for (auto& uv : eye.uv)
            uv = {0.02f + uv.first * 0.1f, 0.02f + uv.second * 0.1f};
        head.append(eye);
    }
    w.mesh(head.v, head.f, head.uv);
    w.meshMaterial("skin");
    auto mouth = [&](const Vec3& p) {
        // This selects front vertices (y < -6) within 7 of the centre line, between z 63 and 71.
        // The eyes span z 72.4..77.6, so none of their vertices qualify.
        return p.y < -6 && std::fabs(p.x) < 7 && p.z > headCentre.z - 9 && p.z < headCentre.z - 1;
    };
    std::vector<int> mouthIdx = select(head, mouth);
    std::vector<int> lowerIdx =
        select(head, [&](const Vec3& p) { return mouth(p) && p.z < headCentre.z - 4.5f; });
    std::vector<int> eyeIdx;
    for (int i = eyeBase; i < static_cast<int>(head.v.size()); ++i)
        eyeIdx.push_back(i);
    // Every morph is given the full vertex count, eyes included.
    const int points = static_cast<int>(head.v.size());
    // morphKeys below refers to channels by their position in this order: 0 MouthOpen, 3 Smile, 4
    // Blink.
    w.morph("MouthOpen", points,
            morphOf(head, lowerIdx, [&](Vec3 p) { return vecAdd(p, Vec3(0, 0.8f, -3.0f)); }));
    w.morph("Oo", points,
            morphOf(head, mouthIdx, [&](Vec3 p) { return Vec3(p.x * 0.55f, p.y - 1.5f, p.z); }));
    w.morph("Ee", points, morphOf(head, mouthIdx, [&](Vec3 p) {
                // Ee widens the mouth by 30% and squeezes it vertically to 60% about z = 67.5.
                return Vec3(p.x * 1.3f, p.y, headCentre.z - 4.5f + (p.z - (headCentre.z - 4.5f)) * 0.6f);
            }));
    w.morph("Smile", points, morphOf(head, mouthIdx, [&](Vec3 p) {
                // Smile raises the corners in proportion to |x|: by 2.2 at |x| = 7 and by nothing
                // at the centre line.
                return Vec3(p.x * 1.1f, p.y, p.z + 2.2f * std::fabs(p.x) / 7.0f);
            }));
    w.morph("Blink", points, morphOf(head, eyeIdx, [&](Vec3 p) {
                // Blink flattens each eye to 8% of its height about z = 75 and nudges it back by
                // 0.4.
                return Vec3(p.x, p.y + 0.4f, headCentre.z + 3 + (p.z - (headCentre.z + 3)) * 0.08f);
            }));

    // A transparent visor in front of the eyes.
    w.object(kTypeGeom, "visor", "head");
    MeshData visor = surface(2, 8, [&](float u, float t) {
        float ang = (u - 0.5f) * 1.6f;
        // The visor is an arc of radius 15 about (0, 1), spanning ±0.8 rad around the front. It
        // rises from z=71 to 79, which covers the eyes at z=75.
        return Vec3(15.0f * std::sin(ang), -15.0f * std::cos(ang) + 1.0f, headCentre.z + t * 8.0f - 1.0f);
    });
    w.mesh(visor.v, visor.f, visor.uv);
    w.meshMaterial("visor");

    // A hat without a texture.
    w.object(kTypeGeom, "hat", "head");
    // The crown is a tube of radius 8 from z=83 to 94, above the head top at 86. The brim is a
    // sphere flattened to 1 unit thick with a radius of 15.
    MeshData hat = tube(Vec3(0, 0, headCentre.z + 11), Vec3(0, 0, headCentre.z + 22), 8.0f, 3, 24, false);
    hat.append(sphere(Vec3(0, 0, headCentre.z + 11), Vec3(15, 15, 1), 4, 24));
    w.mesh(hat.v, hat.f, hat.uv);
    w.meshMaterial("hat");

    // A two-sided cape behind the body.
    w.object(kTypeGeom, "cape", "puppet");
    MeshData cape = surface(6, 10, [&](float u, float t) {
        float x = (u - 0.5f) * 26.0f;
        // The cape sits at y 12..18, behind the body's radius of 11. It bulges 2 units at
        // mid-width and flares 4 further out at its t=0 hem, spanning z 14..58.
        return Vec3(x, 12.0f + 2.0f * std::sin(u * kPi) + (1.0f - t) * 4.0f, 14.0f + t * 44.0f);
    });
    w.mesh(cape.v, cape.f, cape.uv);
    w.meshMaterial("cape");

    // The left arm hangs as a plain mesh.
    w.object(kTypeGeom, "armL", "puppet");
    MeshData armL = tube(Vec3(-11, 0, 54), Vec3(-16, 0, 30), 3.0f, 8, 16, false);
    w.mesh(armL.v, armL.f, armL.uv);
    w.meshMaterial("armSkin");

    // The right arm is skinned to a shoulder and an elbow bone.
    w.object(kTypeDummy, "shoulderR", "puppet");
    // The shoulder is at the top of the torso. The elbow's 13 along x, added to the shoulder's 11,
    // gives x=24, the midpoint of armR, where the weight blend is centred.
    w.position(Vec3(11, 0, 54));
    w.object(kTypeDummy, "elbowR", "shoulderR");
    w.position(Vec3(13, 0, 0));
    w.object(kTypeGeom, "armR", "puppet");
    // The 16 rings give the blend zone around the elbow enough vertices to bend smoothly.
    MeshData armR = tube(Vec3(11, 0, 54), Vec3(37, 0, 54), 3.0f, 16, 16, true);
    w.mesh(armR.v, armR.f, armR.uv);
    w.meshMaterial("armSkin");
    std::vector<std::vector<TvfWeight>> weights;
    for (const Vec3& p : armR.v) {
        float t = (p.x - 11.0f) / 26.0f;
        // Here t is 0 at the shoulder and 1 at the hand. The elbow weight is 0 up to t=0.4 and 1
        // from t=0.6, linear in between; x=24 gives t=0.5, an even split.
        float elbow = t < 0.4f ? 0.0f : (t > 0.6f ? 1.0f : (t - 0.4f) / 0.2f);
        std::vector<TvfWeight> list;
        // Bone index 0 is shoulderR and 1 is elbowR, matching the name list passed to skin(). Each
        // vertex carries one or two weights summing to 1.
        if (elbow < 1.0f) list.push_back({0, 1.0f - elbow});
        if (elbow > 0.0f) list.push_back({1, elbow});
        weights.push_back(list);
    }
    w.skin({"shoulderR", "elbowR"}, weights);

    // The floor.
    w.object(kTypeGeom, "floor");
    MeshData floor = plane(240.0f, 20);
    w.mesh(floor.v, floor.f, floor.uv);
    w.meshMaterial("floor");

    // Cameras: one aimed at its target, one looking along its own axis.
    w.object(kTypeCamera, "camFront");
    w.position(Vec3(30, -150, 70));
    w.camera(40.0f, kFovVertical, 1);
    // The reader links a camera target only to the camera object decoded just before it, so this
    // must immediately follow camFront.
    w.object(kTypeCameraTarget, "camFront.target");
    w.position(Vec3(0, 0, 50));
    w.object(kTypeCamera, "camSide");
    w.position(Vec3(-170, 0, 55));
    w.rotation(Vec3(0, 0, -90));
    w.camera(45.0f, kFovVertical, 1);

    // Lights.
    w.object(kTypeLight, "keyLight");
    w.position(Vec3(80, -120, 160));
    w.light(Vec3(1.0f, 0.92f, 0.8f), 1);
    w.object(kTypeLightTarget, "keyLight.target");
    w.object(kTypeLight, "fillLight");
    w.position(Vec3(-120, -60, 60));
    w.light(Vec3(0.45f, 0.5f, 0.65f), 1);
    w.object(kTypeLightTarget, "fillLight.target");

    // Materials.
    auto material = [&](const char* name, Vec3 diffuse, const char* texture, int flags = 0,
                        Vec3 tiling = Vec3(1, 1, 1)) {
        // Ambient is 30% of diffuse and specular is a fixed dim grey. A texture is set only when
        // one is named.
        TvfMaterialDesc m;
        m.name = name;
        m.ambient = vecScale(diffuse, 0.3f);
        m.diffuse = diffuse;
        m.specular = Vec3(0.1f, 0.1f, 0.1f);
        if (texture) m.texture = texture;
        m.flags = flags;
        m.textureTiling = tiling;
        w.material(m);
    };
    material("skin", Vec3(1, 1, 1), "face.tga");
    // A tiling of (4, 2) repeats the stripes 4 times around u and twice along t.
    material("cloth", Vec3(1, 1, 1), "cloth.tga", 0, Vec3(4, 2, 1));
    material("armSkin", Vec3(0.62f, 0.45f, 0.36f), nullptr);
    material("hat", Vec3(0.08f, 0.1f, 0.3f), nullptr);
    material("visor", Vec3(1, 1, 1), "visor.tga");
    material("cape", Vec3(1, 1, 1), "cape.tga", 1);
    material("floor", Vec3(1, 1, 1), "floor.tga", 0, Vec3(6, 6, 1));

    // Idle (frames 0-60): the body breathes and the head looks around, a blink at 1 s.
    w.vec3Keys("puppet", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, 1.2f}}, {2.0f, {0, 0, 0}}});
    w.vec3Keys(
        "head", kChannelRotation,
        {{0.0f, {0, 0, 0}}, {0.7f, {0, 0, 18}}, {1.4f, {0, 0, -18}}, {2.0f, {0, 0, 0}}, {5.0f, {0, 0, 0}}});
    // Channel 4, Blink, closes fully for 0.2 s around 1 s and again around 4 s.
    w.morphKeys("head", 4, {{0.9f, 0}, {1.0f, 100}, {1.1f, 0}, {3.9f, 0}, {4.0f, 100}, {4.1f, 0}});
    // Wave (frames 75-150): the right arm rises, the forearm waves and the mouth talks.
    w.vec3Keys(
        "shoulderR", kChannelRotation,
        {{0.0f, {0, 0, 0}}, {2.5f, {0, 0, 0}}, {3.0f, {0, -60, 0}}, {4.6f, {0, -60, 0}}, {5.0f, {0, 0, 0}}});
    // The elbow bends -40 about y and swings ±30 about z every 0.3 s, a wave of four half-swings.
    w.vec3Keys("elbowR", kChannelRotation,
               {{0.0f, {0, 0, 0}},
                {3.0f, {0, -40, 0}},
                {3.3f, {0, -40, 30}},
                {3.6f, {0, -40, -30}},
                {3.9f, {0, -40, 30}},
                {4.2f, {0, -40, -30}},
                {4.6f, {0, -40, 0}},
                {5.0f, {0, 0, 0}}});
    // Channel 0, MouthOpen, opens and closes unevenly to look like talking while the arm waves.
    w.morphKeys("head", 0, {{2.5f, 0}, {2.8f, 80}, {3.0f, 10}, {3.3f, 90}, {3.6f, 0}, {4.0f, 60}, {4.3f, 0}});
    w.morphKeys("head", 3, {{2.5f, 0}, {3.0f, 100}, {4.5f, 100}, {5.0f, 0}});

    const std::string base = folder.empty() ? std::string(".") : folder;
    // Every file is attempted, and the ORed codes are reduced to 0 or -1.
    int rc = w.save(base + "/puppet.tvf");
    rc |= faceTexture().save(base + "/face.tga");
    rc |= stripes(60, 120, 200, 40, 80, 150).save(base + "/cloth.tga");
    rc |= checker().save(base + "/floor.tga");
    rc |= visorTexture().save(base + "/visor.tga");
    rc |= capeTexture().save(base + "/cape.tga");
    return rc == 0 ? 0 : -1;
}
