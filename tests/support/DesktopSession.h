#pragma once
// A private X server with the real program in it, driven as a person would:
// xdotool moves the pointer, clicks and types; ImageMagick's import takes
// screenshots. End-to-end tests of the desktop derive their fixture from it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/TgaFixture.h"

// A rectangle of the screen: a window, or a part of one.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of a screenshot, RGB rows with the top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    int luminance(int x, int y) const {
        const uint8_t* p = at(x, y);
        return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    }
    bool operator==(const Shot& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
    bool operator!=(const Shot& o) const { return !(*this == o); }
};

// The view's empty background, mid-grey, within a screenshot's rounding.
bool isBackgroundGrey(const int rgb[3]);

class DesktopSession : public ::testing::Test {
  protected:
    // Starts the X server; a missing helper program fails the test with the
    // reason.
    void SetUp() override;

    std::string xdo(const std::vector<std::string>& args);

    // Waits for the program's main window; its place and size on the screen
    // and (when asked) its X window id.
    bool findWindow(Geometry* g, std::string* id = nullptr);
    // The same for a window whose title matches a pattern (xdotool search
    // --name), waited for up to timeoutMs.
    bool findWindowNamed(const std::string& pattern, Geometry* g, std::string* id = nullptr,
                         int timeoutMs = 40000);
    // Whether a window whose title matches the pattern is there now.
    bool windowNamed(const std::string& pattern);
    // Asks a window to close as a window manager's close box does (the
    // WM_DELETE_WINDOW message); false when it cannot be sent.
    bool askToClose(const std::string& id);

    // Starts the program with its output in a log file that failures show;
    // with a folder, the program starts in that folder.
    bool startApp(BackgroundProcess& app, const std::vector<std::string>& args = {},
                  const std::string& folder = "");
    std::string appLog();

    // RGB of one screen pixel.
    bool pixel(int x, int y, int rgb[3]);
    // A rectangle of the screen.
    bool capture(int x, int y, int width, int height, Shot* shot);
    bool grab(const Geometry& area, Shot* shot) {
        return capture(area.x, area.y, area.width, area.height, shot);
    }
    // A rectangle of the screen once it holds still: two shots in a row the
    // same (a loaded machine draws its first frames late). The last shot
    // when it never does.
    Shot settledShot(const Geometry& area);
    // A rectangle of the screen kept as a PNG in the build folder, to be
    // looked at; returns its path.
    std::string keepPng(const Geometry& area, const std::string& name);
    // A screenshot kept as a PPM in the build folder; returns its path.
    static std::string keepPpm(const Shot& shot, const std::string& name);

    // Pointer and keys; places are relative to the window g.
    void click(const Geometry& g, int x, int y);
    // On a private X server without a window manager the UI learns where the
    // pointer is from a click, so a double click starts with a single one.
    void doubleClick(const Geometry& g, int x, int y);
    void hover(const Geometry& g, int x, int y);
    void key(const std::string& name);
    // A key (or chord, "ctrl+a") held down across a few of the program's
    // frames: a press and release within one frame can go unnoticed by the
    // panels' widgets.
    void holdKey(const std::string& name);
    // Clicks an edit field of the window, selects its text and types over it.
    void replaceText(const Geometry& g, int x, int y, const std::string& text);

    // Polls one screen pixel until it satisfies the test or the time is up
    // (a loaded machine takes a while); rgb holds the last read.
    template <typename Test> bool waitForPixel(int x, int y, int rgb[3], Test test, int timeoutMs = 15000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (pixel(x, y, rgb) && test(rgb)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // Polls until the condition holds or the time is up.
    template <typename Test> static bool waitUntil(Test done, int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The X server's screen, set before SetUp runs.
    int screenWidth = 1024, screenHeight = 768;
    XServer x;
    TempDir logs;
    std::vector<std::string> env;
};
