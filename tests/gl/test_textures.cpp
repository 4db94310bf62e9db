/*
 * Tests the Renderer's texture calls and 2D drawing on the shared GL test view. They cover
 * creation for several sizes, channel counts and filter modes, as well as partial update, refresh
 * and delete. They also draw layer quads, screen images, overlay rects and zoomed layer pixels,
 * then read the surface back. The fixture attaches the renderer and records each name made through
 * make so TearDown can delete it. Helpers query mip level parameters, read texels back and sample
 * surface pixels. Each drawing test clears with a chosen colour and draws one primitive. It then
 * calls expect2dStateRestored and compares sampled pixels with the drawn and cleared colours.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/Image.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "support/GlTestWindow.h"

namespace {
class Textures : public ::testing::Test {
  protected:
    void SetUp() override {
        window = glTestView();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(renderer.attach(window), 0);
        // Resizing to the context's own size fills renderer.viewport, which later tests read for
        // the zoom and minification sizes.
        renderer.resize(renderer.gl.width, renderer.gl.height);
    }
    // Only names made through make are listed here; a texture created directly is deleted by its
    // own test.
    void TearDown() override {
        for (unsigned t : made)
            renderer.deleteTexture(t);
    }

    // An image whose bytes differ from pixel to pixel.
    static std::unique_ptr<Image> pattern(int w, int h, int ch) {
        auto img = std::make_unique<Image>();
        EXPECT_EQ(img->allocate(w, h, ch), 0);
        for (long i = 0; i < img->byteSize(); ++i)
            img->pixels[i] = static_cast<uint8_t>(i * 13 + i / 7);
        return img;
    }
    static std::unique_ptr<Image> solid(int w, int h, int ch, uint8_t r, uint8_t g, uint8_t b,
                                        uint8_t a = 255) {
        auto img = std::make_unique<Image>();
        EXPECT_EQ(img->allocate(w, h, ch), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Only four-channel images take the alpha argument; other channel counts get r, g,
                // b.
                if (ch == 4) {
                    img->writePixel(x, y, r, g, b, a);
                } else {
                    img->writePixel(x, y, r, g, b);
                }
            }
        return img;
    }

    // The name is recorded whatever createTexture returned, so TearDown sees it.
    unsigned make(const Image* img) {
        unsigned name = 0;
        EXPECT_EQ(renderer.createTexture(&name, img), 0);
        made.push_back(name);
        return name;
    }
    // A level that was never specified reports width 0, which the tests use to tell whether
    // mipmaps exist.
    static GLint levelParam(unsigned name, int level, GLenum what) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
        return v;
    }
    // The format picks how many channels come back; ch must match it for the buffer size w*h*ch to
    // be right.
    static std::vector<uint8_t> texels(unsigned name, GLenum format, int w, int h, int ch) {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * ch);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // The colour at (fx, fy) in view units of the frame just drawn.
    std::vector<uint8_t> pixelAt(float fx, float fy) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_EQ(platform::readSurfacePixels(window, &rgb, &w, &h), 0);
        // Fractions are scaled by the surface size and truncated: on a 200-pixel-wide surface,
        // 0.75 gives column 150. fy counts from the bottom row.
        int x = static_cast<int>(fx * w);
        int y = static_cast<int>(fy * h);
        // Rows come bottom first, as glReadPixels gives them.
        size_t off = (static_cast<size_t>(y) * w + x) * 3;
        // A point outside the buffer reads as black instead of reading past the end.
        if (off + 3 > rgb.size()) return {0, 0, 0};
        return {rgb[off], rgb[off + 1], rgb[off + 2]};
    }
    // beginFrame clears to clearColour, and the tests expect that colour wherever nothing was
    // drawn.
    void clear(float r, float g, float b) {
        renderer.clearColour[0] = r;
        renderer.clearColour[1] = g;
        renderer.clearColour[2] = b;
        renderer.beginFrame();
    }
    // The state every 2D primitive must leave behind.
    static void expect2dStateRestored() {
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint func = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        EXPECT_EQ(func, GL_ALWAYS);
        GLint depth = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    platform::WindowHandle window = nullptr;
    Renderer renderer;
    std::vector<unsigned> made;
};
} // namespace

TEST_F(Textures, PowerOfTwoImageIsUploadedAsItIs) {
    // 256 x 128 has power-of-two sides, so level 0 keeps the image's size and bytes.
    for (int ch : {3, 4}) {
        SCOPED_TRACE(ch);
        auto img = pattern(256, 128, ch);
        unsigned tex = make(img.get());
        ASSERT_NE(tex, 0u);
        EXPECT_EQ(levelParam(tex, 0, GL_TEXTURE_WIDTH), 256);
        EXPECT_EQ(levelParam(tex, 0, GL_TEXTURE_HEIGHT), 128);
        EXPECT_EQ(levelParam(tex, 1, GL_TEXTURE_WIDTH), 0); // no mipmaps with the linear filter
        std::vector<uint8_t> back = texels(tex, ch == 4 ? GL_RGBA : GL_RGB, 256, 128, ch);
        EXPECT_EQ(0, std::memcmp(back.data(), img->pixels, back.size()));
        // The internal format follows the channel count: RGBA must have alpha bits, and RGB must
        // have red bits and none for alpha.
        EXPECT_EQ(levelParam(tex, 0, ch == 4 ? GL_TEXTURE_ALPHA_SIZE : GL_TEXTURE_RED_SIZE) > 0, true);
        if (ch == 3) {
            EXPECT_EQ(levelParam(tex, 0, GL_TEXTURE_ALPHA_SIZE), 0);
        }
    }
}

TEST_F(Textures, WrapFilterAndEnvironment) {
    // textureFilter is read when the texture is made. Mode 0 expects nearest both ways, 1 linear
    // both ways, and 2 linear magnification with trilinear minification.
    struct Case {
        int mode;
        GLint mag, min;
    } cases[] = {
        {0, GL_NEAREST, GL_NEAREST}, {1, GL_LINEAR, GL_LINEAR}, {2, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        renderer.textureFilter = c.mode;
        auto img = pattern(16, 16, 3);
        unsigned tex = make(img.get());
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
        EXPECT_EQ(v, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
        EXPECT_EQ(v, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
        EXPECT_EQ(v, c.mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(v, c.min);
        // With modulate, each texel is multiplied by the current colour.
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
        EXPECT_EQ(v, GL_MODULATE);
        // A mipmapping filter gets its levels, or the texture would be incomplete.
        EXPECT_EQ(levelParam(tex, 1, GL_TEXTURE_WIDTH) > 0, c.mode == 2);
    }
}

TEST_F(Textures, OtherSizesGoThroughMipmapBuilding) {
    struct Case {
        int w, h;
    } cases[] = {{640, 480}, {4096, 4}, {1, 1}, {3, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto img = solid(c.w, c.h, 3, 10, 200, 30);
        unsigned tex = make(img.get());
        int w0 = levelParam(tex, 0, GL_TEXTURE_WIDTH);
        int h0 = levelParam(tex, 0, GL_TEXTURE_HEIGHT);
        EXPECT_GT(w0, 0);
        // x & (x-1) is zero only for a power of two. 640 & 639 is 512, which is not zero, while
        // 512 & 511 is 0.
        EXPECT_EQ(w0 & (w0 - 1), 0) << w0;
        EXPECT_EQ(h0 & (h0 - 1), 0) << h0;
        // A 1 x 1 level 0 has no smaller level to check.
        if (w0 > 1 || h0 > 1) {
            EXPECT_GT(levelParam(tex, 1, GL_TEXTURE_WIDTH), 0); // all levels made
        }
        std::vector<uint8_t> back = texels(tex, GL_RGB, w0, h0, 3);
        // A solid colour survives rescaling, so each channel must be within 2 of what was written.
        EXPECT_NEAR(back[0], 10, 2);
        EXPECT_NEAR(back[1], 200, 2);
        EXPECT_NEAR(back[2], 30, 2);
    }
}

TEST_F(Textures, NullImageFailsAndOddChannelCountsGiveAnEmptyTexture) {
    unsigned name = 77;
    // A null image fails with -1.
    EXPECT_EQ(renderer.createTexture(&name, nullptr), -1);
    auto grey = pattern(8, 8, 1);
    // A one-channel image still gets a real name, but level 0 reports width 0 because no image
    // data was specified.
    unsigned tex = make(grey.get());
    EXPECT_NE(tex, 0u);
    EXPECT_TRUE(glIsTexture(tex));
    EXPECT_EQ(levelParam(tex, 0, GL_TEXTURE_WIDTH), 0);
}

TEST_F(Textures, UpdateReplacesTheTopLeftTexelsOnly) {
    auto img = solid(8, 8, 3, 1, 2, 3);
    unsigned tex = make(img.get());
    // The patch is 4 x 2 texels, each byte 200. It is placed at the texture's origin, so only x <
    // 4 and y < 2 change from 1 to 200.
    std::vector<uint8_t> patch(4 * 2 * 3, 200);
    ASSERT_EQ(renderer.updateTexture(tex, 4, 2, patch.data()), 0);
    std::vector<uint8_t> back = texels(tex, GL_RGB, 8, 8, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows are tightly packed, 8 texels of 3 bytes each.
            const uint8_t* p = &back[(static_cast<size_t>(y) * 8 + x) * 3];
            bool inPatch = x < 4 && y < 2;
            EXPECT_EQ(p[0], inPatch ? 200 : 1) << x << "," << y;
        }
    // Null pixels fail with -1.
    EXPECT_EQ(renderer.updateTexture(tex, 4, 2, nullptr), -1);
}

TEST_F(Textures, DeletedTextureIsGone) {
    auto img = solid(4, 4, 3, 1, 2, 3);
    unsigned tex = 0;
    // Made directly, not through make, so TearDown does not delete it a second time.
    ASSERT_EQ(renderer.createTexture(&tex, img.get()), 0);
    ASSERT_TRUE(glIsTexture(tex));
    renderer.deleteTexture(tex);
    EXPECT_FALSE(glIsTexture(tex));
}

TEST_F(Textures, LayerQuadCoversItsRectangle) {
    auto img = solid(4, 4, 3, 255, 0, 0);
    unsigned tex = make(img.get());
    clear(0, 0, 1);
    ASSERT_EQ(renderer.drawLayerQuad(tex, 0, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f), 0);
    expect2dStateRestored();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // Red appears only at the sample in the quarter with x and y both past the middle of the
    // lower-left; the other two samples keep the blue clear colour.
    EXPECT_EQ(pixelAt(0.75f, 0.25f), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixelAt(0.25f, 0.25f), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(pixelAt(0.75f, 0.75f), (std::vector<uint8_t>{0, 0, 255}));
}

TEST_F(Textures, LayerQuadWithAlphaLetsTransparentTexelsThrough) {
    // Left half opaque green, right half fully transparent.
    auto img = std::make_unique<Image>();
    ASSERT_EQ(img->allocate(2, 2, 4), 0);
    for (int y = 0; y < 2; ++y) {
        img->writePixel(0, y, 0, 255, 0, 255);
        img->writePixel(1, y, 0, 255, 0, 0);
    }
    // Nearest filtering keeps each half of the 2-texel-wide texture one colour, with no blend
    // across the middle.
    renderer.textureFilter = 0;
    unsigned tex = make(img.get());
    clear(1, 0, 0);
    // Second argument 1 turns alpha on: the right half's alpha is 0, so the red clear colour shows
    // through there.
    ASSERT_EQ(renderer.drawLayerQuad(tex, 1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f), 0);
    expect2dStateRestored();
    EXPECT_EQ(pixelAt(0.25f, 0.5f), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(pixelAt(0.75f, 0.5f), (std::vector<uint8_t>{255, 0, 0}));
    // Without alpha the transparent half is drawn as it is.
    clear(1, 0, 0);
    ASSERT_EQ(renderer.drawLayerQuad(tex, 0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(pixelAt(0.75f, 0.5f), (std::vector<uint8_t>{0, 255, 0}));
}

TEST_F(Textures, ScreenImageIsOpaque) {
    // The texels carry alpha 0, yet the sample inside reads blue, because the screen image ignores
    // alpha. Outside the 0.25-0.75 square the black clear colour stays.
    auto img = solid(2, 2, 4, 0, 0, 255, 0);
    unsigned tex = make(img.get());
    clear(0, 0, 0);
    ASSERT_EQ(renderer.drawScreenImage(tex, 0.25f, 0.25f, 0.5f, 0.5f), 0);
    expect2dStateRestored();
    EXPECT_EQ(pixelAt(0.5f, 0.5f), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(pixelAt(0.1f, 0.1f), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(Textures, OverlayRectUntexturedIsTranslucent) {
    OverlayRect rect;
    rect.colour[0] = rect.colour[1] = rect.colour[2] = rect.colour[3] = 0.5f;
    clear(0, 0, 0);
    ASSERT_EQ(renderer.drawOverlayRect(rect), 0);
    expect2dStateRestored();
    std::vector<uint8_t> p = pixelAt(0.5f, 0.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], 64, 1); // half of half-grey over black
    // Over white: 0.5 * 0.5 + 0.5 * 1.
    clear(1, 1, 1);
    ASSERT_EQ(renderer.drawOverlayRect(rect), 0);
    // 0.75 of 255 is 191.25, so the red channel must be within 1 of 191.
    EXPECT_NEAR(pixelAt(0.2f, 0.8f)[0], 191, 1);
}

TEST_F(Textures, OverlayRectTexturedAndPlaced) {
    auto img = solid(2, 2, 3, 0, 255, 0);
    OverlayRect rect;
    rect.texture = make(img.get());
    // hasTexture makes the rect draw the green texture. It is placed at 0.5 with size 0.5, so it
    // covers the upper-right quarter of the readback and leaves the lower-left black.
    rect.hasTexture = 1;
    rect.x = 0.5f;
    rect.y = 0.5f;
    rect.w = 0.5f;
    rect.h = 0.5f;
    clear(0, 0, 0);
    ASSERT_EQ(renderer.drawOverlayRect(rect), 0);
    expect2dStateRestored();
    EXPECT_EQ(pixelAt(0.75f, 0.75f), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(pixelAt(0.25f, 0.25f), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(Textures, LayerPixelsAreZoomedToTheirShareOfTheViewport) {
    // 2 x 2 image: bottom row red, green; top row blue, white.
    auto img = std::make_unique<Image>();
    ASSERT_EQ(img->allocate(2, 2, 3), 0);
    img->writePixel(0, 0, 255, 0, 0);
    img->writePixel(1, 0, 0, 255, 0);
    img->writePixel(0, 1, 0, 0, 255);
    img->writePixel(1, 1, 255, 255, 255);
    int vp[4];
    // The layer is scaled against this viewport, so its width must be positive.
    renderer.getViewport(vp);
    ASSERT_GT(vp[2], 0);
    clear(0, 0, 0);
    // Lower-left corner at the centre, spanning half the view each way.
    ASSERT_EQ(renderer.drawLayerPixels(img.get(), vp, 0.5f, 0.5f, 0.5f, 0.5f), 0);
    expect2dStateRestored();
    // Image row 0 lands at the bottom, as readback rows do. Each of the 2 pixels in a row spans a
    // quarter of the view, so the four samples hit one image pixel each.
    EXPECT_EQ(pixelAt(0.6f, 0.6f), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixelAt(0.9f, 0.6f), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(pixelAt(0.6f, 0.9f), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(pixelAt(0.9f, 0.9f), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(pixelAt(0.2f, 0.2f), (std::vector<uint8_t>{0, 0, 0}));
    // A null image fails with -1.
    EXPECT_EQ(renderer.drawLayerPixels(nullptr, vp, 0, 0, 1, 1), -1);
}

TEST_F(Textures, RefreshKeepsTheNameAndShowsTheNewPicture) {
    struct Case {
        int w, h, ch, filter;
    } cases[] = {{8, 8, 3, 1}, {8, 8, 4, 1}, {6, 5, 3, 1}, {8, 8, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.ch) +
                     " filter " + std::to_string(c.filter));
        renderer.textureFilter = c.filter;
        auto first = solid(c.w, c.h, c.ch, 10, 10, 10);
        unsigned tex = make(first.get());
        auto second = solid(c.w, c.h, c.ch, 200, 100, 50);
        ASSERT_EQ(renderer.refreshTexture(tex, second.get()), 0);
        EXPECT_TRUE(glIsTexture(tex));
        int w0 = levelParam(tex, 0, GL_TEXTURE_WIDTH);
        int h0 = levelParam(tex, 0, GL_TEXTURE_HEIGHT);
        std::vector<uint8_t> back = texels(tex, GL_RGB, w0, h0, 3);
        EXPECT_EQ(back[0], 200);
        EXPECT_EQ(back[1], 100);
        // Read back as RGB, even the four-channel case ends with the last texel's blue, 50.
        EXPECT_EQ(back[back.size() - 1], 50);
        if (c.filter == 2) {
            // The smaller levels follow as well.
            std::vector<uint8_t> level1(static_cast<size_t>(w0 / 2) * (h0 / 2) * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 1, GL_RGB, GL_UNSIGNED_BYTE, level1.data());
            EXPECT_EQ(level1[0], 200);
        }
    }
    // Refreshing with a null image fails with -1.
    EXPECT_EQ(renderer.refreshTexture(1, nullptr), -1);
}

TEST_F(Textures, RefreshTakesTheCurrentFilterAndLeavesNoOlderLevels) {
    struct Case {
        // Refresh must apply the current textureFilter, not the one in force when the texture was
        // made.
        int madeWith, refreshedWith;
        GLint min, mag;
    } cases[] = {
        {2, 1, GL_LINEAR, GL_LINEAR},
        {2, 0, GL_NEAREST, GL_NEAREST},
        {1, 0, GL_NEAREST, GL_NEAREST},
        {0, 1, GL_LINEAR, GL_LINEAR},
        {1, 2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {2, 2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    // The quad below is 4 x 4 screen pixels for a 16 x 16 texture, so the viewport must be larger
    // than the texture.
    const int W = renderer.viewport[2], H = renderer.viewport[3];
    ASSERT_GT(W, 16);
    ASSERT_GT(H, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE("made with filter " + std::to_string(c.madeWith) + ", refreshed with " +
                     std::to_string(c.refreshedWith));
        renderer.textureFilter = c.madeWith;
        auto first = solid(16, 16, 3, 10, 10, 10);
        unsigned tex = make(first.get());
        renderer.textureFilter = c.refreshedWith; // the keyboard command steps the filter
        auto second = solid(16, 16, 3, 200, 100, 50);
        ASSERT_EQ(renderer.refreshTexture(tex, second.get()), 0);
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint min = 0, mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(mag, c.mag);
        // Mipmap levels exist only for the mipmapping filter, and show the new frame.
        const bool mipmapped = c.refreshedWith == 2;
        // A 16-wide level 0 has an 8-wide level 1, and only while mipmapping. Going from mode 2 to
        // another mode must remove the old level.
        EXPECT_EQ(levelParam(tex, 1, GL_TEXTURE_WIDTH), mipmapped ? 8 : 0);
        // Drawn four times smaller than it is, the texture is minified.
        clear(0, 0, 0);
        // At a quarter size the texture is minified. If a level still held the first image, the
        // sample would read 10s rather than the new colour.
        ASSERT_EQ(renderer.drawLayerQuad(tex, 0, 0.5f, 0.5f, 0.0f, 4.0f / W, 4.0f / H), 0);
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_EQ(platform::readSurfacePixels(window, &rgb, &w, &h), 0);
        // The sample is 2 pixels right of and above the centre, inside the 4 x 4 quad.
        const size_t at = (static_cast<size_t>(H / 2 + 2) * w + W / 2 + 2) * 3;
        ASSERT_LT(at + 2, rgb.size());
        EXPECT_EQ(rgb[at], 200);
        EXPECT_EQ(rgb[at + 1], 100);
        EXPECT_EQ(rgb[at + 2], 50);
        // Without mipmaps the next frame goes in place, under the same name.
        auto third = solid(16, 16, 3, 30, 60, 90);
        ASSERT_EQ(renderer.refreshTexture(tex, third.get()), 0);
        EXPECT_TRUE(glIsTexture(tex));
        std::vector<uint8_t> back = texels(tex, GL_RGB, 16, 16, 3);
        EXPECT_EQ(back[0], 30);
        EXPECT_EQ(back[back.size() - 1], 90);
        // Refreshing again under every filter combination must leave no GL error.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
