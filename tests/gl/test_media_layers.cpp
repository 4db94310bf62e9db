// Video clips on the four screen layers of the composed view: layers 0 and 1
// behind the scene, 2 and 3 in front of it, drawn as textures or as pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "panels/ViewPanel.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "support/MediaFixtures.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {
// Hands every message to the default handling; it is the main window's procedure only when this
// suite is the first to create that window.
LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// All tests share one engine with the demo puppet scene loaded and three generated clips in a
// temporary folder; the per-test TearDown closes every clip, so each test starts with no layer in
// use.
class MediaLayers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        useSilentAudio(true);
        ASSERT_EQ(initVideo(), 0);
        // The main window is reused when another suite in the same process has already made it.
        window = mainWindow();
        if (!window) window = createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
        ASSERT_NE(window, nullptr);
        dir = new TempDir();
        ASSERT_TRUE(makeTestVideo(dir->file("red.avi"), "avi", 64, 48, 10, 10, "red"));
        ASSERT_TRUE(makeTestVideo(dir->file("blue.avi"), "avi", 40, 30, 10, 10, "blue"));
        ASSERT_TRUE(makeTestVideo(dir->file("ball.avi"), "avi", 64, 64, 10, 10, "ball"));
        ASSERT_EQ(writeDemoScene(dir->path), 0);
        engine = new Engine();
        ASSERT_EQ(engine->startUp(nullptr, window), 0);
        ASSERT_EQ(engine->loadTvf(dir->file("puppet.tvf").c_str()), 0);
        // The media directory points into the static string, which is not changed again, so the
        // pointer stays valid for the whole suite.
        folder = dir->path + "/";
        engine->mediaManager.mediaDirectory = folder.c_str();
    }
    static void TearDownTestSuite() {
        if (engine) engine->shutDown();
        delete engine;
        engine = nullptr;
        // The temporary folder and its clips are removed only after the engine has been shut down
        // and deleted.
        delete dir;
        dir = nullptr;
    }
    void TearDown() override { engine->mediaManager.closeAll(); }

    // Runs one process and render pass, then reads the view back; the static width and height it
    // fills are what turns a flat pixel index into x and y elsewhere.
    static std::vector<uint8_t> frame() {
        engine->process();
        engine->render();
        std::vector<uint8_t> rgb;
        EXPECT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &rgb, &width, &height), 0);
        return rgb;
    }
    // Packs pixel i as 0xBBGGRR: pure red (255, 0, 0) gives 0x0000FF and pure blue gives 0xFF0000,
    // the two constants below.
    static uint32_t at(const std::vector<uint8_t>& rgb, size_t i) {
        return rgb[i * 3] | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2] << 16;
    }

    static WindowHandle window;
    static Engine* engine;
    static TempDir* dir;
    static std::string folder;
    static int width, height;
};
WindowHandle MediaLayers::window = nullptr;
Engine* MediaLayers::engine = nullptr;
TempDir* MediaLayers::dir = nullptr;
std::string MediaLayers::folder;
int MediaLayers::width = 0;
int MediaLayers::height = 0;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;
} // namespace

TEST_F(MediaLayers, BehindTheSceneTheClipReplacesTheBackgroundAndInFrontItCoversAll) {
    const std::vector<uint8_t> plain = frame();
    ASSERT_FALSE(plain.empty());
    const size_t pixels = plain.size() / 3;
    // The background is the colour most pixels have; the rest is the puppet.
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i < pixels; ++i)
        ++counts[at(plain, i)];
    uint32_t background = 0;
    size_t most = 0;
    // The map iterates in colour order and the test is strict, so on a tie the lowest colour value
    // wins.
    for (auto [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    // If every pixel has the same colour, the puppet is not drawn at all.
    ASSERT_LT(most, pixels) << "the puppet is not in view";
    ASSERT_NE(background, kRed);

    // Behind the scene a full-view red clip looks exactly as a red background
    // would: opaque parts of the puppet cover it, translucent ones show it through.
    float saved[4];
    std::copy(engine->renderer->clearColour, engine->renderer->clearColour + 4, saved);
    // A reference frame drawn on a red clear colour; restoring the saved colour must bring back
    // the plain frame exactly.
    engine->renderer->setClearColour(1.0f, 0.0f, 0.0f);
    const std::vector<uint8_t> onRed = frame();
    std::copy(saved, saved + 4, engine->renderer->clearColour);
    EXPECT_EQ(frame(), plain);
    size_t changedByRed = 0;
    for (size_t i = 0; i < pixels; ++i)
        if (at(onRed, i) != at(plain, i)) ++changedByRed;
    // Every background pixel must turn red, plus any translucent puppet pixels, so the count is at
    // least the background's.
    ASSERT_GE(changedByRed, most);
    for (const char* behind : {"vl0", "vl1"}) {
        SCOPED_TRACE(behind);
        // The rectangle 0, 0, 1, 1 covers the whole view.
        ASSERT_EQ(engine->mediaManager.addVideo("bg", "red.avi", 0, 0, 1, 1, behind), 0);
        const std::vector<uint8_t> shown = frame();
        ASSERT_EQ(shown.size(), plain.size());
        size_t wrong = 0;
        // Only the first five mismatches are reported, since the report runs while the
        // pre-incremented count is below 6.
        for (size_t i = 0; i < pixels; ++i)
            if (at(shown, i) != at(onRed, i) && ++wrong < 6)
                ADD_FAILURE() << i % width << "," << i / width << " is " << std::hex << at(shown, i)
                              << " on a red background " << at(onRed, i);
        EXPECT_EQ(wrong, 0u) << "of " << pixels;
    }

    for (const char* front : {"vl2", "vl3"}) {
        SCOPED_TRACE(front);
        ASSERT_EQ(engine->mediaManager.addVideo("fg", "blue.avi", 0, 0, 1, 1, front), 0);
        const std::vector<uint8_t> shown = frame();
        size_t wrong = 0;
        // On a front layer the clip hides the whole scene, so every pixel must be exactly blue.
        for (size_t i = 0; i < pixels; ++i)
            if (at(shown, i) != kBlue) ++wrong;
        EXPECT_EQ(wrong, 0u) << "of " << pixels;
        engine->mediaManager.closeClip("fg");
    }

    // Hidden, a clip is not drawn; the scene is back as it was.
    engine->mediaManager.show("bg", 0);
    EXPECT_EQ(frame(), plain);
}

TEST_F(MediaLayers, BlitModeDrawsThePixelsIntoItsRectangleFromTheTop) {
    // The right half of the view, in its top half (the top edge at 0 from the top).
    ASSERT_EQ(engine->mediaManager.addVideo("pix", "blue.avi", 0.5f, 0.0f, 0.5f, 0.5f, "vl3 BLT"), 0);
    const std::vector<uint8_t> shown = frame();
    ASSERT_FALSE(shown.empty());
    size_t inside = 0, insideBlue = 0, outsideBlue = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows bottom first: the top half has y >= height / 2.
            const bool in = x >= width / 2 + 1 && y >= height / 2 + 1;
            // The middle row and column are skipped because rounding may put them on either side;
            // with a width of 640, column 320 is skipped and 321 is the first one inside.
            const bool onEdge = x == width / 2 || y == height / 2;
            const bool blue = at(shown, static_cast<size_t>(y) * width + x) == kBlue;
            if (onEdge) continue;
            if (in) {
                ++inside;
                if (blue) ++insideBlue;
            } else if (blue) {
                ++outsideBlue;
            }
        }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(insideBlue, inside);
    EXPECT_EQ(outsideBlue, 0u);
    // Pixels are copied, not textured: no texture was made.
    EXPECT_EQ(engine->mediaManager.findClip("pix")->textureCreated, 0);
}

// Draws all four layers directly, two of them empty, and checks that no GL state is left changed
// for the scene drawn after them.
TEST_F(MediaLayers, LayersLeaveTexturingAndBlendingOff) {
    ASSERT_EQ(engine->mediaManager.addVideo("a", "red.avi", 0, 0, 0.5f, 0.5f, "vl0"), 0);
    ASSERT_EQ(engine->mediaManager.addVideo("b", "blue.avi", 0.5f, 0.5f, 0.5f, 0.5f, "vl2"), 0);
    engine->process();
    engine->renderer->beginFrame();
    for (int layer = 0; layer < 4; ++layer)
        engine->mediaManager.drawLayer(layer);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depth = 0;
    // A depth of 1 means every projection matrix the layers pushed was popped again.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    engine->renderer->endFrame();
}

TEST_F(MediaLayers, ANewPictureIsUploadedIntoTheSameTexture) {
    // In front of everything, so the view shows only the clip.
    ASSERT_EQ(engine->mediaManager.addVideo("ball", "ball.avi", 0, 0, 1, 1, "vl3"), 0);
    const std::vector<uint8_t> first = frame();
    MediaClip* c = engine->mediaManager.findClip("ball");
    ASSERT_EQ(c->textureCreated, 1);
    // The texture name is kept to show that seeking uploads the new picture into the same texture
    // instead of making another one.
    const unsigned texture = c->glTexture;
    engine->mediaManager.seek("ball", 0.5f);
    const std::vector<uint8_t> later = frame();
    EXPECT_EQ(c->glTexture, texture);
    EXPECT_FLOAT_EQ(c->lastShownPosition, 0.5f);
    EXPECT_NE(later, first) << "the picture did not move on";
    // The same moment in a clip whose texture is made from it.
    engine->mediaManager.closeClip("ball");
    // A fresh clip seeked before its first frame builds its texture from that moment, so its
    // picture must equal the reused texture's.
    ASSERT_EQ(engine->mediaManager.addVideo("fresh", "ball.avi", 0, 0, 1, 1, "vl3"), 0);
    engine->mediaManager.seek("fresh", 0.5f);
    EXPECT_EQ(frame(), later);
}
