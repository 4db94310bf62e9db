// Scene pictures through the real Renderer, compared with reference pictures
// that were looked at and kept in tests/golden.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "support/GlTestWindow.h"
#include "support/Golden.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"
#include "ui/UiText.h"

namespace {
// The eight corners of a cube of side 2 centred on the origin: indices 0 to 3 lie on the z = -1
// face and 4 to 7 on the z = 1 face in the same order, which the face list below relies on.
const std::vector<Vec3> kBox = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Two triangles per face, each wound so that (b - a) x (c - a) points away from the centre. For
// example, {0, 2, 1} gives (2, 2, 0) x (2, 0, 0) = (0, 0, -4) on the z = -1 face, and {1, 2, 6}
// gives (4, 0, 0) on the x = 1 face.
const std::vector<TvfTriangle> kBoxFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// Ambient is a fifth of the diffuse colour, so (0.9, 0.1, 0.1) gives (0.18, 0.02, 0.02). The
// texture field is touched only when a name is given, and flags pass through unchanged.
TvfMaterialDesc flat(const char* name, Vec3 diffuse, const char* texture = nullptr, int flags = 0) {
    TvfMaterialDesc m;
    m.name = name;
    m.ambient = vecScale(diffuse, 0.2f);
    m.diffuse = diffuse;
    if (texture) m.texture = texture;
    m.flags = flags;
    return m;
}

// Picks the branch of writeScene. Cube is the final else, so any value not tested earlier builds
// the cube.
enum class Fixture { Cube, Quads, Tiled, Terrain, TwoSided };

// A red cube, a camera looking at it, optionally a light; two quads, the near
// one with a half-transparent texture; a quad with a tiled, offset texture; or
// terrain rows.
std::string writeScene(const TempDir& dir, bool withLight, Fixture kind) {
    TvfWriter w;
    const bool quads = kind == Fixture::Quads;
    // Each object call is followed by the calls that fill it (mesh, meshMaterial, camera, light),
    // so their order here follows the object they belong to.
    if (kind == Fixture::Tiled) {
        w.object(kTypeGeom, "tiled");
        // A 3 x 3 quad in the y = 0 plane. (b - a) x (c - a) = (3, 0, 0) x (3, 0, 3) = (0, -9, 0),
        // so it faces the camera at y = -6.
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
        // Winding {0, 1, 2} gives (0, 0, 1.6) x (1.6, 0, 1.6) = (0, 2.56, 0), pointing to +y, away
        // from the camera at y = -6; the glass quad below is wound the same way.
        w.mesh({{-1.8f, 0, -0.8f}, {-1.8f, 0, 0.8f}, {-0.2f, 0, 0.8f}, {-0.2f, 0, -0.8f}},
               {{0, 1, 2}, {0, 2, 3}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        w.meshMaterial("solid");
        w.object(kTypeGeom, "glassBack");
        w.mesh({{0.2f, 0, -0.8f}, {0.2f, 0, 0.8f}, {1.8f, 0, 0.8f}, {1.8f, 0, -0.8f}}, {{0, 1, 2}, {0, 2, 3}},
               {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        w.meshMaterial("glass");
        // Both materials pass flags 1, so the only difference between the two quads is the 32-bit
        // texture on glass.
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
        // Two rows: a zig-zag of five points along z = -1 and z = 0, and a straight two-point row
        // along z = 1.
        w.terrainRows(
            {{{-2, 0, -1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {2, 0, -1}}, {{-2, 0, 1}, {2, 0, 1}}});
    } else if (quads) {
        w.object(kTypeGeom, "back");
        // The back quad lies at y = 1 and faces the camera. The glass quad at y = -1 is nearer and
        // covers only x -0.5..1.5 and z -1.5..0.5, so part of the red stays uncovered.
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
    // Only the cube is seen from the side; every other fixture is seen from straight down the +y
    // axis, which the quad windings above are chosen for.
    w.position(kind == Fixture::Cube ? Vec3(3, -5, 3) : Vec3(0, -6, 0));
    w.camera(40.0f, 0x40000001, 1);
    w.object(kTypeCameraTarget, "cam.target");
    w.position(Vec3(0, 0, 0));
    // Cases with no lamp but lighting set, such as camera_light_only, draw with no light written
    // into the file.
    if (withLight) {
        w.object(kTypeLight, "lamp");
        w.position(Vec3(4, -6, 8));
        w.light(Vec3(1, 1, 1), 1);
    }
    std::string path = dir.file("scene.tvf");
    w.save(path);
    return path;
}

// Field order matches the brace lists in kGoldenCases. For example, {0, 0, 1, 0, 0} turns on the
// grid alone.
struct Options {
    int lighting = 0, wireframe = 0, grid = 0, centres = 0, normals = 0;
};

// Every switch is written on each call, because the same Engine draws twice in the
// immediate-versus-arrays test and nothing from the previous picture may carry over.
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
    // Matches the 128 x 128 size each test passes to resize, so the scene fills the whole picture
    // that is read back.
    const int full[4] = {0, 0, 128, 128};
    r->setViewport(full);
    // The camera is chosen by name on every call, so a scene freshly loaded by loadTvf is seen
    // through "cam" before drawSceneView.
    e.sceneSet->setCurrentCamera("cam");
    r->drawSceneView(e.sceneSet);
    r->endFrame();
    std::vector<uint8_t> rgb;
    platform::readSurfacePixels(glTestView(), &rgb, w, h);
    return rgb;
}

struct GoldenCase {
    const char* name;
    bool light;
    Fixture kind;
    Options options;
};

// Each name is also the golden picture it is compared with, and every entry runs through both
// tests below.
const GoldenCase kGoldenCases[] = {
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
} // namespace

TEST(SceneGolden, PicturesMatchTheReferences) {
    platform::WindowHandle view = glTestView();
    ASSERT_NE(view, nullptr);
    for (const auto& c : kGoldenCases) {
        // A fresh directory and Engine per case, with clearScene and textureLibrary.shutDown at
        // the end, keep scenes and textures from leaking into the next case.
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

TEST(SceneGolden, ImmediateAndArrayDrawingGiveTheSamePictures) {
    platform::WindowHandle view = glTestView();
    ASSERT_NE(view, nullptr);
    for (const auto& c : kGoldenCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Engine e;
        e.renderer = &e.rendererObject;
        ASSERT_EQ(e.renderer->attach(view), 0);
        e.renderer->resize(128, 128);
        e.textureLibrary.init(&e);
        ASSERT_EQ(e.loadTvf(writeScene(dir, c.light, c.kind).c_str()), 0);
        std::vector<uint8_t> pictures[2];
        // The picture is stored at index `immediate`, so pictures[1] is immediate drawing and
        // pictures[0] is array drawing. Each is held to the golden picture on its own before they
        // are compared.
        for (int immediate : {1, 0}) {
            e.renderer->setImmediateMode(immediate);
            int w = 0, h = 0;
            pictures[immediate] = render(e, c.options, &w, &h);
            ASSERT_EQ(w, 128);
            std::string message;
            EXPECT_TRUE(matchesGolden(c.name, pictures[immediate], w, h, 8, 0.005, &message))
                << (immediate ? "immediate: " : "arrays: ") << message;
        }
        // Byte-for-byte equality is stricter than the golden match: the two ways of drawing must
        // agree exactly, not just within tolerance.
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the two ways of drawing differ";
        e.sceneSet->clearScene();
        e.textureLibrary.shutDown();
    }
}

namespace {
// An Engine whose renderer draws into the test view, with the UI font loaded.
struct TextView {
    Engine e;
    UiWindow* window = nullptr;
    // The order matters: the renderer is attached before textures start, and the UI layer is given
    // the texture library before loadFont. The window fills the 128 x 128 layout and draws yellow
    // text.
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
    // Reads back whatever the caller drew between beginFrame and endFrame; it draws nothing
    // itself.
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
    // Three lines: the loaded font by its own name, the same name in capitals with "xc", and a
    // name never loaded. The golden picture holds what each one gives.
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
    // Time, frame rate and triangle count are fixed so that the overlay text, and therefore the
    // picture, is the same on every run.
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
    // An unknown name returns -1, while a name present in the scene returns 0 and draws.
    EXPECT_EQ(r->drawObjectInfo(e.sceneSet, "nothing"), -1);
    EXPECT_EQ(r->drawObjectInfo(e.sceneSet, "cube"), 0);
    // A sawtooth from ((0 % 200) - 100) * 200 = -20000 up to 99 * 200 = 19800. For example, i = 3
    // gives (111 - 100) * 200 = 2200.
    std::vector<int16_t> wave(512);
    for (int i = 0; i < 512; ++i)
        wave[static_cast<size_t>(i)] = static_cast<int16_t>(((i * 37) % 200 - 100) * 200);
    MicDisplayData mic;
    mic.samples = wave.data();
    mic.count = 512;
    mic.level = 0.6f;
    mic.threshold = 0.2f;
    mic.maximum = 0.8f;
    // A null pointer returns -1, so only the second call adds the display to the picture.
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

namespace {
// One box whose material has a 32-bit texture shifted by (0.5, 0.25) and
// tiled three times, seen by a camera: drawn in the transparent pass.
std::string writeTransparentBox(const TempDir& dir) {
    // Written without a lamp, and seen by the same camera as the cube fixture.
    TvfWriter w;
    w.object(kTypeGeom, "box");
    w.mesh(kBox, kBoxFaces, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.meshMaterial("glass");
    TvfMaterialDesc m = flat("glass", Vec3(1, 1, 1), "glass.tga");
    m.textureOffset = Vec3(0.5f, 0.25f, 0);
    m.textureTiling = Vec3(3, 3, 1);
    w.material(m);
    w.object(kTypeCamera, "cam");
    w.position(Vec3(3, -5, 3));
    w.camera(40.0f, 0x40000001, 1);
    w.object(kTypeCameraTarget, "cam.target");
    w.position(Vec3(0, 0, 0));
    TgaFixture t;
    t.width = t.height = 2;
    t.depth = 32;
    t.pixels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    t.writeTo(dir.file("glass.tga"));
    std::string path = dir.file("scene.tvf");
    w.save(path);
    return path;
}

// A 2 x 2 picture: red, green along the bottom row, blue, white above.
std::string writeQuarters(const TempDir& dir) {
    // Returns the path given back by writeTo, which setTexture below loads.
    TgaFixture t;
    t.width = t.height = 2;
    t.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    return t.writeTo(dir.file("quarters.tga"));
}
} // namespace

TEST(SceneGolden, TransparentPassLeavesTexturingAsItFoundIt) {
    TempDir dir;
    Engine e;
    e.renderer = &e.rendererObject;
    ASSERT_EQ(e.renderer->attach(glTestView()), 0);
    e.renderer->resize(128, 128);
    // With filtering off, each texel of the 2 x 2 picture covers a 32 x 32 block of the 64 x 64
    // quarter, so the samples at 16 and 48 hit exact texel colours.
    e.renderer->textureFilter = 0; // texels exactly as they are
    e.textureLibrary.init(&e);
    e.uiLayer.init(&e);
    e.uiLayer.textureLibrary = &e.textureLibrary;
    ASSERT_EQ(e.loadTvf(writeTransparentBox(dir).c_str()), 0);
    e.sceneSet->setCurrentCamera("cam");
    // The start-up windows, and a picture in the foreground's lower-left quarter.
    UiLayer& ui = e.uiLayer;
    // A 1024 x 768 layout drawn into a 128 x 128 picture. The picture window's 512 x 384 therefore
    // becomes the 64 x 64 lower-left corner that the pixel checks read.
    ui.setLayoutRect(&ui.root, 0, 0, 1024, 768);
    ui.createWindow("window", "mainBG", &ui.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* view = ui.addWindow("mainMenu", new UiSceneView(), &ui.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* fg = ui.createWindow("window", "mainFG", &ui.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* pic = ui.createWindow("window", "pic", fg, "caption", 0, 384, 512, 384, "VI");
    ASSERT_EQ(pic->background.setTexture(writeQuarters(dir).c_str()), 0);
    pic->background.setTextureOn(1);
    ui.layout(e.renderer->viewport);
    Renderer* r = e.renderer;

    // What the scene leaves for everything drawn after it.
    r->setClearColour(0, 0, 0);
    r->beginFrame();
    ASSERT_EQ(r->drawSceneView(e.sceneSet), 0);
    // Each of these is checked right after the scene, before any UI drawing, to show what the
    // transparent pass leaves switched on.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, so this checks for an exact
    // identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(texture[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    r->endFrame();

    struct Case {
        const char* what;
        int sceneShown;
        bool matrixLeftOver; // a shifted, tiled texture matrix set before the layer draws
    } cases[] = {{"after the scene", 1, false}, {"after a stray texture matrix", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setVisible(c.sceneShown);
        r->beginFrame();
        if (c.matrixLeftOver) {
            glMatrixMode(GL_TEXTURE);
            // Translate then scale leaves 3 on the diagonal and (0.5, 0.25) in the translation
            // column, elements 12 and 13. That is why elements 0 and 12 are checked below.
            glTranslatef(0.5f, 0.25f, 0);
            glScalef(3, 3, 1);
            glMatrixMode(GL_MODELVIEW);
        }
        ui.draw();
        glGetFloatv(GL_TEXTURE_MATRIX, texture);
        // Given back as it was found.
        EXPECT_FLOAT_EQ(texture[0], c.matrixLeftOver ? 3.0f : 1.0f);
        EXPECT_FLOAT_EQ(texture[12], c.matrixLeftOver ? 0.5f : 0.0f);
        glMatrixMode(GL_TEXTURE);
        // Reset before the next case so that its stray matrix starts from identity instead of
        // stacking onto this one.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        r->endFrame();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        platform::readSurfacePixels(glTestView(), &rgb, &w, &h);
        ASSERT_EQ(w, 128);
        auto at = [&](int x, int y) {
            size_t o = (static_cast<size_t>(y) * w + x) * 3;
            return std::vector<uint8_t>{rgb[o], rgb[o + 1], rgb[o + 2]};
        };
        // The picture fills its quarter once, unshifted.
        EXPECT_EQ(at(16, 16), (std::vector<uint8_t>{255, 0, 0}));
        EXPECT_EQ(at(48, 16), (std::vector<uint8_t>{0, 255, 0}));
        EXPECT_EQ(at(16, 48), (std::vector<uint8_t>{0, 0, 255}));
        EXPECT_EQ(at(48, 48), (std::vector<uint8_t>{255, 255, 255}));
    }
    ui.closeAll();
    e.sceneSet->clearScene();
    e.textureLibrary.shutDown();
}

TEST(SceneGolden, TransparentTexturedMeshIsLitLikeAWhiteMaterial) {
    // The transparent pass sends no material colours: its mesh is lit as a
    // white material, never the black base material the scene pass starts from.
    TempDir dir;
    Engine e;
    e.renderer = &e.rendererObject;
    ASSERT_EQ(e.renderer->attach(glTestView()), 0);
    e.renderer->resize(128, 128);
    e.textureLibrary.init(&e);
    ASSERT_EQ(e.loadTvf(writeTransparentBox(dir).c_str()), 0);
    e.sceneSet->setCurrentCamera("cam");
    Renderer* r = e.renderer;
    // The same check runs with lighting off and on; the doc comment at the top of the test says
    // which result neither should give.
    for (int lit : {0, 1}) {
        SCOPED_TRACE(lit ? "lit" : "unlit");
        r->lighting = lit;
        r->setClearColour(0, 0, 0);
        r->beginFrame();
        ASSERT_EQ(r->drawSceneView(e.sceneSet), 0);
        r->endFrame();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        platform::readSurfacePixels(glTestView(), &rgb, &w, &h);
        ASSERT_EQ(w, 128);
        // Every pixel of the box shows one of the texture's colours, more or
        // less bright: somewhere red leads, somewhere green, somewhere blue.
        int red = 0, green = 0, blue = 0;
        // A pixel counts for a channel only when that channel is above 60 and leads both others by
        // more than 30, so grey, dark and mixed pixels count for none.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const int R = rgb[i], G = rgb[i + 1], B = rgb[i + 2];
            red += R > 60 && R > G + 30 && R > B + 30;
            green += G > 60 && G > R + 30 && G > B + 30;
            blue += B > 60 && B > R + 30 && B > G + 30;
        }
        EXPECT_GT(red, 50);
        EXPECT_GT(green, 50);
        // Blue has a lower bar than red and green.
        EXPECT_GT(blue, 20);
    }
    e.sceneSet->clearScene();
    e.textureLibrary.shutDown();
}

TEST(SceneGolden, LoadedPerformanceSaysHowToStartIt) {
    TempDir dir;
    TextView v;
    const std::string pde = dir.file("hint.pde");
    // A script with an OnPerform sub and no OnLoad, so loading it sets up a performance without a
    // scene.
    ASSERT_TRUE(writeText(pde, "sub OnPerform\nx = 1;\nendsub\n"));
    // White pixels of the view where the hint is written (nothing else in
    // this view is white).
    auto hintPixels = [&] {
        // The clear colour is set on every call so that only the hint can push pixels over 150 in
        // all three channels.
        v.e.rendererObject.setClearColour(0, 0, 0);
        v.e.render();
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = v.frame(&w, &h);
        int bright = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                bright += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return bright;
    };
    EXPECT_EQ(hintPixels(), 0); // nothing loaded: no hint
    // The script manager has to be initialised before loadScript, because TextView sets up only
    // the renderer, textures and UI.
    v.e.scriptManager.init(&v.e);
    ASSERT_EQ(v.e.loadScript(pde.c_str()), 0);
    EXPECT_GT(hintPixels(), 20);
    // The hint shows before the performance and after it stops, and is gone while the performance
    // is running.
    v.e.startPerformance();
    EXPECT_EQ(hintPixels(), 0);
    v.e.stopPerformance();
    EXPECT_GT(hintPixels(), 20);
}
