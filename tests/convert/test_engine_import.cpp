#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert/SceneImporter.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "resources/AppResources.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/MaterialObj.h"
#include "support/GltfFixtures.h"
#include "support/TvfTestSupport.h"
#include "support/ViewFraming.h"
#include "tvf/TvfWriter.h"

namespace {

// What the program's entry point hands the Engine.
int convertForEngine(const char* path, const char* textureFolder, SceneConversion* result) {
    ImportOptions options;
    options.textureFolder = textureFolder;
    TvfWriter writer;
    ImportReport report;
    const int rc = importSceneFile(path, options, &writer, &report);
    result->warnings = report.warnings;
    if (rc != 0) {
        result->error = report.error;
        return -1;
    }
    result->tvf = writer.bytes();
    return 0;
}

// Answers the file dialog with `choice` and records every modal call.
struct Desk {
    std::string choice;
    std::vector<platform::ModalRequest> seen;
    Desk() {
        platform::setModalResponder([this](const platform::ModalRequest& r) {
            seen.push_back(r);
            if (r.kind == platform::ModalKind::OpenFile && r.file) *r.file = choice;
            return platform::IDOK;
        });
    }
    ~Desk() { platform::setModalResponder(nullptr); }
    int count(platform::ModalKind kind) const {
        int n = 0;
        for (const auto& r : seen)
            n += r.kind == kind;
        return n;
    }
};

class EngineImport : public ::testing::Test {
  protected:
    void SetUp() override { dir = makeTempDir("engineimport"); }
    void TearDown() override {
        engine.shutDown();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    Engine engine;
};

TEST_F(EngineImport, FileImportConvertsAndLoadsWithTexturesAndWarnings) {
    engine.sceneConverter = &convertForEngine;
    Desk desk;
    desk.choice = writeTexturedCubeGltf(dir);
    ASSERT_EQ(engine.importScene(), 0);
    EXPECT_EQ(engine.sceneLoaded, 1);
    ASSERT_GE(desk.seen.size(), 1u);
    EXPECT_EQ(desk.seen[0].kind, platform::ModalKind::OpenFile);
    auto* cube = dynamic_cast<GeomObj*>(engine.sceneSet->findObject(&engine.sceneSet->root, "cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->display.faceCount(), 12);
    // The converted texture lies where the reader looked for it: the
    // conversion's own folder, which was current while the scene was read.
    ASSERT_NE(cube->material, nullptr);
    ASSERT_NE(cube->material->textureName[0], '\0');
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovrel-import-" + std::to_string(getpid()));
    EXPECT_TRUE(std::filesystem::exists(folder / cube->material->textureName)) << cube->material->textureName;
    // The default camera frames it, as after any scene load.
    EXPECT_EQ(engine.sceneSet->currentCamera,
              engine.sceneSet->findObject(&engine.sceneSet->root, "_defaultCamera_"));
    // What could not be carried over goes to the load warnings (the window
    // test sees them shown).
    ASSERT_FALSE(engine.loadWarnings.empty());
    EXPECT_EQ(engine.loadWarnings[0], "IMPORT WARNINGS");
    EXPECT_NE(engine.loadWarnings[1].find("physically based"), std::string::npos);
}

TEST_F(EngineImport, RefusedFileSaysWhyAndKeepsTheScene) {
    engine.sceneConverter = &convertForEngine;
    Desk desk;
    desk.choice = writeSkinnedArmGltf(dir);
    ASSERT_EQ(engine.importScene(), 0);
    ASSERT_NE(engine.sceneSet->findObject(&engine.sceneSet->root, "armMesh"), nullptr);

    const std::string bad = dir + "/broken.glb";
    std::ofstream(bad) << "not a scene";
    desk.seen.clear();
    EXPECT_EQ(engine.importSceneFile(bad.c_str()), -1);
    ASSERT_EQ(desk.count(platform::ModalKind::MessageBox), 1);
    EXPECT_EQ(desk.seen.back().caption, "Error");
    EXPECT_EQ(desk.seen.back().text.rfind("could not import broken.glb: ", 0), 0u) << desk.seen.back().text;
    EXPECT_NE(engine.sceneSet->findObject(&engine.sceneSet->root, "armMesh"), nullptr);
}

TEST_F(EngineImport, ACancelledImportSaysNothingAndKeepsTheScene) {
    engine.sceneConverter = &convertForEngine;
    Desk desk;
    desk.choice = writeSkinnedArmGltf(dir);
    ASSERT_EQ(engine.importScene(), 0);
    // The converter is asked to keep going now and then; the person cancels.
    engine.sceneConverter = [](const char*, const char*, SceneConversion* result) {
        EXPECT_TRUE(result->keepGoing);
        if (result->keepGoing) {
            EXPECT_TRUE(result->keepGoing(0.1));
            result->keepGoing(2.0);
        }
        result->cancelled = true;
        result->error = "cancelled";
        return -1;
    };
    desk.seen.clear();
    EXPECT_EQ(engine.importSceneFile(desk.choice.c_str()), -1);
    EXPECT_EQ(desk.count(platform::ModalKind::MessageBox), 0);
    EXPECT_NE(engine.sceneSet->findObject(&engine.sceneSet->root, "armMesh"), nullptr);
    EXPECT_EQ(engine.sceneLoaded, 1);
}

TEST_F(EngineImport, WithoutAConverterTheProgramSaysSo) {
    Desk desk;
    desk.choice = writeSkinnedArmGltf(dir);
    EXPECT_EQ(engine.importScene(), -1);
    ASSERT_EQ(desk.count(platform::ModalKind::MessageBox), 1);
    EXPECT_EQ(desk.seen.back().text, "This build cannot import other scene formats.");
}

// A COLLADA scene as Maya writes one (the duck of Assimp's test models is
// such a file): centimetres, y up, a body the duck's size, the camera it was
// modelled with and a directional light, both several bodies away.
std::string writeDuckLikeCollada(const std::string& folder) {
    const std::string path = folder + "/body.dae";
    std::ofstream out(path);
    out << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="0.01" name="centimeter"/><up_axis>Y_UP</up_axis></asset>
  <library_cameras><camera id="camShape" name="camShape"><optics><technique_common><perspective>
    <yfov>37.8</yfov><aspect_ratio>1.5</aspect_ratio><znear>1</znear><zfar>10000</zfar>
  </perspective></technique_common></optics></camera></library_cameras>
  <library_lights><light id="sunShape" name="sunShape"><technique_common>
    <directional><color>1 1 1</color></directional>
  </technique_common></light></library_lights>
  <library_geometries><geometry id="box" name="box"><mesh>
    <source id="box-pos">
      <float_array id="box-pos-array" count="24">-69 10 -61  96 10 -61  -69 164 -61  96 164 -61
        -69 10 54  96 10 54  -69 164 54  96 164 54</float_array>
      <technique_common><accessor source="#box-pos-array" count="8" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common>
    </source>
    <vertices id="box-vtx"><input semantic="POSITION" source="#box-pos"/></vertices>
    <triangles count="12"><input semantic="VERTEX" source="#box-vtx" offset="0"/>
      <p>0 2 1 1 2 3 4 5 6 5 7 6 0 1 4 1 5 4 2 6 3 3 6 7 0 4 2 2 4 6 1 3 5 3 7 5</p>
    </triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene" name="scene">
    <node id="body" name="body"><instance_geometry url="#box"/></node>
    <node id="camera1" name="camera1">
      <translate>400.113 463.264 -431.078</translate>
      <rotate>0 1 0 -223.2</rotate><rotate>1 0 0 -38.4</rotate>
      <instance_camera url="#camShape"/>
    </node>
    <node id="light1" name="light1">
      <translate>148.654 183.672 -292.179</translate>
      <rotate>0 0 1 -12.8709</rotate><rotate>0 1 0 -191.679</rotate><rotate>1 0 0 -45.6358</rotate>
      <instance_light url="#sunShape"/>
    </node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
    return path;
}

// Imported scenes are framed whole: every vertex drawn lies in the default
// camera's view as the import leaves it and after Fit All, and fills a good
// part of it, however far their cameras and lights lie.
TEST_F(EngineImport, ImportedScenesAreFramedWhole) {
    engine.sceneConverter = &convertForEngine;
    Desk desk;
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"COLLADA body with a far camera and light", writeDuckLikeCollada(dir)},
        {"skinned glTF arm", writeSkinnedArmGltf(dir)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(engine.importSceneFile(c.path.c_str()), 0);
        // The first frame poses the skins before it draws.
        engine.characterManager.skinPass(&engine.sceneSet->root);
        const CameraObj* camera = engine.sceneSet->currentCamera;
        ASSERT_NE(camera, nullptr);
        const std::vector<Vec3> points = drawnPoints(&engine.sceneSet->root);
        ASSERT_FALSE(points.empty());
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as imported" : "after Fit All");
            if (pass == 1) {
                ASSERT_EQ(engine.fitAll(), 0);
            }
            // Without a renderer the view is taken as 4:3, its shape in the window.
            const ViewCheck v = checkInView(points, camera, 4.0 / 3.0);
            EXPECT_EQ(v.outside, 0) << v.first;
            EXPECT_GE(std::max(v.maxX - v.minX, v.maxY - v.minY), 2.0 / 3.0)
                << "x " << v.minX << ".." << v.maxX << ", y " << v.minY << ".." << v.maxY;
        }
    }
}

TEST(ImportMenu, FileImportOffersOtherSceneFormats) {
    const platform::MenuTemplate& menu = mainMenu();
    bool found = false;
    for (const auto& top : menu.popups)
        for (const auto& item : top.submenu)
            for (const auto& sub : item.submenu)
                if (sub.id == IDM_IMPORT_SCENE)
                    found = std::string(sub.text).find("glTF") != std::string::npos;
    EXPECT_TRUE(found);
}

} // namespace
