// A live performance in the real program on a private X server: the
// performance definition puts a picture behind the puppet, the performer
// starts the performance with Ctrl+G, a key moves the puppet and moving the
// mouse over the view changes the picture. Screenshots are kept in the build
// folder (e2e_live_*.png) to be looked at.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/DesktopSession.h"
#include "tvf/DemoScene.h"

namespace {
// Solid TGA pictures made here: the background the script shows first and
// the one the mouse brings.
void writePicture(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    TgaFixture t;
    t.width = t.height = 8;
    for (int i = 0; i < 64; ++i)
        t.pixels.insert(t.pixels.end(), {b, g, r});
    t.writeTo(path);
}

class LiveBackgrounds : public DesktopSession {
  protected:
    using DesktopSession::pixel;
    // RGB of one pixel of the window, from the window's top left corner.
    bool pixel(const Geometry& g, const int p[2], int rgb[3]) { return pixel(g.x + p[0], g.y + p[1], rgb); }

    // Polls a pixel until it has the colour (or is no longer it, with
    // wanted false); a loaded machine takes a while.
    bool waitFor(const Geometry& g, const int p[2], const int colour[3], bool wanted, int rgb[3]) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            if (pixel(g, p, rgb) && isColour(rgb, colour) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    static bool isColour(const int rgb[3], const int colour[3]) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(rgb[i] - colour[i]) > 6) return false;
        return true;
    }

    // The part of the window a colour covers: the view, when the background
    // picture fills it.
    static Geometry extentOf(const Shot& s, const int colour[3]) {
        int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint8_t* p = s.at(x, y);
                const int rgb[3] = {p[0], p[1], p[2]};
                if (!isColour(rgb, colour)) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        Geometry r;
        if (x1 < 0) return r;
        r.x = x0;
        r.y = y0;
        r.width = x1 - x0 + 1;
        r.height = y1 - y0 + 1;
        return r;
    }

    // Pixels of the view that differ between two shots.
    static int changed(const Shot& a, const Shot& b, const Geometry& v) {
        int n = 0;
        for (int y = v.y; y < v.y + v.height; ++y)
            for (int x = v.x; x < v.x + v.width; ++x) {
                const uint8_t *p = a.at(x, y), *q = b.at(x, y);
                for (int i = 0; i < 3; ++i)
                    if (std::abs(p[i] - q[i]) > 6) {
                        ++n;
                        break;
                    }
            }
        return n;
    }

    // Pixels of the view that show neither background picture: the puppet.
    static std::vector<bool> figure(const Shot& s, const Geometry& v, const int bg1[3], const int bg2[3]) {
        std::vector<bool> out;
        for (int y = v.y; y < v.y + v.height; ++y)
            for (int x = v.x; x < v.x + v.width; ++x) {
                const uint8_t* p = s.at(x, y);
                const int rgb[3] = {p[0], p[1], p[2]};
                out.push_back(!isColour(rgb, bg1) && !isColour(rgb, bg2));
            }
        return out;
    }

    // A screenshot of the window as a PNG in the build folder.
    std::string keep(const Geometry& g, const char* name) {
        return keepPng(g, std::string("e2e_live_") + name);
    }
};
} // namespace

TEST_F(LiveBackgrounds, KeyMovesThePuppetAndTheMouseChangesThePictureBehindIt) {
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    const int dawn[3] = {230, 140, 40}, night[3] = {30, 40, 150};
    writePicture(work.file("dawn.tga"), static_cast<uint8_t>(dawn[0]), static_cast<uint8_t>(dawn[1]),
                 static_cast<uint8_t>(dawn[2]));
    writePicture(work.file("night.tga"), static_cast<uint8_t>(night[0]), static_cast<uint8_t>(night[1]),
                 static_cast<uint8_t>(night[2]));
    {
        // Picture names are relative to the performance definition's folder;
        // the scene is named in full, as a bare name would be looked up in
        // the program's working folder.
        std::ofstream pde(work.file("live.pde"));
        pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
            << "');\nBFAdd('_BG_', 'sky', 'dawn.tga', 0, 0, 1, 1, '');\nendsub\n"
               "onevent KBD 0 press KEY_SPACE\nposeToFrame('puppet', 0, 110, '', 0);\nendonevent\n"
               "onevent MOUSE 0 move\nBFAdd('_BG_', 'sky', 'night.tga', 0, 0, 1, 1, '');\nendonevent\n";
    }
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {work.file("live.pde")}));
    Geometry g;
    std::string window;
    ASSERT_TRUE(findWindow(&g, &window)) << appLog() << " running=" << app.running();

    // The background picture fills the view: where it shows is the view, a
    // 4:3 rectangle beside the panels.
    int rgb[3];
    Shot before;
    Geometry view;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (grab(g, &before)) {
            view = extentOf(before, dawn);
            if (view.width > 100) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_GT(view.width, 100) << "the background picture never showed; " << keep(g, "before") << "\n"
                               << appLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(grab(g, &before));
    const std::string beforePng = keep(g, "before");
    EXPECT_NEAR(static_cast<double>(view.width) / view.height, 4.0 / 3.0, 0.02) << beforePng;
    const int area = view.width * view.height;
    // A point of the picture that the puppet never covers.
    const int cornerInWindow[2] = {view.x + 4, view.y + 4};
    // The puppet stands in front of the picture.
    int figurePixels = 0;
    for (bool f : figure(before, view, dawn, night))
        figurePixels += f;
    EXPECT_GT(figurePixels, area / 50) << beforePng;

    // Not performing: the key does nothing.
    xdo({"key", "--window", window, "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Shot idle;
    ASSERT_TRUE(grab(g, &idle));
    EXPECT_LT(changed(before, idle, view), area / 10000) << keep(g, "idle");

    // Performing: the key poses the puppet (its arm rises, a few hundred
    // pixels of the view), the picture stays.
    xdo({"key", "--window", window, "ctrl+g"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdo({"key", "--window", window, "space"});
    Shot posed;
    bool moved = false;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        moved = grab(g, &posed) && changed(before, posed, view) > area / 2000;
    }
    const std::string posedPng = keep(g, "posed");
    EXPECT_TRUE(moved) << "the puppet never moved; " << posedPng;
    ASSERT_TRUE(pixel(g, cornerInWindow, rgb));
    EXPECT_TRUE(isColour(rgb, dawn)) << posedPng;

    // Moving the mouse over the view brings the other picture; the pose holds.
    const int cx = g.x + view.x + view.width / 2, cy = g.y + view.y + view.height / 2;
    xdo({"mousemove", std::to_string(cx - 20), std::to_string(cy - 10)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdo({"mousemove", std::to_string(cx), std::to_string(cy)});
    EXPECT_TRUE(waitFor(g, cornerInWindow, night, true, rgb))
        << "the picture never changed: " << rgb[0] << "," << rgb[1] << "," << rgb[2] << " "
        << keep(g, "moved");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot after;
    ASSERT_TRUE(grab(g, &after));
    const std::string movedPng = keep(g, "moved");
    const std::vector<bool> a = figure(posed, view, dawn, night), b = figure(after, view, dawn, night);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] != b[i];
    EXPECT_LT(differ, area / 500) << movedPng;

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0) << appLog();
}
