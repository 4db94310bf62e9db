/*
 * Unit tests for the scene tree and the scene set built on it: path lookup by name, parent and
 * child links, key-list lookup by channel path, per-kind type codes, visibility by depth and
 * terrain row storage. Most tests build a small tree under a SceneSet's root with the make helper,
 * then call scanScene, which fills the camera and light tables, the animation time range and the
 * count of scaled objects. The bounds test calls updateWorldTransforms first, so world positions
 * follow the positions just set. clearScene and setCurrentCamera are checked against the set's own
 * default camera and target.
 */
#include <gtest/gtest.h>

#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/SceneSet.h"
#include "scene/TerrainObj.h"
#include "scene/WorldTransforms.h"

namespace {

// Allocates a T with new, gives it a name and attaches it under parent through addChild; T
// defaults to a plain SceneObject, so make(parent, "x") builds an object of the base kind.
template <typename T = SceneObject> T* make(SceneObject* parent, const char* name) {
    auto* o = new T;
    o->setName(name);
    parent->addChild(o);
    return o;
}

} // namespace

// In a path, "::" asks for a direct child of the part before it and ":" for any object below it; a
// single name searches the whole tree depth first.
TEST(SceneObject, FindObjectPaths) {
    SceneSet set;
    SceneObject* a = make(&set.root, "A");
    SceneObject* mid = make(a, "Mid");
    SceneObject* deepB = make(mid, "B");
    SceneObject* c = make(&set.root, "C");
    SceneObject* directB = make(c, "b");
    SceneObject* other = make(&set.root, "Other");
    SceneObject* otherB = make(other, "B");

    const struct {
        const char* path;
        SceneObject* expected;
    } cases[] = {
        {"b", deepB},                              // plain name: first depth-first hit, case ignored
        {"MID", mid},           {"A::B", nullptr}, // B is not a direct child of A
        {"A:B", deepB},                            // B anywhere below A
        {"c::B", directB},      {"Other:b", otherB},
        {"Nobody::B", nullptr}, // no object named like the head
        {"A:Missing", nullptr}, {"_ROOT_", &set.root},
        {"", nullptr},
    };
    // The streamed path labels whichever case fails.
    for (const auto& t : cases)
        EXPECT_EQ(findObject(&set.root, t.path), t.expected) << t.path;
    // A path whose head is met deeper down is found from higher starts too.
    EXPECT_EQ(findObject(&set.root, "Mid::B"), deepB);
}

// addChild returns 0 on success and -1 when it refuses; a successful add takes the child away from
// its previous parent.
TEST(SceneObject, AddChildMovesAndRemoveKeepsOrder) {
    SceneObject p1, p2, a, b, c;
    p1.addChild(&a);
    p1.addChild(&b);
    p1.addChild(&c);
    // Moving b to p2 takes it out of p1, whose remaining children close the gap in their old
    // order.
    EXPECT_EQ(p2.addChild(&b), 0);
    EXPECT_EQ(b.parent, &p2);
    ASSERT_EQ(p1.childCount(), 2);
    EXPECT_EQ(p1.child(0), &a);
    EXPECT_EQ(p1.child(1), &c);
    // Indices outside 0..childCount()-1, above or below, give nullptr.
    EXPECT_EQ(p1.child(2), nullptr);
    EXPECT_EQ(p1.child(-1), nullptr);
    // b now belongs to p2, so removing it from p1 fails with -1.
    EXPECT_EQ(p1.removeChild(&b), -1);
    EXPECT_EQ(p1.addChild(nullptr), -1);
    // Neither the object itself nor an ancestor can become its child.
    SceneObject grandchild;
    a.addChild(&grandchild);
    EXPECT_EQ(a.addChild(&a), -1);
    // p1 is grandchild's grandparent, so this add would make a cycle.
    EXPECT_EQ(grandchild.addChild(&p1), -1);
    EXPECT_EQ(grandchild.addChild(&a), -1);
    // Refused adds leave a under p1 and p1 with its two children.
    EXPECT_EQ(a.parent, &p1);
    EXPECT_EQ(p1.childCount(), 2);
    // Many children grow the array in steps.
    std::vector<SceneObject> many(200);
    for (auto& o : many)
        ASSERT_EQ(p2.addChild(&o), 0);
    EXPECT_EQ(p2.childCount(), 201);
    // p2 is declared before the vector and so destroyed after it; detaching each element first
    // keeps p2 from listing objects that are already gone.
    for (auto& o : many)
        p2.removeChild(&o);
}

// keyList takes a path length and a path of channel codes: one code for position, rotation or
// scale, or the morph code followed by a channel index.
TEST(SceneObject, KeyListChannelPaths) {
    GeomObj mesh;
    mesh.addMorphChannel("smile", 4, 1);
    mesh.addMorphChannel("blink", 4, 1);
    const int pos[] = {kChannelPosition}, rot[] = {kChannelRotation}, scl[] = {kChannelScale};
    const int morph1[] = {kChannelMorph, 1}, morph2[] = {kChannelMorph, 2}, morphNeg[] = {kChannelMorph, -1};
    const int bad[] = {0x40000004};
    EXPECT_EQ(mesh.keyList(1, pos, 0, 0), &mesh.positionKeys);
    EXPECT_EQ(mesh.keyList(1, rot, 0, 0), &mesh.rotationKeys);
    EXPECT_EQ(mesh.keyList(1, scl, 0, 0), &mesh.scaleKeys);
    EXPECT_EQ(mesh.keyList(2, morph1, 0, 0), &mesh.morphChannel(1)->weightKeys);
    // Indices 2 and -1 lie outside the two morph channels added above, so both give nullptr.
    EXPECT_EQ(mesh.keyList(2, morph2, 0, 0), nullptr);
    EXPECT_EQ(mesh.keyList(2, morphNeg, 0, 0), nullptr);
    // An unrecognised channel code and a zero-length path both give nullptr.
    EXPECT_EQ(mesh.keyList(1, bad, 0, 0), nullptr);
    EXPECT_EQ(mesh.keyList(0, pos, 0, 0), nullptr);
    SceneObject plain;
    // A plain object has no morph channels, so a morph path finds nothing.
    EXPECT_EQ(plain.keyList(2, morph1, 0, 0), nullptr);
    // The mesh with two morph channels reports 4 key lists, the plain object 3.
    EXPECT_EQ(mesh.keyListCount(), 4);
    EXPECT_EQ(plain.keyListCount(), 3);
}

// Each kind reports its own code; the camera and light targets report 10, the same code as a plain
// SceneObject.
TEST(SceneSet, TypeCodesOfEveryKind) {
    SceneObject group;
    GeomObj geom;
    CameraObj camera;
    CameraTargetObj cameraTarget;
    LightObj light;
    LightTargetObj lightTarget;
    TerrainObj terrain;
    EXPECT_EQ(group.typeCode(), 10);
    EXPECT_EQ(geom.typeCode(), 20);
    EXPECT_EQ(camera.typeCode(), 60);
    EXPECT_EQ(cameraTarget.typeCode(), 10);
    EXPECT_EQ(light.typeCode(), 80);
    EXPECT_EQ(lightTarget.typeCode(), 10);
    EXPECT_EQ(terrain.typeCode(), 110);
    // Constructors set defaults: a camera target at y = 1, a camera fov of 45 and an up vector
    // along +z.
    EXPECT_FLOAT_EQ(cameraTarget.position.y, 1.0f);
    EXPECT_FLOAT_EQ(camera.fov, 45.0f);
    EXPECT_FLOAT_EQ(camera.up.z, 1.0f);
}

TEST(SceneSet, ClearSceneKeepsStaticObjects) {
    SceneSet set;
    auto* cam = make<CameraObj>(&set.root, "cam");
    make(cam, "child");
    make<LightObj>(&set.root, "light");
    set.scanScene();
    // Lookup ignores case: "CAM" finds the camera named "cam", returns 0 and makes that camera
    // current.
    ASSERT_EQ(set.setCurrentCamera("CAM"), 0);
    EXPECT_EQ(set.currentCamera, cam);
    // Detaching the default target first shows that clearScene puts it back.
    set.defaultCamera.target = nullptr;
    set.clearScene();
    // clearScene drops every root child, the camera's own child with it, while the root keeps its
    // "_ROOT_" name and the current camera falls back to the default.
    EXPECT_EQ(set.root.childCount(), 0);
    EXPECT_STREQ(set.root.name, "_ROOT_");
    EXPECT_EQ(set.currentCamera, &set.defaultCamera);
    EXPECT_STREQ(set.currentCamera->name, "_SET_DEFCAM_");
    EXPECT_EQ(set.defaultCamera.target, &set.defaultTarget);
    EXPECT_EQ(set.lightCount, 0);
    EXPECT_EQ(set.cameraCount, 0);
}

// setCurrentCamera returns -1 both for a name that belongs to a non-camera and for an unknown
// name, leaving the default camera current.
TEST(SceneSet, SetCurrentCameraIgnoresUnknownAndNonCameras) {
    SceneSet set;
    make(&set.root, "notACamera");
    EXPECT_EQ(set.setCurrentCamera("notACamera"), -1);
    EXPECT_EQ(set.setCurrentCamera("missing"), -1);
    EXPECT_EQ(set.currentCamera, &set.defaultCamera);
}

TEST(SceneSet, TablesKeepTheFirst128InTreeOrder) {
    SceneSet set;
    SceneObject* group = make(&set.root, "group");
    CameraObj* cams[200];
    LightObj* lights[200];
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cam%d", i);
        // Odd cameras go under group, even ones straight under root; group was added first, so a
        // depth-first scan puts cams 1, 3, ..., 199 (100 of them) at slots 0..99, then cams 0, 2,
        // 4, ... up to slot 127, which holds cams[54].
        cams[i] = make<CameraObj>(i % 2 ? group : &set.root, name);
        std::snprintf(name, sizeof name, "light%d", i);
        // All lights sit under group in creation order, so the table keeps lights[0..127] and
        // drops the remaining 72.
        lights[i] = make<LightObj>(group, name);
    }
    set.scanScene();
    ASSERT_EQ(set.cameraCount, 128);
    ASSERT_EQ(set.lightCount, 128);
    // Depth first: the group (first child) with its odd cameras, then the even ones.
    EXPECT_EQ(set.cameras[0], cams[1]);
    EXPECT_EQ(set.cameras[99], cams[199]);
    EXPECT_EQ(set.cameras[100], cams[0]);
    EXPECT_EQ(set.lights[127], lights[127]);
    // collectLights alone rebuilds the light table under the same 128 cap.
    set.collectLights();
    EXPECT_EQ(set.lightCount, 128);
}

TEST(SceneSet, ScanSceneTimeRangeAnimationAndScale) {
    SceneSet set;
    auto* mesh = make<GeomObj>(&set.root, "mesh");
    auto* other = make(&set.root, "other");
    set.scanScene();
    EXPECT_EQ(set.animated, 0);
    EXPECT_EQ(set.scaledObjects, 0);
    // With no keys at all, the time range keeps its starting values, start above end.
    EXPECT_FLOAT_EQ(set.startTime, 999999.0f);
    EXPECT_FLOAT_EQ(set.endTime, -999999.0f);

    // Each position key is 16 bytes: a time followed by three floats; the keys here sit at times
    // 0.5 and 2.0.
    other->positionKeys.prepare(kInterpolationLinear, 2);
    float k0[4] = {0.5f, 0, 0, 0}, k1[4] = {2.0f, 0, 0, 0};
    other->positionKeys.setKey(0, k0, 16);
    other->positionKeys.setKey(1, k1, 16);
    MorphChannel* ch = mesh->addMorphChannel("m", 1, 1);
    ch->weightKeys.prepare(kInterpolationLinear, 1);
    // A weight key is 8 bytes, time 7.5 and weight 100; morph keys count toward the range, so the
    // end moves from 2.0 to 7.5 while the start stays at 0.5.
    float w[2] = {7.5f, 100.0f};
    ch->weightKeys.setKey(0, w, 8);
    set.scanScene();
    EXPECT_EQ(set.animated, 1);
    EXPECT_FLOAT_EQ(set.startTime, 0.5f);
    EXPECT_FLOAT_EQ(set.endTime, 7.5f);
    EXPECT_EQ(set.scaledObjects, 0);

    // A scale 0.005 away from 1 is not counted as scaled while one 0.02 away is, so the cut-off
    // lies between the two.
    const Vec3 scales[] = {{1.005f, 1, 1}, {1, 1.02f, 1}};
    const int expected[] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        other->offsetScale = scales[i];
        set.scanScene();
        EXPECT_EQ(set.scaledObjects, expected[i]) << i;
    }
    other->offsetScale = Vec3(1, 1, 1);
    // A scale key of (1, 1, 0.5) at time 0 counts the object as scaled even with offsetScale back
    // at 1.
    other->scaleKeys.prepare(kInterpolationLinear, 1);
    float s[4] = {0.0f, 1.0f, 1.0f, 0.5f};
    other->scaleKeys.setKey(0, s, 16);
    set.scanScene();
    EXPECT_EQ(set.scaledObjects, 1);
}

// cameraFov converts by the aspect ratio: 60 horizontal at aspect 2 gives 60 / 2 = 30 vertical, 60
// vertical gives 60 * 2 = 120 horizontal, and a wanted type equal to fovType returns fov
// unchanged.
TEST(SceneSet, CameraFovConversions) {
    SceneSet set;
    CameraObj cam;
    cam.fov = 60.0f;
    const struct {
        int fovType, wanted;
        float aspect, expected;
    } cases[] = {
        {kFovHorizontal, kFovVertical, 2.0f, 30.0f},
        {kFovHorizontal, kFovVertical, 0.0f, 60.0f}, // no division by a zero aspect
        {kFovVertical, kFovHorizontal, 2.0f, 120.0f},
        {kFovVertical, kFovVertical, 2.0f, 60.0f},
        {kFovHorizontal, kFovHorizontal, 2.0f, 60.0f},
    };
    for (const auto& c : cases) {
        cam.fovType = c.fovType;
        EXPECT_FLOAT_EQ(set.cameraFov(&cam, c.wanted, c.aspect), c.expected);
    }
}

TEST(SceneSet, SceneBoundsIncludeTheRootOriginAndOnlyTerrainPositions) {
    SceneSet set;
    auto* mesh = make<GeomObj>(&set.root, "mesh");
    // The mesh's vertices, moved by its position, span x 499..501, y 499..502 and z 499..503.
    mesh->position = Vec3(500, 500, 500);
    mesh->display.vertices.resize(2);
    mesh->display.vertices[0] = Vec3(-1, -1, -1);
    mesh->display.vertices[1] = Vec3(1, 2, 3);
    auto* terrain = make<TerrainObj>(&set.root, "terrain");
    terrain->position = Vec3(510, 490, 500);
    // The terrain's only point lies far outside the rest, to show that sceneBounds uses the
    // terrain's position and not its points.
    terrain->setRowCount(1);
    terrain->setRowPointCount(0, 1);
    terrain->setPoint(0, 0, Vec3(10000, 10000, 10000));
    // Brings world transforms up to date from the positions set above before any bounds are taken.
    updateWorldTransforms(&set.root);

    Vec3 lo, hi;
    set.sceneBounds(nullptr, &lo, &hi, 1);
    EXPECT_FLOAT_EQ(lo.x, 0.0f); // the root at the origin takes part
    EXPECT_FLOAT_EQ(lo.z, 0.0f);
    EXPECT_FLOAT_EQ(hi.x, 510.0f); // the terrain's position, not its points
    EXPECT_FLOAT_EQ(hi.y, 502.0f);
    EXPECT_FLOAT_EQ(hi.z, 503.0f);

    set.root.visible = 0;
    // The first argument leaves that object out: with the root hidden and the terrain skipped,
    // only the mesh remains, x 499..501.
    set.sceneBounds(terrain, &lo, &hi, 1);
    EXPECT_FLOAT_EQ(lo.x, 499.0f);
    EXPECT_FLOAT_EQ(hi.x, 501.0f);
    mesh->visible = 0;
    set.sceneBounds(terrain, &lo, &hi, 1);
    EXPECT_FLOAT_EQ(lo.x, 1.0e9f); // nothing visible: the starting box
    // A last argument of 0 counts hidden objects too, so the root at the origin brings lo.x back
    // to 0.
    set.sceneBounds(terrain, &lo, &hi, 0);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);

    Vec3 tlo, thi;
    // bounds on the terrain itself does use its points: 10000 plus its x position of 510 gives
    // 10510.
    terrain->bounds(nullptr, &tlo, &thi);
    EXPECT_FLOAT_EQ(tlo.x, 10510.0f);
}

// setVisibleToDepth(obj, depth, value) sets value on obj and the depth - 1 levels below it, and a
// depth of 0 or less reaches the whole subtree; each case first shows everything with depth 0,
// then hides, so depth 2 hides a and b and leaves c and d visible.
TEST(SceneSet, SetVisibleToDepth) {
    SceneSet set;
    SceneObject* a = make(&set.root, "a");
    SceneObject* b = make(a, "b");
    SceneObject* c = make(b, "c");
    SceneObject* d = make(c, "d");
    const struct {
        int depth;
        int expected[4];
    } cases[] = {
        {1, {0, 1, 1, 1}}, {2, {0, 0, 1, 1}}, {3, {0, 0, 0, 1}}, {0, {0, 0, 0, 0}}, {-3, {0, 0, 0, 0}}};
    for (const auto& t : cases) {
        set.setVisibleToDepth(a, 0, 1);
        set.setVisibleToDepth(a, t.depth, 0);
        SceneObject* objs[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(objs[i]->visible, t.expected[i]) << t.depth << " " << i;
    }
}

// collect stores the object and then its descendants depth first, stops once the capacity of 2 is
// reached and returns the number stored, so b and c are left out.
TEST(SceneSet, CollectStopsAtCapacity) {
    SceneSet set;
    SceneObject* a = make(&set.root, "a");
    make(a, "b");
    make(&set.root, "c");
    SceneObject* out[2];
    int count = 0;
    EXPECT_EQ(set.root.collect(out, 2, &count), 2);
    EXPECT_EQ(out[0], &set.root);
    EXPECT_EQ(out[1], a);
}

// Row calls check the row index against rowCount and the point index against that row's count,
// returning -1 (or 0 from rowPointCount) when out of range; new rows start with no points.
TEST(TerrainObj, RowOperationsCheckRanges) {
    TerrainObj t;
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.setRowPointCount(0, 3), -1);
    t.setRowCount(2);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.rowPointCount(0), 0);
    EXPECT_EQ(t.setRowPointCount(1, 3), 0);
    EXPECT_EQ(t.rowPointCount(1), 3);
    EXPECT_EQ(t.rowPointCount(5), 0);
    EXPECT_EQ(t.setPoint(1, 2, Vec3(1, 2, 3)), 0);
    EXPECT_EQ(t.setPoint(1, 3, Vec3()), -1);
    EXPECT_EQ(t.setPoint(0, 0, Vec3()), -1);
    EXPECT_EQ(t.setPoint(-1, 0, Vec3()), -1);
    // Each point also carries an integer value; getPointValue gives -1 for a point outside the
    // row.
    EXPECT_EQ(t.setPointValue(1, 0, 77), 0);
    EXPECT_EQ(t.getPointValue(1, 0), 77);
    EXPECT_EQ(t.getPointValue(1, 9), -1);
    Vec3 p;
    EXPECT_EQ(t.getPoint(1, 2, &p), 0);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_EQ(t.getPoint(2, 0, &p), -1);
    // totalPoints sums the rows: 0 + 3.
    EXPECT_EQ(t.totalPoints(), 3);
    t.setRowCount(1); // earlier rows are discarded
    EXPECT_EQ(t.rowPointCount(0), 0);
}
