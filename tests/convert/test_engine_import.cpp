#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert/SceneImporter.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "resources/AppResources.h"
#include "scene/GeomObj.h"
#include "scene/MaterialObj.h"
#include "support/GltfFixtures.h"
#include "support/TvfTestSupport.h"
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
