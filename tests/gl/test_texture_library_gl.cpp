/*
 * Tests TextureLibrary against a real GL context. The fixture points the Engine's renderer at its
 * own rendererObject, attaches it to the shared test view, puts the clock under manual control and
 * initialises the library on that Engine. frameAt moves the manual clock, steps engine timing and
 * runs the library's process pass, which is where a playing clip takes up its next frame. Tests
 * check GL names with glIsTexture and read texels back with glGetTexImage.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "media/TextureLibrary.h"
#include "support/GlTestWindow.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
// A library whose Engine has a renderer on the shared GL test view.
class LibraryGl : public ::testing::Test {
  protected:
    // The renderer is attached before lib.init, and timing is stepped once from the manual clock,
    // so later frameAt calls start from a known time.
    void SetUp() override {
        platform::WindowHandle view = glTestView();
        ASSERT_NE(view, nullptr);
        engine.renderer = &engine.rendererObject;
        ASSERT_EQ(engine.renderer->attach(view), 0);
        clockSetManual(&clock);
        engine.timing.step(clockSeconds());
        lib.init(&engine);
    }
    // Frees every slot while the renderer is still attached, then hands the clock back to its
    // normal source.
    void TearDown() override {
        lib.freeAll();
        clockSetManual(nullptr);
    }
    // Order matters: timing must see the new time before process runs, or a playing clip would not
    // move on.
    void frameAt(double t) {
        clock.now = t;
        engine.timing.step(clockSeconds());
        lib.process();
    }
    // Pack alignment 1 keeps rows unpadded, so w*h*3 bytes is exactly the size read; 8 x 8 gives
    // 192 bytes.
    static std::vector<uint8_t> texels(unsigned name, int w, int h) {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    TempDir dir;
    Engine engine;
    TextureLibrary lib;
    ManualClock clock;
};
} // namespace

TEST_F(LibraryGl, StillTextureIsUploadedOnceAndDeletedWithItsLastUser) {
    std::string a = writeSolidTga(dir.file("a.tga"), 8, 8, 10, 20, 30);
    int i = lib.load(a.c_str(), "t");
    ASSERT_GE(i, 1);
    // Loading the same path with the same flags gives the same index and adds a second user, which
    // is why two releases are needed below.
    EXPECT_EQ(lib.load(a.c_str(), "t"), i);
    unsigned name = lib.glTextureOf(i);
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(lib.slotOf(i)->uploaded, 1);
    EXPECT_EQ(lib.slotOf(i)->image, nullptr); // the pixels live in the texture only
    std::vector<uint8_t> back = texels(name, 8, 8);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(back[1], 20);
    EXPECT_EQ(back[2], 30);
    // The first release leaves one user, so the GL name must survive it.
    lib.release(i);
    EXPECT_TRUE(glIsTexture(name));
    lib.release(i);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(LibraryGl, FreeAllDeletesEveryTexture) {
    std::string a = writeSolidTga(dir.file("a.tga"), 8, 8, 1, 2, 3);
    std::string b = writeSolidTga(dir.file("b.tga"), 8, 8, 1, 2, 3);
    unsigned na = lib.glTextureOf(lib.load(a.c_str(), "t"));
    unsigned nb = lib.glTextureOf(lib.load(b.c_str(), "tc"));
    ASSERT_TRUE(glIsTexture(na));
    ASSERT_TRUE(glIsTexture(nb));
    // freeAll returns 0 and deletes both names in one call.
    EXPECT_EQ(lib.freeAll(), 0);
    EXPECT_FALSE(glIsTexture(na));
    EXPECT_FALSE(glIsTexture(nb));
}

TEST_F(LibraryGl, MaterialsGetTheLibrarysGlName) {
    std::string a = writeSolidTga(dir.file("a.tga"), 8, 8, 1, 2, 3);
    MaterialObj* m1 = lib.materialFor(nullptr, "one");
    MaterialObj* m2 = lib.materialFor(nullptr, "two");
    MaterialObj* m3 = lib.materialFor(nullptr, "three");
    // The direct call and the static hook, both with empty flags, end on one library slot and so
    // on one GL name; the "u" flags give m3 a separate texture.
    ASSERT_EQ(engine.renderer->setMaterialTexture(m1, a.c_str(), ""), 0);
    Renderer::materialTextureHook(engine.renderer, m2, a.c_str(), "");
    ASSERT_EQ(engine.renderer->setMaterialTexture(m3, a.c_str(), "u"), 0);
    EXPECT_NE(m1->glTexture, 0);
    EXPECT_EQ(m1->glTexture, m2->glTexture);
    EXPECT_EQ(static_cast<unsigned>(m1->glTexture), lib.glTextureOf(m1->textureSlot));
    EXPECT_NE(m3->glTexture, m1->glTexture); // a texture of its own
    EXPECT_TRUE(glIsTexture(static_cast<unsigned>(m3->glTexture)));
}

TEST_F(LibraryGl, MovingTextureUploadsEachNewFrameUnderTheSameName) {
    ASSERT_TRUE(makeTestAvi(dir.file("clip.avi"), AviCodec::Raw, 16, 16, 10, 5));
    int i = lib.load(dir.file("clip.avi").c_str(), "t");
    ASSERT_GE(i, 1);
    TextureSlot* s = lib.slotOf(i);
    const unsigned name = lib.glTextureOf(i);
    ASSERT_NE(name, 0u);
    std::vector<uint8_t> frame0 = texels(name, 16, 16);
    EXPECT_EQ(0, std::memcmp(frame0.data(), s->image->pixels, frame0.size()));
    // play comes before frameAt, so the time step advances the clip.
    lib.play(i, 1);
    frameAt(0.65); // frame 3
    ASSERT_EQ(s->currentFrame, 3);
    // The name stays the same across frames: each new frame goes into the existing texture, and
    // slot image pixels now hold the frame that was uploaded.
    EXPECT_EQ(lib.glTextureOf(i), name);
    std::vector<uint8_t> frame3 = texels(name, 16, 16);
    EXPECT_EQ(0, std::memcmp(frame3.data(), s->image->pixels, frame3.size()));
    EXPECT_NE(frame0, frame3);
}

TEST_F(LibraryGl, MovingTextureLoadedWithoutUploadGetsATextureAtItsFirstNewFrame) {
    ASSERT_TRUE(makeTestAvi(dir.file("clip.avi"), AviCodec::Raw, 16, 16, 10, 5));
    // With empty flags no texture is made at load time.
    int i = lib.load(dir.file("clip.avi").c_str(), "");
    ASSERT_GE(i, 1);
    EXPECT_EQ(lib.glTextureOf(i), 0u);
    frameAt(1.0); // paused: no new frame
    EXPECT_EQ(lib.glTextureOf(i), 0u);
    // seek gives the clip a new frame, and the next process pass is where the upload happens.
    lib.seek(i, 2);
    frameAt(1.1);
    EXPECT_NE(lib.glTextureOf(i), 0u);
    EXPECT_EQ(lib.slotOf(i)->uploaded, 1);
}
