#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "media/TextureSlot.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "scene/CameraObj.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"
#include "tvf/TvfSamples.h"

namespace {
struct Messages {
    std::vector<platform::ModalRequest> seen;
    Messages() {
        platform::setModalResponder([this](const platform::ModalRequest& r) {
            seen.push_back(r);
            return platform::IDOK;
        });
    }
    ~Messages() { platform::setModalResponder(nullptr); }
};
} // namespace

TEST(EngineLoad, SceneGetsTheDefaultCameraBesideTheFileRoot) {
    TempDir dir;
    std::string path = dir.file("every.tvf");
    ASSERT_EQ(sampleEveryBlockKind().save(path), 0);
    std::string before = platform::currentDirectory();
    Engine e;
    Messages m;
    EXPECT_EQ(e.loadTvf(path.c_str()), 0);
    EXPECT_TRUE(m.seen.empty());
    EXPECT_EQ(e.sceneLoaded, 1);
    EXPECT_EQ(platform::currentDirectory(), before); // back where it was
    SceneObject* camera = e.sceneSet->findObject(&e.sceneSet->root, "_defaultCamera_");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->parent, &e.sceneSet->root); // beside the file root, not inside it
    EXPECT_EQ(e.sceneSet->currentCamera, camera);
    EXPECT_EQ(camera->visible, 0);
    // The view is framed: the camera looks at the middle of the scene from in front.
    EXPECT_LT(camera->worldPosition.y, 0.0f);
    ASSERT_NE(e.sceneSet->findObject(&e.sceneSet->root, "_defaultCamera_.target"), nullptr);
    EXPECT_EQ(static_cast<CameraObj*>(camera)->target,
              e.sceneSet->findObject(&e.sceneSet->root, "_defaultCamera_.target"));
    // Loading again replaces the scene instead of adding to it.
    EXPECT_EQ(e.loadTvf(path.c_str()), 0);
    int defaultCameras = 0;
    forEachObject(&e.sceneSet->root, [&](SceneObject* o) {
        if (std::string(o->name) == "_defaultCamera_") ++defaultCameras;
    });
    EXPECT_EQ(defaultCameras, 1);
    e.shutDown();
}

TEST(EngineLoad, FailuresShowTheirMessageAndLeaveNoScene) {
    TempDir dir;
    std::string notTvf = TgaFixture{}.writeTo(dir.file("picture.tvf"));
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.file("missing.tvf"), "File [missing.tvf] not found."},
        {notTvf, "File [picture.tvf] not a valid .TVF file."},
    };
    for (const auto& c : cases) {
        Engine e;
        Messages m;
        EXPECT_EQ(e.loadTvf(c.path.c_str()), -1);
        EXPECT_EQ(e.sceneLoaded, 0);
        ASSERT_EQ(m.seen.size(), 1u) << c.path;
        EXPECT_EQ(m.seen[0].caption, "Error");
        EXPECT_EQ(m.seen[0].text, c.message);
        EXPECT_EQ(m.seen[0].type, platform::MB_OK);
    }
}

TEST(EngineLoad, ScriptsNameScenesAsTheirDesktopDoes) {
    // A performance definition beside a "Scenes" folder asks for its scene
    // with "\" and in another case.
    TempDir dir;
    std::filesystem::create_directories(dir.file("Scenes"));
    ASSERT_EQ(sampleEveryBlockKind().save(dir.file("Scenes/Puppet.tvf")), 0);
    const std::string script = dir.file("show.pde");
    ASSERT_TRUE(writeText(script, "sub OnLoad\nloadtvf(\"scenes\\PUPPET.TVF\");\nendsub\n"));
    const std::string before = platform::currentDirectory();
    ASSERT_EQ(platform::changeDirectory(dir.path.c_str()), 0);
    Engine e;
    Messages m;
    e.scriptManager.init(&e);
    e.registerProviders();
    EXPECT_EQ(e.loadScript(script.c_str()), 0);
    EXPECT_TRUE(m.seen.empty());
    EXPECT_EQ(e.sceneLoaded, 1);
    EXPECT_NE(e.sceneSet->findObject(&e.sceneSet->root, "head"), nullptr);
    EXPECT_EQ(platform::currentDirectory(), dir.path);
    e.shutDown();
    platform::changeDirectory(before.c_str());
}

TEST(EngineLoad, APerformanceWithoutOnLoadLoadsWithoutARunTimeError) {
    // Scenes can come later (from a key's handler); nothing has to run at load.
    TempDir dir;
    const std::string script = dir.file("keys.pde");
    ASSERT_TRUE(writeText(script, "sub OnPerform\nstarted = 1;\nendsub\n"
                                  "onevent KBD 0 press KEY_A\nx = 1;\nendonevent\n"));
    // Loading makes the script's folder current; the temporary folder goes
    // at the end of the test, so the previous one comes back first.
    const std::string before = platform::currentDirectory();
    Engine e;
    Messages m;
    e.scriptManager.init(&e);
    e.registerProviders();
    EXPECT_EQ(e.loadScript(script.c_str()), 0);
    for (const platform::ModalRequest& r : m.seen)
        ADD_FAILURE() << r.caption << ": " << r.text;
    EXPECT_TRUE(e.loadWarnings.empty());
    EXPECT_EQ(e.hasOnPerform, 1);
    e.shutDown();
    platform::changeDirectory(before.c_str());
}

TEST(EngineLoad, MissingSceneNamedWithBackslashesIsNamedByNameAndExtension) {
    TempDir dir;
    Engine e;
    Messages m;
    const std::string path = dir.path + "\\scenes\\gone.tvf";
    EXPECT_EQ(e.loadTvf(path.c_str()), -1);
    ASSERT_EQ(m.seen.size(), 1u);
    EXPECT_EQ(m.seen[0].text, "File [gone.tvf] not found.");
}

TEST(EngineLoad, EmptyingTheTextureLibraryKeepsTheUiFontTextureItsOwn) {
    // Scene loads and Clear All empty the texture library. The UI's font
    // texture must not be left as a stale index: a picture loaded afterwards
    // can take that slot, and shut-down would release it from under it.
    TempDir dir;
    std::string scene = dir.file("every.tvf");
    ASSERT_EQ(sampleEveryBlockKind().save(scene), 0);
    const std::string picture = writeSolidTga(dir.file("later.tga"), 4, 4, 10, 20, 30);
    struct Case {
        const char* what;
        std::function<void(Engine&)> empty;
    } cases[] = {
        {"scene load", [&](Engine& e) { ASSERT_EQ(e.loadTvf(scene.c_str()), 0); }},
        {"Clear All", [](Engine& e) { e.clearAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        Messages m;
        e.startUp(nullptr, nullptr);
        ASSERT_GT(e.uiLayer.fontTexture, 0);
        c.empty(e);
        const int font = e.uiLayer.fontTexture;
        ASSERT_GT(font, 0);
        TextureSlot* fontSlot = e.textureLibrary.slotOf(font);
        ASSERT_NE(fontSlot, nullptr);
        ASSERT_NE(fontSlot->name, nullptr);
        EXPECT_NE(std::string(fontSlot->name).find("_fontTex.tga"), std::string::npos);
        const int later = e.textureLibrary.load(picture.c_str(), "c");
        ASSERT_GT(later, 0);
        EXPECT_NE(later, font);
        e.uiLayer.releaseFontTexture();
        TextureSlot* laterSlot = e.textureLibrary.slotOf(later);
        ASSERT_NE(laterSlot, nullptr);
        EXPECT_EQ(laterSlot->refCount, 1);
        e.shutDown();
    }
}
