// Rendering a performance into a video from the Render panel: the frames
// written, the progress shown, how a render ends, and that the video shows
// what the program's own view shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/RenderPanel.h"
#include "panels/ViewPanel.h"
#include "platform/CodecChooser.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/VideoReader.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "resources/RecordingDialogs.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {
LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

constexpr int kSpace = 32;

// The demo puppet on a performance whose space bar hides the floor; a take
// presses it at half a second. Modal calls are answered here: the file
// dialog with `file`, the codec chooser with `codecEntry`, message boxes
// with OK after noting their text.
class RenderLoop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(initVideo(), 0);
        registerDialogTemplates();
        window = mainWindow();
        if (!window) window = createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
        ASSERT_NE(window, nullptr);
    }

    void SetUp() override {
        ASSERT_EQ(writeDemoScene(dir.path), 0);
        std::ofstream(dir.file("show.pde")) << "sub OnLoad\nloadtvf('" << dir.file("puppet.tvf")
                                            << "');\nendsub\n"
                                               "onevent KBD 0 press KEY_SPACE\nshowobject('floor', 0, 0);\n"
                                               "endonevent\n";
        setModalResponder([this](const ModalRequest& r) {
            if (r.kind == ModalKind::OpenFile) {
                *r.file = file;
                return IDOK;
            }
            if (r.kind == ModalKind::Dialog && r.dialogId == IDD_CODECCHOOSER) {
                selectListItem(r.dialog, IDC_CODEC_LIST, codecEntry);
                pressControl(r.dialog, IDOK);
                return IDOK;
            }
            if (r.kind == ModalKind::MessageBox) {
                messages.push_back(r.text);
                // What the view shows under the message.
                int w = 0, h = 0;
                viewAtMessage.clear();
                if (engine) readSurfacePixels(panelsOf(*engine).viewPanel.window, &viewAtMessage, &w, &h);
            }
            return IDOK;
        });
        engine = new Engine();
        ASSERT_EQ(engine->startUp(nullptr, window), 0);
        ASSERT_EQ(engine->loadScript(dir.file("show.pde").c_str()), 0);
        ASSERT_EQ(engine->sceneLoaded, 1);
        RecordedEvent press;
        press.time = 0.5f;
        press.kind = RecordedEvent::kKeyboard;
        press.eventType = 1;
        press.keyCode = kSpace;
        engine->recorder.insert(press);
        engine->recorder.setPlayKbd(1);
        engine->startPerformance();
    }
    void TearDown() override {
        if (engine) engine->shutDown();
        delete engine;
        engine = nullptr;
        setModalResponder(nullptr);
    }

    // The Render panel with its settings typed in, Save File answered with
    // `name`, and Render pressed.
    void renderFromPanel(const std::string& name, int width, int height, int frames) {
        engine->showRenderPanel();
        Dialog* d = panelsOf(*engine).renderPanel->dialog;
        ASSERT_NE(d, nullptr);
        typeIntoControl(d, IDC_RENDER_WIDTH, std::to_string(width).c_str());
        typeIntoControl(d, IDC_RENDER_HEIGHT, std::to_string(height).c_str());
        typeIntoControl(d, IDC_RENDER_FRAMES, std::to_string(frames).c_str());
        file = name;
        pressControl(d, IDC_RENDER_SAVE_FILE);
        dispatchPendingMessages();
        pressControl(d, IDC_RENDER_START);
        dispatchPendingMessages();
    }
    void frame() {
        engine->process();
        engine->render();
    }
    std::string currentFrameText() {
        char text[32];
        getDlgItemText(panelsOf(*engine).renderPanel->dialog, IDC_RENDER_CURRENT_FRAME, text, sizeof text);
        return text;
    }

    static WindowHandle window;
    TempDir dir;
    Engine* engine = nullptr;
    std::string file;
    int codecEntry = 0; // Full Frames (Uncompressed)
    std::vector<std::string> messages;
    std::vector<uint8_t> viewAtMessage;
};
WindowHandle RenderLoop::window = nullptr;
} // namespace

TEST_F(RenderLoop, RendersTheTakeFrameByFrameIntoTheVideo) {
    const std::string out = dir.file("take.avi");
    renderFromPanel(out, 160, 120, 24);
    ASSERT_EQ(engine->rendering, 1);
    ASSERT_EQ(engine->aviWriter.open, 1) << engine->aviWriter.error();
    EXPECT_FALSE(isWindowVisible(panelsOf(*engine).renderPanel->window));

    SceneObject* floor = engine->sceneSet->findObject(&engine->sceneSet->root, "floor");
    ASSERT_NE(floor, nullptr);
    for (int n = 0; n < 24; ++n) {
        frame();
        // The clock moves one video frame per frame, whatever the frame took.
        EXPECT_NEAR(engine->timing.now, n / 30.0, 1e-9) << n;
        // The key press of the take falls on frame 15 (0.5 s).
        EXPECT_EQ(floor->visible, n < 15 ? 1 : 0) << "frame " << n;
        if (n == 0) {
            EXPECT_EQ(currentFrameText(), "      1");
        }
        if (n < 23) {
            EXPECT_EQ(engine->renderCurrentFrame, n + 1);
        }
    }
    EXPECT_EQ(engine->rendering, 0);
    EXPECT_EQ(engine->aviWriter.open, 0);
    EXPECT_EQ(currentFrameText(), "     24");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Rendered 24 frames to " + out);

    VideoReader reader;
    ASSERT_EQ(reader.open(out.c_str()), 0);
    EXPECT_EQ(reader.frameCount(), 24);
    EXPECT_EQ(reader.width(), 160);
    EXPECT_EQ(reader.height(), 120);
    EXPECT_EQ(reader.rateNumerator(), 30);
    EXPECT_EQ(reader.rateDenominator(), 1);
}

TEST_F(RenderLoop, AFrameOfTheVideoIsWhatTheViewShows) {
    // The view at the video's size, so that both draw the same picture.
    moveWindow(panelsOf(*engine).viewPanel.window, 0, 0, 160, 120);
    engine->resizeView(160, 120);
    const std::string out = dir.file("same.avi");
    renderFromPanel(out, 160, 120, 20);
    ASSERT_EQ(engine->aviWriter.open, 1) << engine->aviWriter.error();
    for (int n = 0; n < 20; ++n)
        frame();
    ASSERT_EQ(engine->rendering, 0);
    // The view drawn again at the pose of the last frame, without the
    // progress line that covered it during the render.
    engine->render();
    std::vector<uint8_t> view;
    int w = 0, h = 0;
    ASSERT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &view, &w, &h), 0);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);

    VideoReader reader;
    ASSERT_EQ(reader.open(out.c_str()), 0);
    const uint8_t* last = reader.frame(19);
    ASSERT_NE(last, nullptr);
    int differing = 0, floorLess = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* v = &view[(static_cast<size_t>(y) * w + x) * 3];
            const uint8_t* f = last + static_cast<size_t>(y) * reader.rowPitch() + x * 3; // B, G, R
            if (v[0] != f[2] || v[1] != f[1] || v[2] != f[0]) ++differing;
            if (f[0] == 0 && f[1] == 0 && f[2] == 0) ++floorLess;
        }
    }
    // Also catches drawing state that leaks from one picture into the next:
    // the view drawn with the progress line comes right before each video frame.
    EXPECT_EQ(differing, 0);
    // Not a blank picture that would match anything.
    EXPECT_LT(floorLess, w * h);
    const uint8_t* first = reader.frame(0);
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> firstCopy(first, first + static_cast<size_t>(reader.rowPitch()) * h);
    last = reader.frame(19);
    EXPECT_NE(std::vector<uint8_t>(last, last + firstCopy.size()), firstCopy)
        << "the floor vanished in between";
}

TEST_F(RenderLoop, RendersWhileTheViewIsInAWindowOfItsOwn) {
    // Aux: every pass shows the view in its own window as well, which moves
    // the GL context to that window and back between the video's frames.
    ASSERT_EQ(engine->setDetached(2), 0);
    ASSERT_EQ(auxWindow(), panelsOf(*engine).viewPanel.window);
    const std::string out = dir.file("aux.avi");
    renderFromPanel(out, 160, 120, 20);
    ASSERT_EQ(engine->aviWriter.open, 1) << engine->aviWriter.error();
    for (int n = 0; n < 20; ++n) {
        captureNextPass();
        beginPass();
        dispatchPendingMessages();
        frame();
        endPass();
    }
    ASSERT_EQ(engine->rendering, 0);
    // The view's window went on showing the view.
    std::vector<uint8_t> shown, view;
    int w = 0, h = 0, vw = 0, vh = 0;
    ASSERT_EQ(capturedAuxPass(&shown, &w, &h), 0);
    ASSERT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &view, &vw, &vh), 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(vw, 800);
    EXPECT_TRUE(shown == view);
    // The video has every frame, the floor there and then gone.
    VideoReader reader;
    ASSERT_EQ(reader.open(out.c_str()), 0);
    EXPECT_EQ(reader.frameCount(), 20);
    const uint8_t* first = reader.frame(0);
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> firstCopy(first, first + static_cast<size_t>(reader.rowPitch()) * 120);
    const uint8_t* last = reader.frame(19);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(std::vector<uint8_t>(last, last + firstCopy.size()), firstCopy)
        << "the floor vanished in between";
    EXPECT_NE(std::count(firstCopy.begin(), firstCopy.end(), 0), static_cast<long>(firstCopy.size()));
    engine->setDetached(0);
    EXPECT_EQ(auxWindow(), nullptr);
}

TEST_F(RenderLoop, TheStatusLineCountsTheFramesWhileRendering) {
    renderFromPanel("", 160, 120, 5);
    ASSERT_EQ(engine->rendering, 1);
    frame();
    std::vector<uint8_t> during;
    int w = 0, h = 0;
    ASSERT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &during, &w, &h), 0);
    for (int n = 1; n < 5; ++n)
        frame();
    ASSERT_EQ(engine->rendering, 0);
    engine->process();
    engine->render();
    std::vector<uint8_t> after;
    ASSERT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &after, &w, &h), 0);
    // The top text row of the view (the status line) differs while rendering.
    int changed = 0;
    for (int y = h - 12; y < h; ++y)
        for (int x = 0; x < 8 * 28; ++x)
            changed +=
                during[(static_cast<size_t>(y) * w + x) * 3] != after[(static_cast<size_t>(y) * w + x) * 3];
    EXPECT_GT(changed, 20);
    // No file was named: no message, no file.
    EXPECT_TRUE(messages.empty());
}

TEST_F(RenderLoop, TheFinishedMessageShowsOverAViewWithoutTheProgressLine) {
    renderFromPanel(dir.file("short.avi"), 160, 120, 3);
    ASSERT_EQ(engine->aviWriter.open, 1) << engine->aviWriter.error();
    for (int n = 0; n < 3; ++n)
        frame();
    ASSERT_EQ(engine->rendering, 0);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_FALSE(viewAtMessage.empty());
    // The view as it is from now on, without the line.
    frame();
    std::vector<uint8_t> after;
    int w = 0, h = 0;
    ASSERT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &after, &w, &h), 0);
    ASSERT_EQ(after.size(), viewAtMessage.size());
    int changed = 0;
    for (int y = h - 12; y < h; ++y)
        for (int x = 0; x < 8 * 28; ++x)
            changed += viewAtMessage[(static_cast<size_t>(y) * w + x) * 3] !=
                       after[(static_cast<size_t>(y) * w + x) * 3];
    EXPECT_EQ(changed, 0) << "the message was shown over the \"* RENDERING\" line";
}

TEST_F(RenderLoop, AVideoThatCannotBeWrittenIsReportedAndTheRenderStillRuns) {
    // A folder where the file should go: the folder exists, the file cannot be made.
    const std::string out = dir.file("taken.avi");
    ASSERT_EQ(std::system(("mkdir -p '" + out + "'").c_str()), 0);
    renderFromPanel(out, 160, 120, 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Cannot write " + out + ": ", 0), 0u) << messages[0];
    EXPECT_EQ(engine->rendering, 1);
    for (int n = 0; n < 3; ++n)
        frame();
    EXPECT_EQ(engine->rendering, 0);
    EXPECT_EQ(messages.size(), 1u); // no "Rendered" for a file that was never made
}
