// The standard look of the in-scene windows that draw text (buttons, edit
// texts, lists) and of a window shown again when the one attached to it
// closes, drawn by the UI layer through the real Renderer and compared with
// reference pictures that were looked at and kept in tests/golden.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "support/GlTestWindow.h"
#include "support/Golden.h"
#include "support/TgaFixture.h"

namespace {

// An Engine whose UI layer draws into the 128 x 128 test view, one layout
// unit a pixel, with the UI font and a text texture: yellow in its top half,
// magenta in its bottom half.
struct LookView {
    TempDir dir;
    Engine e;
    unsigned textTexture = 0;

    LookView() {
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
        e.uiLayer.setDefaultTextColour(0, 1, 0, 1);
        TgaFixture t;
        t.width = 1;
        t.height = 2;
        t.pixels = {255, 0, 255, 0, 255, 255}; // bottom row magenta, top row yellow (B, G, R)
        const int index = e.textureLibrary.load(t.writeTo(dir.file("text.tga")).c_str(), "t");
        textTexture = e.textureLibrary.glTextureOf(index);
    }
    ~LookView() {
        e.uiLayer.closeAll();
        e.textureLibrary.shutDown();
    }
    UiWindow* add(const char* kind, const char* name, float x, float y, float w, float h, const char* text,
                  const char* flags = "VI") {
        return e.uiLayer.createWindow(kind, name, &e.uiLayer.root, text, x, y, w, h, flags);
    }
    // One frame of the whole tree, read back; the GL state afterwards is
    // checked to be as the drawing found it.
    std::vector<uint8_t> frame() {
        Renderer* r = e.renderer;
        r->setClearColour(0.15f, 0.15f, 0.2f);
        r->beginFrame();
        e.uiLayer.layout(r->viewport);
        GLint depths[3][2] = {};
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[0][0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1][0]);
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depths[2][0]);
        e.uiLayer.draw();
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[0][1]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1][1]);
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depths[2][1]);
        for (auto& d : depths)
            EXPECT_EQ(d[0], d[1]);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[2], 128);
        EXPECT_EQ(vp[3], 128);
        r->endFrame();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        platform::readSurfacePixels(glTestView(), &rgb, &w, &h);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
        return rgb;
    }
};

// Pixel (x, y) of a frame, y counted from the top.
const uint8_t* at(const std::vector<uint8_t>& rgb, int x, int y) {
    return &rgb[(static_cast<size_t>(127 - y) * 128 + static_cast<size_t>(x)) * 3];
}

bool isColour(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
}

// How many pixels of the rectangle (x0, y0)-(x1, y1), y from the top, have the colour.
int count(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1, int r, int g, int b) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += isColour(at(rgb, x, y), r, g, b) ? 1 : 0;
    return n;
}

// Pixels of a rectangle whose red is full: the textured text, never the
// green text or the dark backgrounds.
int redOnes(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += at(rgb, x, y)[0] > 230 ? 1 : 0;
    return n;
}

void expectGolden(const char* name, const std::vector<uint8_t>& rgb) {
    std::string message;
    EXPECT_TRUE(matchesGolden(name, rgb, 128, 128, 8, 0.002, &message)) << message;
}

} // namespace

TEST(UiLookGolden, ButtonsCentreTheirCaptionAndItsTexturedCopy) {
    LookView v;
    ASSERT_NE(glTestView(), nullptr);
    ASSERT_NE(v.textTexture, 0u);
    // Up, with textured text: a green caption over its yellow-and-magenta copy.
    UiWindow* up = v.add("button", "up", 4, 4, 120, 36, "Play", "VI TTEX");
    up->textTexture = v.textTexture;
    up->background.setColour(60, 60, 90, 255);
    up->background.setColourOn(1);
    // Held down: the caption 3 units further left.
    UiWindow* down = v.add("button", "down", 4, 46, 120, 36, "Play", "VI TTEX");
    down->textTexture = v.textTexture;
    down->state = 1;
    down->background.setColour(60, 60, 90, 255);
    down->background.setColourOn(1);
    // Without textured text both copies take the text colour.
    UiWindow* plain = v.add("button", "plain", 4, 88, 120, 36, "Stop");
    plain->setTextColour(1, 0.5f, 0, 1);
    std::vector<uint8_t> rgb = v.frame();
    expectGolden("ui_buttons", rgb);

    // The caption and its copy are both there: green over the texture's
    // yellow-to-magenta (full red, which the green text has none of).
    EXPECT_GT(count(rgb, 4, 4, 124, 40, 0, 255, 0), 10);
    EXPECT_GT(redOnes(rgb, 4, 4, 124, 40), 20);
    EXPECT_GT(count(rgb, 4, 88, 124, 124, 255, 128, 0), 20);
    // The held button's caption is the same picture 3 pixels to the left.
    int same = 0, total = 0;
    for (int y = 4; y < 40; ++y)
        for (int x = 10; x < 118; ++x) {
            const uint8_t* a = at(rgb, x, y);
            const uint8_t* b = at(rgb, x - 3, y + 42);
            if (isColour(a, 60, 60, 90)) continue;
            ++total;
            same += (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) ? 1 : 0;
        }
    EXPECT_GT(total, 30);
    EXPECT_EQ(same, total);
}

TEST(UiLookGolden, EditTextShowsTexturedTextAndABlinkingGreenCaret) {
    LookView v;
    // Textured text, caret after "Hel".
    UiWindow* edit = v.add("edit", "name", 4, 8, 120, 28, "Hello", "VI TTEX");
    edit->textTexture = v.textTexture;
    edit->cursor = 3;
    edit->background.setColour(40, 40, 40, 255);
    edit->background.setColourOn(1);
    // Plain text with the caret at its end; a caret far beyond the text stays at its end.
    UiWindow* end = v.add("edit", "end", 4, 50, 120, 28, "abc", "VI");
    end->setTextColour(1, 1, 1, 1);
    end->cursor = 99;
    // A caret switched off is never drawn.
    UiWindow* off = v.add("edit", "off", 4, 92, 120, 28, "no caret", "VI");
    off->caretOff = 1;
    off->cursor = 2;

    v.e.uiLayer.caretOn = 1;
    std::vector<uint8_t> shown = v.frame();
    expectGolden("ui_edit_text", shown);
    v.e.uiLayer.caretOn = 0;
    std::vector<uint8_t> hidden = v.frame();

    // What the blink changes is one green column the height of each window
    // with a caret: inside "Hello" after three letters, and after "abc".
    auto caretColumns = [&](int y0, int y1) {
        std::vector<int> columns;
        for (int x = 0; x < 128; ++x) {
            int changed = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* a = at(shown, x, y);
                const uint8_t* b = at(hidden, x, y);
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
                EXPECT_TRUE(isColour(a, 0, 255, 0)) << x << "," << y;
                ++changed;
            }
            if (changed) columns.push_back(x);
        }
        return columns;
    };
    // Nothing changes outside the edit windows with a caret.
    EXPECT_TRUE(caretColumns(0, 8).empty());
    EXPECT_TRUE(caretColumns(36, 50).empty());
    EXPECT_TRUE(caretColumns(78, 128).empty());
    const std::vector<int> hello = caretColumns(8, 36), abc = caretColumns(50, 78);
    ASSERT_EQ(hello.size(), 1u);
    ASSERT_EQ(abc.size(), 1u);
    EXPECT_GT(hello[0], 4 + 3 + 8); // after three letters, before the last two
    EXPECT_LT(hello[0], 4 + 3 + 40);
    EXPECT_EQ(count(shown, hello[0], 8, hello[0] + 1, 36, 0, 255, 0), 28);
    EXPECT_EQ(count(shown, abc[0], 50, abc[0] + 1, 78, 0, 255, 0), 28);
    // The caret after "abc" touches no letter: the column before it is
    // where the "c" ends.
    EXPECT_EQ(count(shown, abc[0], 50, abc[0] + 1, 78, 255, 255, 255), 0);
    EXPECT_GT(count(shown, abc[0] - 3, 50, abc[0], 78, 255, 255, 255), 0);
    // The textured text takes the texture, not the green text colour.
    EXPECT_GT(redOnes(hidden, 4, 8, 124, 36), 20);
    EXPECT_EQ(count(hidden, 4, 8, 124, 36, 0, 255, 0), 0);
}

TEST(UiLookGolden, ListShowsRowsFromTheFirstWithABarOverTheSelection) {
    LookView v;
    UiWindow* list = v.add("list", "list", 4, 4, 120, 120, "");
    list->setTextColour(1, 1, 1, 1);
    list->background.setColour(0, 0, 120, 255);
    list->background.setColourOn(1);
    for (const char* row : {"zero", "one", "two", "three", "four", "five"})
        list->addItem(row);
    list->first = 1;
    list->selected = 2;
    std::vector<uint8_t> rgb = v.frame();
    expectGolden("ui_list", rgb);
    // Three whole rows of 32 fit in 120: "one", "two" under the bar, "three";
    // the bar is white at half strength over the blue.
    EXPECT_GT(count(rgb, 4, 36, 124, 68, 128, 128, 188), 120 * 32 - 400);
    EXPECT_EQ(count(rgb, 4, 4, 124, 36, 128, 128, 188), 0);
    EXPECT_EQ(count(rgb, 4, 68, 124, 124, 128, 128, 188), 0);
    EXPECT_GT(count(rgb, 4, 4, 124, 36, 255, 255, 255), 20);   // "one"
    EXPECT_GT(count(rgb, 4, 68, 124, 100, 255, 255, 255), 20); // "three"
    // No fourth row in the 24 units left below.
    EXPECT_EQ(count(rgb, 4, 100, 124, 124, 255, 255, 255), 0);
}

TEST(UiLookGolden, ClosingADialogShowsTheWindowItStoodInFor) {
    LookView v;
    UiWindow* menu = v.add("window", "menu", 0, 0, 128, 128, "", "");
    menu->background.setColour(0, 160, 0, 255);
    menu->background.setColourOn(1);
    UiWindow* item = v.e.uiLayer.createWindow("button", "item", menu, "Go", 24, 44, 80, 40, "VI");
    item->setTextColour(1, 1, 1, 1);
    UiWindow* dialog = v.add("dialog", "dialog", 16, 16, 96, 96, "");
    dialog->background.setColour(200, 0, 0, 255);
    dialog->background.setColourOn(1);
    dialog->attachTo(menu);

    std::vector<uint8_t> open = v.frame();
    expectGolden("ui_dialog_open", open);
    EXPECT_EQ(count(open, 0, 0, 128, 128, 0, 160, 0), 0);
    EXPECT_EQ(count(open, 16, 16, 112, 112, 200, 0, 0), 96 * 96);

    ASSERT_EQ(dialog->close(), 0);
    std::vector<uint8_t> closed = v.frame();
    expectGolden("ui_dialog_closed", closed);
    EXPECT_EQ(count(closed, 0, 0, 128, 128, 200, 0, 0), 0);
    EXPECT_GT(count(closed, 0, 0, 128, 128, 0, 160, 0), 128 * 128 - 400);
    EXPECT_GT(count(closed, 24, 44, 104, 84, 255, 255, 255), 10);
}
