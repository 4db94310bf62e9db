// The microphone display over the scene, fed from live capture (SDL's disk
// audio driver reading a tone as the microphone), switched on from the
// Microphone Control window, and the composed window with that window open.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "engine/Engine.h"
#include "panels/MicPanel.h"
#include "panels/ViewPanel.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "resources/MicDialog.h"
#include "support/TgaFixture.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {
LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// Three seconds of a 440 Hz tone at half scale, raw S16LE mono at 11025 Hz.
void writeTone(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 3 * 11025; ++i) {
        const auto s =
            static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * i / 11025.0)));
        out.put(static_cast<char>(s & 0xFF));
        out.put(static_cast<char>((s >> 8) & 0xFF));
    }
}

// Pixels of a view-unit rectangle (origin lower left) that are near white.
int brightPixels(const std::vector<uint8_t>& rgb, int w, int h, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
        for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3]; // rows bottom first
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
        }
    return n;
}

class MicDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        writeTone(dir.file("tone.raw"));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", dir.file("tone.raw").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(initVideo(), 0);
        window = mainWindow();
        if (!window) window = createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
        ASSERT_NE(window, nullptr);
        registerDialogTemplates();
        ASSERT_EQ(engine.startUp(nullptr, window), 0);
    }
    void TearDown() override {
        if (panel.window) destroyWindow(panel.window);
        engine.shutDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Frames until the microphone measured n more buffers.
    void capture(int n) {
        const int target = engine.micInput.buffersMeasured + n;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (engine.micInput.buffersMeasured < target && std::chrono::steady_clock::now() < end) {
            engine.process();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(engine.micInput.buffersMeasured, target);
    }
    std::vector<uint8_t> view(int* w, int* h) {
        engine.render();
        std::vector<uint8_t> rgb;
        EXPECT_EQ(readSurfacePixels(panelsOf(engine).viewPanel.window, &rgb, w, h), 0);
        return rgb;
    }

    TempDir dir;
    WindowHandle window = nullptr;
    Engine engine;
    MicPanel panel;
};

TEST_F(MicDisplay, ShowsTheCapturedWaveformAndLevel) {
    engine.micSource.enable(1);
    ASSERT_TRUE(engine.micInput.captureOpen());
    capture(3);
    int w = 0, h = 0;
    std::vector<uint8_t> off = view(&w, &h);
    ASSERT_GT(w, 0);
    // (Right of the logo, which shows while no scene is loaded.)
    EXPECT_EQ(brightPixels(off, w, h, 0.7f, 0.11f, 0.89f, 0.49f), 0);

    // Switched on the way a user does it: the check box of the panel.
    panel.engine = &engine;
    panel.init(nullptr, window, 2);
    panel.show();
    panel.refresh();
    ASSERT_NE(panel.dialog, nullptr);
    pressControl(panel.dialog, IDC_MIC_WAVEFORMS);
    dispatchPendingMessages();
    ASSERT_EQ(engine.micSource.displayWaveforms, 1);
    capture(1);
    std::vector<uint8_t> on = view(&w, &h);
    // A half-scale tone swings the trace 0.1 of the view above and below the
    // centre line at 0.3; nothing of it reaches beyond.
    EXPECT_GT(brightPixels(on, w, h, 0.7f, 0.31f, 0.89f, 0.40f), 20);
    EXPECT_GT(brightPixels(on, w, h, 0.7f, 0.20f, 0.89f, 0.29f), 20);
    EXPECT_EQ(brightPixels(on, w, h, 0.7f, 0.42f, 0.89f, 0.49f), 0);
    // The level bar rises to half its height (plus the guides' corners).
    const float level = engine.micSource.currentLevel();
    EXPECT_NEAR(level, 0.5f, 0.01f);
    auto coloured = [&](float y) {
        const uint8_t* p = &on[(static_cast<size_t>(y * h) * w + static_cast<size_t>(0.14f * w)) * 3];
        return p[1] > 100 && p[2] < 100; // green to orange, no blue
    };
    EXPECT_TRUE(coloured(0.15f));
    EXPECT_TRUE(coloured(0.28f));
    EXPECT_FALSE(coloured(0.4f));

    // The composed window with the Microphone Control window open, kept for
    // people to look at.
    captureNextPass();
    beginPass();
    endPass();
    std::vector<uint8_t> rgb;
    int cw = 0, ch = 0;
    ASSERT_EQ(capturedPass(&rgb, &cw, &ch), 0);
    std::vector<uint8_t> top(rgb.size());
    for (int y = 0; y < ch; ++y)
        std::copy_n(&rgb[static_cast<size_t>(ch - 1 - y) * cw * 3], static_cast<size_t>(cw) * 3,
                    &top[static_cast<size_t>(y) * cw * 3]);
    const std::string shot = std::string(TOVREL_BINARY_DIR) + "/mic_display.png";
    EXPECT_NE(stbi_write_png(shot.c_str(), cw, ch, 3, top.data(), cw * 3), 0) << shot;
}

} // namespace
