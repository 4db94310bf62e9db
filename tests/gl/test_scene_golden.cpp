// Scene pictures through the real Renderer, compared with reference pictures
// that were looked at and kept in tests/golden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "support/GlTestWindow.h"
#include "support/Golden.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"
#include "ui/UiText.h"

namespace {
const std::vector<Vec3> kBox = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<TvfTriangle> kBoxFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

TvfMaterialDesc flat(const char* name, Vec3 diffuse, const char* texture = nullptr, int flags = 0) {
    TvfMaterialDesc m;
    m.name = name;
    m.ambient = vecScale(diffuse, 0.2f);
    m.diffuse = diffuse;
    if (texture) m.texture = texture;
    m.flags = flags;
    return m;
}

enum class Fixture { Cube, Quads, Tiled, Terrain, TwoSided };

// A red cube, a camera looking at it, optionally a light; two quads, the near
// one with a half-transparent texture; a quad with a tiled, offset texture; or
// terrain rows.
std::string writeScene(const TempDir& dir, bool withLight, Fixture kind) {
    TvfWriter w;
    const bool quads = kind == Fixture::Quads;
    if (kind == Fixture::Tiled) {
        w.object(kTypeGeom, "tiled");
        w.mesh({{-1.5f, 0, -1.5f}, {1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}, {-1.5f, 0, 1.5f}},
               {{0, 1, 2}, {0, 2, 3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        w.meshMaterial("checker");
        TvfMaterialDesc m = flat("checker", Vec3(1, 1, 1), "checker.tga");
        m.textureTiling = Vec3(2, 2, 1);
        m.textureOffset = Vec3(0.25f, 0, 0);
        w.material(m);
        TgaFixture t;
        t.width = t.height = 2;
        t.pixels = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}; // white black / black white
        t.writeTo(dir.file("checker.tga"));
    } else if (kind == Fixture::TwoSided) {
        // Both quads face away from the camera. Only the one with a transparent
        // texture is drawn from behind: two-sided drawing exists in that pass only.
        w.object(kTypeGeom, "opaqueBack");
        w.mesh({{-1.8f, 0, -0.8f}, {-1.8f, 0, 0.8f}, {-0.2f, 0, 0.8f}, {-0.2f, 0, -0.8f}},
               {{0, 1, 2}, {0, 2, 3}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        w.meshMaterial("solid");
        w.object(kTypeGeom, "glassBack");
        w.mesh({{0.2f, 0, -0.8f}, {0.2f, 0, 0.8f}, {1.8f, 0, 0.8f}, {1.8f, 0, -0.8f}}, {{0, 1, 2}, {0, 2, 3}},
               {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        w.meshMaterial("glass");
        w.material(flat("solid", Vec3(0, 1, 0), nullptr, 1));
        w.material(flat("glass", Vec3(1, 1, 1), "glass.tga", 1));
        TgaFixture t;
        t.width = t.height = 2;
        t.depth = 32;
        t.pixels = {0, 200, 255, 255, 0, 200, 255, 255,
                    0, 200, 255, 255, 0, 200, 255, 255}; // opaque yellow, 4 channels
        t.writeTo(dir.file("glass.tga"));
    } else if (kind == Fixture::Terrain) {
        w.object(kTypeTerrain, "ground");
        w.wireColour(0x00FF00);
        w.terrainRows(
            {{{-2, 0, -1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {2, 0, -1}}, {{-2, 0, 1}, {2, 0, 1}}});
    } else if (quads) {
        w.object(kTypeGeom, "back");
        w.mesh({{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{0, 1, 2}, {0, 2, 3}},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        w.meshMaterial("red");
        w.object(kTypeGeom, "glass");
        w.mesh({{-0.5f, -1, -1.5f}, {1.5f, -1, -1.5f}, {1.5f, -1, 0.5f}, {-0.5f, -1, 0.5f}},
               {{0, 1, 2}, {0, 2, 3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        w.meshMaterial("glass");
        w.material(flat("red", Vec3(1, 0, 0)));
        w.material(flat("glass", Vec3(1, 1, 1), "glass.tga", 1));
        TgaFixture t;
        t.width = t.height = 2;
        t.depth = 32;
        t.pixels = {255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128}; // blue, half transparent
        t.writeTo(dir.file("glass.tga"));
    } else {
        w.object(kTypeGeom, "cube");
        w.mesh(kBox, kBoxFaces, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
        w.meshMaterial("red");
        w.material(flat("red", Vec3(0.9f, 0.1f, 0.1f)));
    }
    w.object(kTypeCamera, "cam");
    w.position(kind == Fixture::Cube ? Vec3(3, -5, 3) : Vec3(0, -6, 0));
    w.camera(40.0f, 0x40000001, 1);
    w.object(kTypeCameraTarget, "cam.target");
    w.position(Vec3(0, 0, 0));
    if (withLight) {
        w.object(kTypeLight, "lamp");
        w.position(Vec3(4, -6, 8));
        w.light(Vec3(1, 1, 1), 1);
    }
    std::string path = dir.file("scene.tvf");
    w.save(path);
    return path;
}

struct Options {
    int lighting = 0, wireframe = 0, grid = 0, centres = 0, normals = 0;
};

std::vector<uint8_t> render(Engine& e, const Options& o, int* w, int* h) {
    Renderer* r = e.renderer;
    r->lighting = o.lighting;
    r->wireframe = o.wireframe;
    r->showGrid = o.grid;
    r->showObjectCentres = o.centres;
    r->showNormals = o.normals;
    r->normalLength = 1.0f;
    r->setClearColour(0.2f, 0.2f, 0.2f);
    r->beginFrame();
    const int full[4] = {0, 0, 128, 128};
    r->setViewport(full);
    e.sceneSet->setCurrentCamera("cam");
    r->drawSceneView(e.sceneSet);
    r->endFrame();
    std::vector<uint8_t> rgb;
    platform::readSurfacePixels(glTestView(), &rgb, w, h);
    return rgb;
}
} // namespace

TEST(SceneGolden, PicturesMatchTheReferences) {
    platform::WindowHandle view = glTestView();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        bool light;
        Fixture kind;
        Options options;
    } cases[] = {
        {"unlit_cube", true, Fixture::Cube, {0, 0, 0, 0, 0}},
        {"lit_cube", true, Fixture::Cube, {1, 0, 0, 0, 0}},
        {"camera_light_only", false, Fixture::Cube, {1, 0, 0, 0, 0}},
        {"wireframe_cube", true, Fixture::Cube, {0, 1, 0, 0, 0}},
        {"object_centres", true, Fixture::Cube, {0, 0, 0, 1, 0}},
        {"normal_lines", true, Fixture::Cube, {0, 0, 0, 0, 1}},
        {"grid", true, Fixture::Cube, {0, 0, 1, 0, 0}},
        {"transparent_in_front", false, Fixture::Quads, {0, 0, 0, 0, 0}},
        {"textured_tiled_offset", false, Fixture::Tiled, {0, 0, 0, 0, 0}},
        {"terrain_rows", false, Fixture::Terrain, {0, 0, 0, 0, 0}},
        {"two_sided_transparent_only", false, Fixture::TwoSided, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Engine e;
        e.renderer = &e.rendererObject;
        ASSERT_EQ(e.renderer->attach(view), 0);
        e.renderer->resize(128, 128);
        e.textureLibrary.init(&e);
        ASSERT_EQ(e.loadTvf(writeScene(dir, c.light, c.kind).c_str()), 0) << c.name;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = render(e, c.options, &w, &h);
        ASSERT_EQ(w, 128);
        std::string message;
        EXPECT_TRUE(matchesGolden(c.name, rgb, w, h, 8, 0.005, &message)) << message;
        e.sceneSet->clearScene();
        e.textureLibrary.shutDown();
    }
}

namespace {
// An Engine whose renderer draws into the test view, with the UI font loaded.
struct TextView {
    Engine e;
    UiWindow* window = nullptr;
    TextView() {
        e.renderer = &e.rendererObject;
        e.renderer->attach(glTestView());
        e.renderer->resize(128, 128);
        e.textureLibrary.init(&e);
        e.uiLayer.init(&e);
        e.uiLayer.textureLibrary = &e.textureLibrary;
        e.uiLayer.loadFont(
            (std::string(TOVREL_SOURCE_DIR) + "/resources/data/ui/fonts/squareFont32_14.txt").c_str(),
            "deffont");
        e.uiLayer.setLayoutRect(&e.uiLayer.root, 0, 0, 128, 128);
        window = e.uiLayer.createWindow("window", "text", &e.uiLayer.root, "", 0, 0, 128, 128, "VI");
        window->setTextColour(1, 1, 0, 1);
        e.uiLayer.layout(e.renderer->viewport);
    }
    ~TextView() {
        e.uiLayer.closeAll();
        e.textureLibrary.shutDown();
    }
    std::vector<uint8_t> frame(int* w, int* h) {
        std::vector<uint8_t> rgb;
        platform::readSurfacePixels(glTestView(), &rgb, w, h);
        return rgb;
    }
};
} // namespace

TEST(SceneGolden, PixelFontTextWithKerningAndCentring) {
    TextView v;
    Renderer* r = v.e.renderer;
    r->setClearColour(0.1f, 0.1f, 0.3f);
    r->beginFrame();
    drawText(v.window, "deffont", 2, 10, "", "AVW Tovrel");
    drawText(v.window, "DEFFONT", 0, 40, "xc", "centred");
    drawText(v.window, "missing", 0, 70, "", "never drawn");
    r->endFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = v.frame(&w, &h);
    std::string message;
    EXPECT_TRUE(matchesGolden("pixel_font_text", rgb, w, h, 8, 0.002, &message)) << message;
}

TEST(SceneGolden, StatusOverlay) {
    TextView v;
    Renderer* r = v.e.renderer;
    v.e.timing.now = 12.5;
    v.e.timing.fps = 60.0f;
    r->trianglesDrawn = 0;
    r->setClearColour(0, 0, 0);
    r->beginFrame();
    v.e.diagnosticMode = 1;
    v.e.drawStatusOverlay();
    r->endFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = v.frame(&w, &h);
    std::string message;
    EXPECT_TRUE(matchesGolden("status_overlay", rgb, w, h, 8, 0.002, &message)) << message;
}

TEST(SceneGolden, ObjectInfoAndMicrophoneDisplay) {
    TempDir dir;
    Engine e;
    e.renderer = &e.rendererObject;
    ASSERT_EQ(e.renderer->attach(glTestView()), 0);
    e.renderer->resize(128, 128);
    e.textureLibrary.init(&e);
    ASSERT_EQ(e.loadTvf(writeScene(dir, true, Fixture::Cube).c_str()), 0);
    Renderer* r = e.renderer;
    r->setClearColour(0, 0, 0);
    r->beginFrame();
    EXPECT_EQ(r->drawObjectInfo(e.sceneSet, "nothing"), -1);
    EXPECT_EQ(r->drawObjectInfo(e.sceneSet, "cube"), 0);
    std::vector<int16_t> wave(512);
    for (int i = 0; i < 512; ++i)
        wave[static_cast<size_t>(i)] = static_cast<int16_t>(((i * 37) % 200 - 100) * 200);
    MicDisplayData mic;
    mic.samples = wave.data();
    mic.count = 512;
    mic.level = 0.6f;
    mic.threshold = 0.2f;
    mic.maximum = 0.8f;
    EXPECT_EQ(r->drawMicDisplay(nullptr), -1);
    EXPECT_EQ(r->drawMicDisplay(&mic), 0);
    r->endFrame();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    platform::readSurfacePixels(glTestView(), &rgb, &w, &h);
    std::string message;
    EXPECT_TRUE(matchesGolden("object_info_and_mic", rgb, w, h, 8, 0.003, &message)) << message;
    e.sceneSet->clearScene();
    e.textureLibrary.shutDown();
}
