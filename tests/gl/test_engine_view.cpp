#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include <SDL.h>

#include "resources/AppResources.h"
#include "engine/Engine.h"
#include "panels/ObjectPanel.h"
#include "panels/PlayPanel.h"
#include "panels/TabsPanel.h"
#include "panels/ViewPanel.h"
#include "resources/Resources.h"
#include "image/TgaReader.h"
#include "platform/Window.h"
#include "support/TgaFixture.h"
#include "support/ViewFraming.h"
#include "tvf/TvfSamples.h"
#include "tvf/TvfWriter.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {
LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// One main window for the whole suite: the program only ever has one.
class EngineView : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(initVideo(), 0);
        // The process has one main window; the other GL suites share it.
        window = mainWindow();
        if (!window) window = createMainWindow("Tovrel", "Tovrel", 800, 600, plainProc, &mainMenu());
        ASSERT_NE(window, nullptr);
        engine = new Engine();
        ASSERT_EQ(engine->startUp(nullptr, window), 0);
    }
    static void TearDownTestSuite() {
        if (engine) engine->shutDown();
        delete engine;
        engine = nullptr;
        // Video stays up for the GL suites that run after this one in the same process.
    }

    static std::vector<uint8_t> frame(int* w, int* h) {
        std::vector<uint8_t> rgb;
        EXPECT_EQ(readSurfacePixels(panelsOf(*engine).viewPanel.window, &rgb, w, h), 0);
        return rgb;
    }

    static WindowHandle window;
    static Engine* engine;
};
WindowHandle EngineView::window = nullptr;
Engine* EngineView::engine = nullptr;
} // namespace

TEST_F(EngineView, PanelsSitAroundAFourToThreeView) {
    Rect client, view, play, tabs, list, playDialog, tabsDialog;
    getClientRect(window, &client);
    EXPECT_EQ(client.width(), 800);
    EXPECT_LT(client.height(), 600); // the menu bar takes its share
    ASSERT_NE(panelsOf(*engine).playPanel.dialog, nullptr);
    ASSERT_NE(panelsOf(*engine).tabsPanel.dialog, nullptr);
    getWindowRect(panelsOf(*engine).playPanel.dialog->window, &playDialog);
    getWindowRect(panelsOf(*engine).tabsPanel.dialog->window, &tabsDialog);
    const int W = client.width(), H = client.height(), hp = playDialog.height();
    const int wt = tabsDialog.width(), ht = tabsDialog.height();
    // The play controls span the bottom, the page switch and its lists the left.
    getWindowRect(panelsOf(*engine).playPanel.window, &play);
    EXPECT_EQ(play.left, 0);
    EXPECT_EQ(play.top, H - hp);
    EXPECT_EQ(playDialog.width(), W);
    getWindowRect(panelsOf(*engine).tabsPanel.window, &tabs);
    EXPECT_EQ(tabs.left, 0);
    EXPECT_EQ(tabs.top, 0);
    EXPECT_EQ(tabs.height(), H - hp);
    getWindowRect(panelsOf(*engine).objectPanel.window, &list);
    EXPECT_EQ(list.top, ht);
    EXPECT_EQ(list.width(), wt);
    EXPECT_EQ(list.height(), H - hp - ht);
    // The view: the rest, narrowed to 4:3 and centred.
    const int areaW = W - wt + 1, areaH = H - hp;
    ASSERT_LT(areaW * 3, areaH * 4); // taller than 4:3 at this size
    const int h = static_cast<int>(static_cast<float>(areaW) / 1.33f);
    getWindowRect(panelsOf(*engine).viewPanel.window, &view);
    EXPECT_EQ(view.left, wt);
    EXPECT_EQ(view.top, (areaH - h) / 2);
    EXPECT_EQ(view.width(), areaW);
    EXPECT_EQ(view.height(), h);
    int vp[4];
    engine->renderer->getViewport(vp);
    EXPECT_EQ(vp[2], view.width());
    EXPECT_EQ(vp[3], view.height());
}

TEST_F(EngineView, WithoutASceneTheLogoIsCentredOnMidGrey) {
    // Start-up leaves the clear colour black; the logo frame switches it to
    // mid-grey after clearing, so the grey shows from the second frame on.
    for (int i = 0; i < 2; ++i) {
        engine->process();
        ASSERT_EQ(engine->render(), 0);
    }
    int W = 0, H = 0;
    std::vector<uint8_t> rgb = frame(&W, &H);
    ASSERT_GT(W, 256);
    ASSERT_GT(H, 128);
    auto px = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * W + x) * 3]; };
    // Corners are the mid-grey clear colour.
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
        EXPECT_NEAR(px(x, y)[0], 128, 1);
        EXPECT_NEAR(px(x, y)[1], 128, 1);
        EXPECT_NEAR(px(x, y)[2], 128, 1);
    }
    // The logo sits at its pixel size in the middle: compare it with the resource.
    size_t size = 0;
    const uint8_t* tga = findResource(kLogoResource, "TGA", &size);
    std::unique_ptr<Image> logo(readTgaFromMemory(tga, size));
    ASSERT_TRUE(logo);
    int x0 = (W - logo->width) / 2, y0 = (H - logo->height) / 2;
    long diff = 0, count = 0;
    for (int y = 2; y < logo->height - 2; ++y) {
        for (int x = 2; x < logo->width - 2; ++x) {
            const uint8_t* a = px(x0 + x, y0 + y);
            const uint8_t* b = &logo->pixels[(static_cast<size_t>(y) * logo->width + x) * 3];
            for (int c = 0; c < 3; ++c)
                diff += std::abs(a[c] - b[c]);
            ++count;
        }
    }
    // Linear filtering at a half-pixel offset blurs edges a little; a misplaced,
    // flipped or missing logo differs by far more.
    EXPECT_LT(static_cast<double>(diff) / count, 12.0);
    // Just outside the logo it is grey again.
    EXPECT_NEAR(px(x0 - 3, H / 2)[0], 128, 1);
    EXPECT_NEAR(px(x0 + logo->width + 3, H / 2)[0], 128, 1);
}

TEST_F(EngineView, GlErrorsAreReportedByName) {
    Renderer* r = engine->renderer;
    char text[256];
    EXPECT_EQ(r->checkGlError(nullptr), 0);
    EXPECT_STREQ(r->lastError, "GL_NO_ERROR");
    glEnable(0xFFFF); // an invalid enum
    EXPECT_EQ(r->checkGlError(text), 1280);
    EXPECT_STREQ(text, "GL_INVALID_ENUM");
}

TEST_F(EngineView, TexturesUploadThreeAndFourChannels) {
    Renderer* r = engine->renderer;
    Image rgba;
    ASSERT_EQ(rgba.allocate(4, 2, 4), 0);
    rgba.writePixel(3, 1, 10, 20, 30, 40);
    unsigned tex = 0;
    ASSERT_EQ(r->createTexture(&tex, &rgba), 0);
    EXPECT_NE(tex, 0u);
    std::vector<uint8_t> back(4 * 2 * 4);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[(1 * 4 + 3) * 4 + 0], 10);
    EXPECT_EQ(back[(1 * 4 + 3) * 4 + 3], 40);
    r->deleteTexture(tex);

    // Sizes that are not powers of two go through mipmap building.
    Image odd;
    ASSERT_EQ(odd.allocate(3, 5, 3), 0);
    ASSERT_EQ(r->createTexture(&tex, &odd), 0);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 4);
    r->deleteTexture(tex);

    // One channel: a texture name without an image.
    Image grey;
    ASSERT_EQ(grey.allocate(2, 2, 1), 0);
    tex = 0;
    EXPECT_EQ(r->createTexture(&tex, &grey), 0);
    EXPECT_NE(tex, 0u);
    r->deleteTexture(tex);
    r->checkGlError(nullptr);
}

namespace {
std::vector<Msg> gChildMessages;
LRESULT recordingChild(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m != WM_CREATE && m != WM_DESTROY && m != WM_SIZE && m != WM_MOVE)
        gChildMessages.push_back(Msg{w, m, wp, lp});
    return 0;
}

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    SDL_PushEvent(&e);
}
} // namespace

TEST_F(EngineView, MouseMessagesGoToTheWindowUnderThePointerInItsOwnCoordinates) {
    WindowHandle child = createChildWindow(window, "probe", recordingChild, 100, 200, 50, 40, false);
    ASSERT_NE(child, nullptr);
    Rect inMain;
    getWindowRect(child, &inMain);
    // Screen coordinates of the main window include the menu bar above the client area.
    Rect client;
    getClientRect(window, &client);
    int menu = 600 - client.height();
    gChildMessages.clear();
    pushMouse(SDL_MOUSEBUTTONDOWN, 110, menu + 205);
    pushMouse(SDL_MOUSEMOTION, 300, menu + 300); // outside, but the button is held: still ours
    pushMouse(SDL_MOUSEBUTTONUP, 300, menu + 300);
    pushMouse(SDL_MOUSEMOTION, 120, menu + 210);
    // A click ends a pass's input (the UI sees every click in a frame of its
    // own); what follows comes in the next pass.
    for (int pass = 0; pass < 2; ++pass) {
        beginPass();
        dispatchPendingMessages();
        endPass();
    }
    ASSERT_EQ(gChildMessages.size(), 4u);
    EXPECT_EQ(gChildMessages[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(xFromLParam(gChildMessages[0].lParam), 10);
    EXPECT_EQ(yFromLParam(gChildMessages[0].lParam), 5);
    EXPECT_EQ(gChildMessages[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(xFromLParam(gChildMessages[1].lParam), 200); // outside the window: coordinates run on
    EXPECT_EQ(gChildMessages[2].message, WM_LBUTTONUP);
    EXPECT_EQ(gChildMessages[3].message, WM_MOUSEMOVE);
    EXPECT_EQ(xFromLParam(gChildMessages[3].lParam), 20);
    EXPECT_EQ(yFromLParam(gChildMessages[3].lParam), 10);
    destroyWindow(child);
    // Messages for a window that is gone are dropped, never delivered to freed memory.
    postMessage(child, WM_USER, 0, 0);
    EXPECT_EQ(dispatchPendingMessages(), 0);
}

TEST_F(EngineView, PrintLineRowZeroSitsOnTheTopLine) {
    Renderer* r = engine->renderer;
    float saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = r->clearColour[i];
    r->setClearColour(0, 0, 0);
    r->beginFrame();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    r->printLine(2, 0, "%s", "H");
    r->printAt(100, 50, "%d", 7);
    r->endFrame();
    int W = 0, H = 0;
    std::vector<uint8_t> rgb = frame(&W, &H);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < 3; ++i)
        r->clearColour[i] = saved[i];
    auto litBox = [&](int x0, int y0, int x1, int y1, int box[4]) {
        box[0] = box[1] = 1 << 30;
        box[2] = box[3] = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (rgb[(static_cast<size_t>(y) * W + x) * 3] > 200) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
    };
    int box[4];
    // The "H" of row 0, column 2: its baseline is at height - 12, glyph rows 0 and 1 hang below it.
    litBox(0, H - 40, 60, H, box);
    ASSERT_GE(box[2], 0) << "nothing drawn";
    EXPECT_GE(box[0], 16);
    EXPECT_LT(box[2], 24);
    EXPECT_GE(box[1], H - 12);
    EXPECT_LT(box[3], H - 12 + 11);
    // printAt puts the origin at (100, 50) from the lower-left corner.
    litBox(90, 30, 130, 80, box);
    ASSERT_GE(box[2], 0) << "nothing drawn";
    EXPECT_GE(box[0], 100);
    EXPECT_LT(box[2], 108);
    EXPECT_GE(box[1], 50);
}

TEST_F(EngineView, ViewMouseReachesTheScriptAsClampedFractionsWhilePerforming) {
    char path[] = "/tmp/tovrel_mouseXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("onevent MOUSE 0 move\nh = mouse(0, 'horiz');\nv = mouse(0, 'vert');\nmoves = moves + 1;\n"
               "endonevent\nonevent MOUSE 0 lbuttondown\ndowns = downs + 1;\nendonevent\n"
               "sub OnLoad\nmoves = 0;\ndowns = 0;\nendsub\n",
               f);
    std::fclose(f);
    engine->clearAll();
    ASSERT_EQ(engine->loadScript(path), 0);
    std::remove(path);
    auto number = [](const char* name) {
        ScriptVariable* v = engine->scriptManager.findVariable(name);
        return v ? v->value.floatValue : -1.0f;
    };
    Rect view;
    getClientRect(panelsOf(*engine).viewPanel.window, &view);
    ASSERT_GT(view.width(), 0);
    ASSERT_GT(view.height(), 0);
    // Not performing: the mouse navigates, the script sees nothing.
    engine->handleViewMouse(0, 0, view.width() / 4, view.height() / 2, 0);
    EXPECT_EQ(number("moves"), 0.0f);
    engine->handleKey(0, 7, 0); // Ctrl+G
    ASSERT_EQ(engine->performing, 1);
    engine->handleViewMouse(0, 0, view.width() / 4, view.height() / 2, 0);
    EXPECT_FLOAT_EQ(number("h"), static_cast<float>(view.width() / 4) / view.width());
    EXPECT_FLOAT_EQ(number("v"), static_cast<float>(view.height() / 2) / view.height());
    // Outside the view (a captured drag): clamped to the edges.
    engine->handleViewMouse(0, 0, view.width() * 2, -40, 0);
    EXPECT_FLOAT_EQ(number("h"), 1.0f);
    EXPECT_FLOAT_EQ(number("v"), 0.0f);
    EXPECT_EQ(number("moves"), 2.0f);
    engine->handleViewMouse(1, 0, 10, 10, 'R');
    engine->handleViewMouse(1, 0, 10, 10, 'L');
    EXPECT_EQ(number("downs"), 1.0f);
    engine->handleKey(0, 7, 0);
    EXPECT_EQ(engine->performing, 0);
    engine->clearAll();
}

TEST_F(EngineView, AfterCloseTheOverlayCountsNoTriangles) {
    TempDir dir;
    std::string path = dir.file("scene.tvf");
    ASSERT_EQ(sampleEveryBlockKind().save(path), 0);
    engine->clearAll();
    ASSERT_EQ(engine->loadTvf(path.c_str()), 0);
    engine->process();
    engine->render();
    EXPECT_GT(engine->renderer->trianglesDrawn, 0);
    // File > Close: the logo comes back and the overlay's count with it goes to 0.
    engine->clearAll();
    engine->diagnosticMode = 1;
    engine->process();
    engine->render();
    engine->diagnosticMode = 0;
    EXPECT_EQ(engine->renderer->trianglesDrawn, 0);
}

// Drawn for real: a body under a centimetre scale with a camera and a light
// several bodies away, as an imported COLLADA scene comes, is shown whole
// after loading and after Ctrl+A: it shows, and nothing of it touches the
// view's edges.
TEST_F(EngineView, AnImportedBodyWithFarCameraAndLightIsDrawnWhole) {
    TempDir dir;
    TvfWriter w;
    writeImportedBody(w, "body");
    const std::string path = dir.file("body.tvf");
    ASSERT_EQ(w.save(path), 0);
    engine->clearAll();
    ASSERT_EQ(engine->loadTvf(path.c_str()), 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as loaded" : "after Ctrl+A");
        if (pass == 1) engine->handleKey(0, 1, 0);
        engine->process();
        ASSERT_EQ(engine->render(), 0);
        int W = 0, H = 0;
        const std::vector<uint8_t> rgb = frame(&W, &H);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(W) * H * 3);
        // The box around every pixel that is not the background's grey.
        int left = W, right = -1, top = H, bottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
                if (std::abs(p[0] - 128) > 6 || std::abs(p[1] - 128) > 6 || std::abs(p[2] - 128) > 6) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GE(right, 0) << "nothing drawn";
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, W - 1);
        EXPECT_LT(bottom, H - 1);
        // And framed: it takes a good part of the view's height.
        EXPECT_GT(bottom - top, H / 3) << top << ".." << bottom << " of " << H;
    }
    engine->clearAll();
}

TEST_F(EngineView, AuxShowsTheViewInAWindowOfItsOwnAndFullscreenShowsItAlone) {
    engine->clearAll();
    // One pass of the program's loop; the main window's top left pixel, and
    // the view's own window's picture when it is open.
    auto pass = [&](int* rgb, std::vector<uint8_t>* auxPicture = nullptr, int* auxW = nullptr,
                    int* auxH = nullptr) {
        engine->process();
        captureNextPass();
        beginPass();
        dispatchPendingMessages();
        engine->render();
        endPass();
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        ASSERT_EQ(capturedPass(&pixels, &w, &h), 0);
        const uint8_t* p = pixels.data() + (static_cast<size_t>(h - 1 - 4) * w + 4) * 3;
        for (int i = 0; i < 3; ++i)
            rgb[i] = p[i];
        if (auxPicture) {
            ASSERT_EQ(capturedAuxPass(auxPicture, auxW, auxH), 0);
        }
    };
    auto isViewGrey = [](const int* rgb) {
        return std::abs(rgb[0] - 128) <= 2 && std::abs(rgb[1] - 128) <= 2 && std::abs(rgb[2] - 128) <= 2;
    };
    int docked[3], corner[3];
    Rect dockedView;
    getWindowRect(panelsOf(*engine).viewPanel.window, &dockedView);
    pass(docked); // the menu bar's corner
    EXPECT_FALSE(isViewGrey(docked));
    EXPECT_EQ(auxWindow(), nullptr);

    // Aux: the view in a window of its own, 800 x 600; the main window keeps
    // its menu bar and panels.
    pressControl(panelsOf(*engine).playPanel.dialog, IDC_PLAY_AUX);
    dispatchPendingMessages();
    EXPECT_EQ(engine->displayMode, 2);
    EXPECT_EQ(auxWindow(), panelsOf(*engine).viewPanel.window);
    EXPECT_EQ(detachedWindow(), nullptr);
    EXPECT_STREQ(getWindowTitle(panelsOf(*engine).viewPanel.window), "Tovrel View");
    Rect view;
    getClientRect(panelsOf(*engine).viewPanel.window, &view);
    EXPECT_EQ(view.width(), 800);
    EXPECT_EQ(view.height(), 600);
    std::vector<uint8_t> shown;
    int shownW = 0, shownH = 0;
    pass(corner, &shown, &shownW, &shownH);
    pass(corner, &shown, &shownW, &shownH);
    EXPECT_EQ(corner[0], docked[0]);
    EXPECT_EQ(corner[1], docked[1]);
    EXPECT_EQ(corner[2], docked[2]);
    // That window shows the view's picture pixel for pixel: the logo's
    // texture, made long before the window, is there too.
    int viewW = 0, viewH = 0;
    const std::vector<uint8_t> drawn = frame(&viewW, &viewH);
    EXPECT_EQ(shownW, 800);
    EXPECT_EQ(shownH, 600);
    ASSERT_EQ(shown.size(), drawn.size());
    EXPECT_TRUE(shown == drawn);
    const size_t notGrey = static_cast<size_t>(std::count_if(
        shown.begin(), shown.end(), [](uint8_t c) { return std::abs(static_cast<int>(c) - 128) > 2; }));
    EXPECT_GT(notGrey, 1000u); // the logo

    // Each pass shows that pass's picture, not the one before: a scene
    // loaded and drawn in wireframe, then solid, one pass each.
    {
        TempDir dir;
        const std::string path = dir.file("scene.tvf");
        ASSERT_EQ(sampleEveryBlockKind().save(path), 0);
        ASSERT_EQ(engine->loadTvf(path.c_str()), 0);
        for (int wire : {1, 0, 1}) {
            SCOPED_TRACE(wire ? "wireframe" : "solid");
            engine->renderer->wireframe = wire;
            pass(corner, &shown, &shownW, &shownH);
            const std::vector<uint8_t> now = frame(&viewW, &viewH);
            ASSERT_EQ(shown.size(), now.size());
            EXPECT_TRUE(shown == now);
        }
        engine->renderer->wireframe = 0;
        engine->clearAll();
    }

    // Its close box brings the view back; Aux twice opens and closes it.
    SDL_Window* own = nullptr;
    for (Uint32 id = 1; id < 1000 && !own; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "Tovrel View") own = w;
    }
    ASSERT_NE(own, nullptr);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(own);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    beginPass();
    dispatchPendingMessages();
    endPass();
    EXPECT_EQ(engine->displayMode, 0);
    EXPECT_EQ(auxWindow(), nullptr);
    EXPECT_TRUE(isWindow(panelsOf(*engine).viewPanel.window));
    pressControl(panelsOf(*engine).playPanel.dialog, IDC_PLAY_AUX);
    dispatchPendingMessages();
    EXPECT_EQ(auxWindow(), panelsOf(*engine).viewPanel.window);
    pressControl(panelsOf(*engine).playPanel.dialog, IDC_PLAY_AUX);
    dispatchPendingMessages();
    EXPECT_EQ(engine->displayMode, 0);
    EXPECT_EQ(auxWindow(), nullptr);
    ASSERT_EQ(engine->setDetached(2), 0);
    EXPECT_EQ(auxWindow(), panelsOf(*engine).viewPanel.window);

    // Ctrl+F from there returns the view into the window; again, full screen.
    engine->handleKey(0, 6, 0);
    EXPECT_EQ(engine->displayMode, 0);
    EXPECT_EQ(auxWindow(), nullptr);
    EXPECT_EQ(detachedWindow(), nullptr);
    engine->handleKey(0, 6, 0);
    EXPECT_EQ(engine->displayMode, 1);
    EXPECT_EQ(detachedWindow(), panelsOf(*engine).viewPanel.window);
    // Full screen lays the view out over the window the program really has,
    // which a window manager may keep smaller than the screen.
    // The window's new size arrives as a size message; the program's main
    // window lays the panels out on it, which this bare window does not.
    dispatchPendingMessages();
    layoutPanels(engine, 0);
    Rect whole;
    getClientRect(engine->mainWindow, &whole);
    getClientRect(panelsOf(*engine).viewPanel.window, &view);
    EXPECT_GT(whole.width(), 0);
    EXPECT_EQ(view.width(), whole.width());
    EXPECT_EQ(view.height(), whole.height());
    // Esc leaves full screen.
    engine->handleKey(0, 27, 0);
    EXPECT_EQ(engine->displayMode, 0);
    for (int i = 0; i < 3; ++i) {
        beginPass();
        dispatchPendingMessages();
        endPass();
    }
    Rect client;
    getClientRect(window, &client);
    EXPECT_EQ(client.width(), 800);
    // Back in its place between the panels.
    getWindowRect(panelsOf(*engine).viewPanel.window, &view);
    EXPECT_EQ(view.left, dockedView.left);
    EXPECT_EQ(view.top, dockedView.top);
    EXPECT_EQ(view.width(), dockedView.width());
    EXPECT_EQ(view.height(), dockedView.height());
}

TEST_F(EngineView, DisplayOptionsFromThePlayPanelReachTheRenderer) {
    Dialog* p = panelsOf(*engine).playPanel.dialog;
    ASSERT_NE(p, nullptr);
    Renderer& r = *engine->renderer;
    struct Option {
        int id;
        int* flag;
    } options[] = {{IDC_PLAY_LIGHTING, &r.lighting},
                   {IDC_PLAY_WIREFRAME, &r.wireframe},
                   {IDC_PLAY_TEXTURES, &r.textures},
                   {IDC_PLAY_GEOMETRY, &r.showGeometry},
                   {IDC_PLAY_GRID, &r.showGrid},
                   {IDC_PLAY_CENTRES, &r.showObjectCentres},
                   {IDC_PLAY_BGFG, &engine->showBackgrounds}};
    for (const Option& o : options) {
        for (int round = 0; round < 2; ++round) {
            pressControl(p, o.id);
            dispatchPendingMessages();
            EXPECT_EQ(*o.flag, isDlgButtonChecked(p, o.id)) << o.id;
        }
    }
    // "BGs/FGs" shows and hides the windows the backgrounds and foregrounds draw into.
    ASSERT_NE(engine->mainBG, nullptr);
    ASSERT_NE(engine->mainFG, nullptr);
    for (int round = 0; round < 2; ++round) {
        pressControl(p, IDC_PLAY_BGFG);
        dispatchPendingMessages();
        const int shown = isDlgButtonChecked(p, IDC_PLAY_BGFG);
        EXPECT_EQ(engine->mainBG->isVisible(), shown);
        EXPECT_EQ(engine->mainFG->isVisible(), shown);
    }
    // A scene brings its own defaults, boxes and all.
    engine->setBackgroundsShown(0);
    engine->showSceneInPanels();
    EXPECT_EQ(r.wireframe, 0);
    EXPECT_EQ(r.lighting, 1);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_LIGHTING), 1);
    EXPECT_EQ(isDlgButtonChecked(p, IDC_PLAY_BGFG), 1);
    EXPECT_EQ(engine->mainBG->isVisible(), 1);
}
