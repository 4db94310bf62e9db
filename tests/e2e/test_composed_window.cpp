// The whole window as the user sees it (menu bar, view and all), captured from
// a private X server while the real program shows a scene.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scene/SceneObject.h"
#include "support/DesktopSession.h"
#include "tvf/TvfWriter.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// A box whose material has a 2 x 2 texture of four colours, shifted by
// (0.5, 0.25) and tiled three times, in front of a camera. With alpha the box
// goes through the transparent pass; every texel is opaque, so it must look
// exactly like the same box with a texture without alpha.
std::string writeBoxScene(const TempDir& dir, const char* name, bool withAlpha) {
    TgaFixture t;
    t.width = t.height = 2;
    t.depth = withAlpha ? 32 : 24;
    const uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
    for (const auto& p : bgr) {
        t.pixels.insert(t.pixels.end(), p, p + 3);
        if (withAlpha) t.pixels.push_back(255);
    }
    const std::string texture = std::string(name) + ".tga";
    t.writeTo(dir.file(texture));

    TvfWriter w;
    w.object(kTypeGeom, "box");
    w.mesh(
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{0, 2, 1},
         {0, 3, 2},
         {4, 5, 6},
         {4, 6, 7},
         {0, 1, 5},
         {0, 5, 4},
         {1, 2, 6},
         {1, 6, 5},
         {2, 3, 7},
         {2, 7, 6},
         {3, 0, 4},
         {3, 4, 7}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.meshMaterial("skin");
    TvfMaterialDesc m;
    m.name = "skin";
    m.ambient = Vec3(0.2f, 0.2f, 0.2f);
    m.diffuse = Vec3(1, 1, 1);
    m.texture = texture;
    m.textureOffset = Vec3(0.5f, 0.25f, 0);
    m.textureTiling = Vec3(3, 3, 1);
    w.material(m);
    w.object(kTypeCamera, "cam");
    w.position(Vec3(3, -5, 3));
    w.camera(40.0f, 0x40000001, 1);
    w.object(kTypeCameraTarget, "cam.target");
    w.position(Vec3(0, 0, 0));
    const std::string path = dir.file(std::string(name) + ".tvf");
    w.save(path);
    return path;
}

class ComposedWindow : public DesktopSession {
  protected:
    // Runs the program on a scene and captures its window once the picture
    // holds still.
    bool shootScene(const std::string& scene, Shot* shot, std::string* why) {
        BackgroundProcess app;
        const std::string log = logs.file("tovrel.log");
        if (!app.start({kTovrel, scene}, env, log)) {
            *why = "the program did not start";
            return false;
        }
        Geometry window;
        if (!findWindow(&window)) {
            *why = "no window appeared; log: " + runProcess({"cat", log}).out;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Shot previous;
        bool still = false;
        for (int i = 0; i < 40 && !still; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!grab(window, shot)) {
                *why = "the screen could not be captured";
                return false;
            }
            still = !previous.rgb.empty() && previous.rgb == shot->rgb;
            previous = *shot;
        }
        app.signal(SIGTERM);
        app.wait(10000);
        if (!still) *why = "the window never held still";
        return still;
    }

    // Keeps a capture where a failing run can be looked at.
    static std::string keep(const Shot& s, const char* name) { return keepPpm(s, name); }
};
} // namespace

TEST_F(ComposedWindow, TransparentTexturedBoxLeavesTheWindowAsTheOpaqueOneDoes) {
    TempDir dir;
    Shot glass, solid;
    std::string why;
    ASSERT_TRUE(shootScene(writeBoxScene(dir, "glass", true), &glass, &why)) << why;
    ASSERT_TRUE(shootScene(writeBoxScene(dir, "solid", false), &solid, &why)) << why;
    ASSERT_EQ(glass.width, solid.width);
    ASSERT_EQ(glass.height, solid.height);
    const int W = glass.width, H = glass.height;
    auto kept = [&] { return keep(glass, "composed_glass") + " " + keep(solid, "composed_solid"); };

    // The menu bar is the same, labels and all.
    const int menuRows = 16;
    int menuDiffers = 0, dark = 0;
    for (int y = 0; y < menuRows; ++y)
        for (int x = 0; x < W; ++x) {
            menuDiffers += std::memcmp(glass.at(x, y), solid.at(x, y), 3) != 0;
            dark += glass.luminance(x, y) < 100;
        }
    EXPECT_EQ(menuDiffers, 0) << kept();
    EXPECT_GT(dark, 20) << "no labels on the menu bar: " << kept();

    // The view, right of the lists and above the play controls, shows the
    // box once, in the same place: the pixels that differ from the view's
    // background are the same ones. (How it is lit may differ: the
    // transparent pass sends no normals.)
    // (The 4:3 view leaves strips of the window above and below it.)
    const int viewLeft = 242, viewTop = menuRows + 34, viewBottom = H - 140;
    const uint8_t* background = solid.at(W - 10, viewBottom - 4);
    int outline = 0, area = 0;
    int red = 0, green = 0;
    for (int y = viewTop; y < viewBottom; ++y)
        for (int x = viewLeft; x < W; ++x) {
            const bool inGlass = std::memcmp(glass.at(x, y), background, 3) != 0;
            const bool inSolid = std::memcmp(solid.at(x, y), background, 3) != 0;
            area += inSolid;
            outline += inGlass != inSolid;
            if (inGlass) {
                const uint8_t* p = glass.at(x, y);
                red += p[0] > 60 && p[0] > p[1] + 30;
                green += p[1] > 60 && p[1] > p[0] + 30;
            }
        }
    EXPECT_GT(area, 2000) << "no box: " << kept();
    EXPECT_LT(outline, area / 50) << kept();
    // And it shows its texture, not a dark shape.
    EXPECT_GT(red, area / 20) << kept();
    EXPECT_GT(green, area / 20) << kept();
}
