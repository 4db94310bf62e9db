/*
 * Exercises the texture slot table of TextureLibrary through a fixture that binds the library to
 * an Engine without a renderer and drives time with a manual clock. Each simulated frame advances
 * the clock, steps the engine's timing and runs lib.process, so playback positions follow the
 * clock exactly. Loading shares a slot by case-blind name unless a u flag asks for a private one,
 * counts references, and hands freed indices to later loads. Groups, materials, search
 * directories, frame ranges and playback of AVI clips and image lists are checked against worked
 * times and frame numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "media/TextureLibrary.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
// A library bound to an Engine without a renderer, on a manual clock.
struct Library : ::testing::Test {
    TempDir dir;
    Engine engine;
    TextureLibrary lib;
    ManualClock clock;

    void SetUp() override {
        // The manual clock is installed before the first timing step, so the engine's time starts
        // from the clock's value and not from real time.
        clockSetManual(&clock);
        engine.timing.step(clockSeconds());
        lib.init(&engine);
    }
    // Uninstalls the clock so that nothing outside this test reads a clock that dies with the
    // fixture.
    void TearDown() override { clockSetManual(nullptr); }

    // Advances the clock and runs one frame of the library.
    void frame(double seconds) {
        clock.advance(seconds);
        engine.timing.step(clockSeconds());
        lib.process();
    }
    // Runs one frame at an absolute clock time (seconds since the set-up).
    void frameAt(double t) {
        clock.now = t;
        // Setting now and then advancing by zero makes the engine step and the library see the
        // absolute time.
        frame(0.0);
    }
    std::string tga(const char* name, int depth = 24) {
        // A 4x4 picture of one colour, 10, 20, 30 with alpha 40, written at the given bit depth.
        // Returns its path.
        return writeSolidTga(dir.file(name), 4, 4, 10, 20, 30, depth, 40);
    }
};
} // namespace

TEST_F(Library, SameFileIsSharedAndCounted) {
    std::string a = tga("a.tga");
    int i = lib.load(a.c_str(), "");
    ASSERT_GE(i, 1);
    EXPECT_EQ(lib.load(a.c_str(), ""), i);
    std::string upper = dir.path + "/A.TGA"; // names compare ignoring case
    EXPECT_EQ(lib.load(upper.c_str(), ""), i);
    TextureSlot* s = lib.slotOf(i);
    ASSERT_NE(s, nullptr);
    // Three loads of one file, two spellings included, give one slot with three references. The
    // slot keeps the first spelling as its name.
    EXPECT_EQ(s->refCount, 3);
    EXPECT_EQ(s->kind, 0);
    EXPECT_EQ(s->channels, 3);
    EXPECT_STREQ(s->name, a.c_str());
    lib.release(i);
    lib.release(i);
    EXPECT_EQ(lib.slotOf(i), s);
    EXPECT_EQ(s->refCount, 1);
    lib.release(i);
    // The third release brings the count to zero and empties the slot.
    EXPECT_EQ(lib.slotOf(i), nullptr);
    lib.release(i); // a second release of a freed index does nothing
    // The freed index is taken again by the next load.
    std::string b = tga("b.tga");
    EXPECT_EQ(lib.load(b.c_str(), ""), i);
}

TEST_F(Library, UniqueLoadsGetTheirOwnSlot) {
    std::string a = tga("a.tga");
    int shared = lib.load(a.c_str(), "");
    // Both u and U give a private slot each time. The earlier shared slot does not gain a
    // reference.
    int own = lib.load(a.c_str(), "U");
    int own2 = lib.load(a.c_str(), "u");
    EXPECT_NE(own, shared);
    EXPECT_NE(own2, own);
    EXPECT_EQ(lib.slotOf(shared)->refCount, 1);
    EXPECT_EQ(lib.slotOf(own)->refCount, 1);
}

TEST_F(Library, StillImagesAreKeptOnlyWithC) {
    std::string a = tga("a.tga", 32);
    // Loaded without C or c, a still image is dropped once loaded.
    int dropped = lib.load(a.c_str(), "t");
    int kept = lib.load(a.c_str(), "uC");
    ASSERT_GE(dropped, 1);
    ASSERT_GE(kept, 1);
    EXPECT_EQ(lib.slotOf(dropped)->image, nullptr);
    ASSERT_NE(lib.slotOf(kept)->image, nullptr);
    // readPixel packs R in the low byte and alpha in the top byte, so 40 comes back from the
    // 32-bit file.
    EXPECT_EQ(lib.slotOf(kept)->image->readPixel(0, 0), 10u | 20u << 8 | 30u << 16 | 40u << 24);
    EXPECT_EQ(lib.slotOf(kept)->channels, 4);
    // No renderer: nothing could be uploaded.
    EXPECT_EQ(lib.slotOf(dropped)->uploaded, 0);
    EXPECT_EQ(lib.glTextureOf(dropped), 0u);
}

TEST_F(Library, UnreadableFilesGiveMinusOneAndKeepNothing) {
    writeText(dir.file("bad.tga"), "nope");
    int before = lib.usedSlots();
    for (std::string name : {dir.file("missing.tga"), dir.file("bad.tga"), dir.file("pic.png"),
                             dir.file("missing.avi"), dir.file("missing.pli"), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lib.load(name.c_str(), "tc"), -1);
    }
    EXPECT_EQ(lib.load(nullptr, ""), -1);
    for (int i = 1; i < lib.usedSlots(); ++i)
        EXPECT_EQ(lib.slotOf(i), nullptr);
    std::string a = tga("a.tga");
    // Failed loads leave no slot behind, so the next good load takes the index that usedSlots
    // reported before them.
    EXPECT_EQ(lib.load(a.c_str(), ""), before); // the first index is free again
}

TEST_F(Library, IndicesOutsideTheTableAnswerNothing) {
    std::string a = tga("a.tga");
    int i = lib.load(a.c_str(), "");
    // Index 0 is never a slot. Neither is anything at or past usedSlots, so every call below must
    // answer null, 0 or -1.
    for (int bad : {0, -1, -1000, lib.usedSlots(), kMaxTextures, 1 << 30}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(lib.slotOf(bad), nullptr);
        EXPECT_EQ(lib.glTextureOf(bad), 0u);
        lib.release(bad);
        EXPECT_EQ(lib.play(bad, 1), -1);
        EXPECT_EQ(lib.seek(bad, 1), -1);
        EXPECT_EQ(lib.seekRelative(bad, 1), -1);
        EXPECT_EQ(lib.setRange(bad, 0, 1, 0, "loop", 1.0f), -1);
        EXPECT_EQ(lib.stop(bad), -1);
        EXPECT_EQ(lib.addToGroup(bad, a.c_str(), ""), -1);
    }
    // The releases of bad indices left the real slot's count alone.
    EXPECT_EQ(lib.slotOf(i)->refCount, 1);
}

TEST_F(Library, AFullTableGivesZero) {
    std::string a = tga("a.tga");
    for (int n = 1; n < kMaxTextures; ++n)
        ASSERT_EQ(lib.load(a.c_str(), "u"), n);
    // A full table answers 0, not -1, for loads and for new groups alike.
    EXPECT_EQ(lib.load(a.c_str(), "u"), 0);
    EXPECT_EQ(lib.makeGroup(), 0);
    // A shared load still finds slot 1 by name, though that slot was loaded with u.
    EXPECT_EQ(lib.load(a.c_str(), ""), 1); // sharing still works
    lib.release(700);
    // Releasing slot 700's only reference frees it, and the next load takes exactly that index.
    EXPECT_EQ(lib.load(a.c_str(), "u"), 700);
}

TEST_F(Library, GroupsHoldUpToThirtyTwoChildrenAndReleaseThem) {
    std::string rgba = tga("rgba.tga", 32);
    std::string rgb = tga("rgb.tga");
    int g = lib.makeGroup();
    ASSERT_GE(g, 1);
    TextureSlot* gs = lib.slotOf(g);
    // A new group is named MULTI and is kind 2, loops, and has one reference, no image and no
    // source.
    EXPECT_STREQ(gs->name, "MULTI");
    EXPECT_EQ(gs->refCount, 1);
    EXPECT_EQ(gs->kind, 2);
    EXPECT_EQ(gs->loop, 1);
    EXPECT_EQ(gs->image, nullptr);
    EXPECT_EQ(gs->source, nullptr);
    int outside = lib.load(rgb.c_str(), ""); // also used outside the group
    int first = lib.addToGroup(g, rgba.c_str(), "");
    ASSERT_GE(first, 1);
    // The group's channels are taken from its first child, RGBA here, and later RGB children do
    // not change them.
    EXPECT_EQ(gs->channels, 4); // from the first child
    for (int n = 1; n < kMaxGroupChildren; ++n)
        ASSERT_EQ(lib.addToGroup(g, rgb.c_str(), ""), outside);
    EXPECT_EQ(gs->childCount, kMaxGroupChildren);
    EXPECT_EQ(gs->channels, 4);
    EXPECT_EQ(lib.addToGroup(g, rgb.c_str(), ""), -1);
    // The outside load plus 31 group adds make 32 references.
    EXPECT_EQ(lib.slotOf(outside)->refCount, 32);
    // A missing file cannot join even a fresh group.
    EXPECT_EQ(lib.addToGroup(lib.makeGroup(), dir.file("missing.tga").c_str(), ""), -1);
    // A group is never shared by its name, and a child is not a group.
    EXPECT_EQ(lib.addToGroup(outside, rgb.c_str(), ""), -1);
    // Releasing the group releases each child once. The RGBA child had only the group's reference
    // and is freed; the shared one drops back to 1.
    lib.release(g);
    EXPECT_EQ(lib.slotOf(g), nullptr);
    EXPECT_EQ(lib.slotOf(first), nullptr);
    ASSERT_NE(lib.slotOf(outside), nullptr);
    EXPECT_EQ(lib.slotOf(outside)->refCount, 1);
}

TEST_F(Library, Directories) {
    EXPECT_EQ(lib.directoryCount(), 0);
    for (int i = 0; i < kMaxDirectories; ++i)
        ASSERT_EQ(lib.addDirectory(("d" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(lib.addDirectory("one too many"), -1);
    // Directories are kept in the order added, so index 31 is the 32nd one added and 32 is past
    // the end.
    EXPECT_STREQ(lib.directory(31), "d31");
    EXPECT_EQ(lib.directory(32), nullptr);
    lib.clearDirectories();
    std::string longText(400, 'x');
    ASSERT_EQ(lib.addDirectory(longText.c_str()), 0);
    // A 400-character directory is cut to 254 characters.
    EXPECT_EQ(std::string(lib.directory(0)), std::string(254, 'x'));
    lib.freeAll(); // directories stay
    EXPECT_EQ(lib.directoryCount(), 1);
}

TEST_F(Library, FreeAllEmptiesEverySlotAndMaterial) {
    std::string a = tga("a.tga");
    int i = lib.load(a.c_str(), "c");
    lib.load(a.c_str(), "");
    int g = lib.makeGroup();
    lib.addToGroup(g, a.c_str(), "");
    MaterialObj* m = lib.materialFor(nullptr, "mat");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->loadTexture(a.c_str(), ""), 0);
    const int used = lib.usedSlots();
    // freeAll returns 0 and empties every slot and material. usedSlots stays where it was.
    EXPECT_EQ(lib.freeAll(), 0);
    EXPECT_EQ(lib.materialCount(), 0);
    EXPECT_EQ(lib.usedSlots(), used);
    for (int n = 1; n < used; ++n)
        EXPECT_EQ(lib.slotOf(n), nullptr);
    // After freeAll the next load gets back the first index.
    EXPECT_EQ(lib.load(a.c_str(), ""), i);
}

TEST_F(Library, MaterialsShareTexturesUnlessAskedNotTo) {
    std::string a = tga("a.tga", 32);
    MaterialObj* m1 = lib.materialFor(nullptr, "one");
    MaterialObj* m2 = lib.materialFor(nullptr, "two");
    MaterialObj* m3 = lib.materialFor(nullptr, "three");
    ASSERT_EQ(m1->loadTexture(a.c_str(), ""), 0);
    ASSERT_EQ(m2->loadTexture(a.c_str(), ""), 0);
    ASSERT_EQ(m3->loadTexture(a.c_str(), "u"), 0);
    // Two materials with no flags share one slot with two references, while u gives the third its
    // own slot.
    EXPECT_EQ(m1->textureSlot, m2->textureSlot);
    EXPECT_NE(m3->textureSlot, m1->textureSlot);
    EXPECT_EQ(m1->hasTexture, 1);
    // hasAlpha follows the 32-bit file.
    EXPECT_EQ(m1->hasAlpha(), 1);
    EXPECT_EQ(lib.slotOf(m1->textureSlot)->refCount, 2);
    // A new texture gives back the old one.
    const int old = m1->textureSlot;
    std::string b = tga("b.tga");
    ASSERT_EQ(m1->loadTexture(b.c_str(), ""), 0);
    // Loading b.tga gives up a's slot, leaving only m2's reference.
    EXPECT_EQ(lib.slotOf(old)->refCount, 1);
    EXPECT_EQ(m1->hasAlpha(), 0);
    // A file that cannot be read leaves the material without any texture and
    // its old one given back exactly once.
    const int bSlot = m1->textureSlot;
    ASSERT_EQ(m1->loadTexture(dir.file("missing.tga").c_str(), ""), 0);
    EXPECT_EQ(m1->textureSlot, -1);
    EXPECT_EQ(m1->hasTexture, 0);
    EXPECT_EQ(m1->glTexture, 0);
    // The missing file clears the material, and b's slot, which m1 held alone, is freed.
    EXPECT_EQ(lib.slotOf(bSlot), nullptr);
    ASSERT_EQ(m1->loadTexture(dir.file("missing.tga").c_str(), ""), 0);
    // A second failed load has nothing left to give back, so m2's reference is untouched.
    EXPECT_EQ(lib.slotOf(old)->refCount, 1); // m2's reference survives
    MaterialObj loose;
    // A material built on the stack belongs to no library and cannot load.
    EXPECT_EQ(loose.loadTexture(a.c_str(), ""), -1);
    Renderer renderer;
    EXPECT_EQ(renderer.setMaterialTexture(nullptr, a.c_str(), ""), -1);
    EXPECT_EQ(renderer.setMaterialTexture(&loose, a.c_str(), ""), -1);
    // setMaterialTexture loads through the material's library, and U gives m1 a slot of its own
    // again.
    EXPECT_EQ(renderer.setMaterialTexture(m1, a.c_str(), "U"), 0);
    EXPECT_NE(m1->textureSlot, old);
    EXPECT_EQ(m1->hasTexture, 1);
}

TEST_F(Library, StillTexturesIgnorePlaybackButKeepTheFlags) {
    std::string a = tga("a.tga");
    int i = lib.load(a.c_str(), "c");
    // On a still texture setRange returns 0 and the loop flag is taken, with LOOP matched as a
    // whole word without case. The frame numbers and the speed stay put.
    ASSERT_EQ(lib.setRange(i, 3, 9, 5, "once LOOP", 2.0f), 0);
    TextureSlot* s = lib.slotOf(i);
    EXPECT_EQ(s->loop, 1);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(s->firstFrame, 0);
    EXPECT_FLOAT_EQ(s->speed, 1.0f);
    ASSERT_EQ(lib.setRange(i, 0, 0, 0, "looping", 1.0f), 0);
    EXPECT_EQ(s->loop, 0); // a word, not a part of one
    // play also returns 0, but a second of time moves nothing.
    ASSERT_EQ(lib.play(i, 1), 0);
    frame(1.0);
    EXPECT_EQ(s->currentFrame, 0);
}

// ---- Moving textures ----

namespace {
struct Moving : Library {
    static void SetUpTestSuite() {
        clips = new TempDir();
        // Clips are built once for the whole suite: ten.avi has frames 0 to 9 and twenty.avi
        // frames 0 to 19, both at 5 frames a second.
        ASSERT_TRUE(makeTestAvi(clips->file("ten.avi"), AviCodec::Mjpeg, 16, 16, 10, 5));
        ASSERT_TRUE(makeTestAvi(clips->file("twenty.avi"), AviCodec::Raw, 16, 16, 20, 5));
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }
    static TempDir* clips;
};
TempDir* Moving::clips = nullptr;
} // namespace

TEST_F(Moving, AviLoadsPausedOnItsFirstFrame) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    ASSERT_GE(i, 1);
    TextureSlot* s = lib.slotOf(i);
    EXPECT_EQ(s->kind, 1);
    ASSERT_NE(s->image, nullptr);
    ASSERT_NE(s->source, nullptr);
    // The slot's image is the AVI source's own picture, so stepping the source changes what the
    // slot shows.
    EXPECT_EQ(s->image, &s->source->aviSource.image);
    EXPECT_EQ(s->firstFrame, 0);
    EXPECT_EQ(s->lastFrame, 9);
    EXPECT_FLOAT_EQ(s->framesPerSecond, 5.0f);
    EXPECT_EQ(s->direction, 0);
    EXPECT_EQ(s->channels, 3);
    // A clip loads paused (direction 0), so five seconds pass on frame 0.
    frame(5.0);
    EXPECT_EQ(s->currentFrame, 0);
}

TEST_F(Moving, LoopingAtSpeedTwoIsBackOnFrameZeroAfterOneSecond) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    ASSERT_GE(i, 1);
    TextureSlot* s = lib.slotOf(i);
    // 5 frames a second at speed 2 is 10 a second, 0.1 s each.
    ASSERT_EQ(lib.setRange(i, 0, 9, 0, "loop", 2.0f), 0);
    ASSERT_EQ(lib.play(i, 1), 0);
    // Each frame lasts 0.1 s at speed 2; look in the middle of each.
    for (int f = 0; f < 10; ++f) {
        frameAt(0.05 + 0.1 * f);
        EXPECT_EQ(s->currentFrame, f) << "at " << clock.now;
        EXPECT_EQ(s->source->aviSource.currentFrame, f);
    }
    // At 1.0 s ten frames have passed, which wraps to frame 0.
    frameAt(1.0);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(s->source->aviSource.currentFrame, 0);
    // The loop counts again from there.
    frameAt(1.15);
    EXPECT_EQ(s->currentFrame, 1);
}

TEST_F(Moving, WithoutLoopItStopsOnTheLastFrame) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    TextureSlot* s = lib.slotOf(i);
    ASSERT_EQ(lib.setRange(i, 2, 6, 2, "", 1.0f), 0);
    ASSERT_EQ(lib.play(i, 1), 0);
    frame(0.5); // 2.5 frames in
    // 0.5 s at 5 a second is 2.5 frames; from frame 2 that truncates to frame 4.
    EXPECT_EQ(s->currentFrame, 4);
    frame(10.0);
    // Without loop the frame stops at the range's last frame, and direction drops to 0.
    EXPECT_EQ(s->currentFrame, 6);
    EXPECT_EQ(s->direction, 0);
    frame(1.0);
    EXPECT_EQ(s->currentFrame, 6);
}

TEST_F(Moving, BackwardsFromTheLastFrame) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    TextureSlot* s = lib.slotOf(i);
    ASSERT_EQ(lib.setRange(i, 0, 9, 9, "loop", 1.0f), 0);
    ASSERT_EQ(lib.play(i, -1), 0);
    frame(0.2);
    // Backwards at 5 a second, 0.2 s is one frame: 9 to 8.
    EXPECT_EQ(s->currentFrame, 8);
    frame(1.6); // 9 frames back: frame 0
    EXPECT_EQ(s->currentFrame, 0);
    // Going below frame 0 with loop set wraps to frame 9.
    frame(0.2); // past the start: loops to the last frame
    EXPECT_EQ(s->currentFrame, 9);
    ASSERT_EQ(lib.setRange(i, 0, 9, 3, "", 1.0f), 0);
    // The range now starts at 3 without loop, so backward play clamps at 0 and stops.
    ASSERT_EQ(lib.play(i, -1), 0); // continues from frame 3
    frame(0.2);
    EXPECT_EQ(s->currentFrame, 2);
    frame(5.0);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(s->direction, 0);
}

TEST_F(Moving, PlayContinuesFromTheCurrentFrame) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    TextureSlot* s = lib.slotOf(i);
    ASSERT_EQ(lib.play(i, 1), 0);
    frame(0.8); // frame 4
    ASSERT_EQ(s->currentFrame, 4);
    // play with 0 pauses on frame 4, and play with 1 resumes from there: 0.2 s later is frame 5.
    ASSERT_EQ(lib.play(i, 0), 0);
    frame(3.0);
    EXPECT_EQ(s->currentFrame, 4);
    ASSERT_EQ(lib.play(i, 1), 0);
    frame(0.2);
    EXPECT_EQ(s->currentFrame, 5);
}

TEST_F(Moving, RangeIsClampedToTheFile) {
    int i = lib.load(clips->file("twenty.avi").c_str(), "");
    TextureSlot* s = lib.slotOf(i);
    // A first frame past the file falls back to 0, a last frame past it to 19, and a current frame
    // outside the range to the first frame.
    ASSERT_EQ(lib.setRange(i, 50, 30, 25, "loop", 1.0f), 0);
    EXPECT_EQ(s->firstFrame, 0);
    EXPECT_EQ(s->lastFrame, 19);
    EXPECT_EQ(s->currentFrame, 0);
    ASSERT_EQ(lib.setRange(i, 5, 12, 4, "", 1.0f), 0);
    EXPECT_EQ(s->firstFrame, 5);
    EXPECT_EQ(s->lastFrame, 12);
    EXPECT_EQ(s->currentFrame, 5); // outside [first, last]
    ASSERT_EQ(lib.setRange(i, -3, 8, 8, "", 1.0f), 0);
    EXPECT_EQ(s->firstFrame, 0);
    EXPECT_EQ(s->currentFrame, 8);
    frame(0.1);
    // The AVI source shows the new frame only after the next process.
    EXPECT_EQ(s->source->aviSource.currentFrame, 8); // shown by the next step
}

TEST_F(Moving, SeekAndSeekRelative) {
    int i = lib.load(clips->file("ten.avi").c_str(), "");
    TextureSlot* s = lib.slotOf(i);
    ASSERT_EQ(lib.setRange(i, 0, 9, 8, "loop", 1.0f), 0);
    // With loop, 8 + 3 wraps to 0, not to 1, and 0 - 1 wraps to 9.
    ASSERT_EQ(lib.seekRelative(i, 3), 0);
    EXPECT_EQ(s->currentFrame, 0); // the overflow does not carry
    ASSERT_EQ(lib.seekRelative(i, -1), 0);
    EXPECT_EQ(s->currentFrame, 9);
    ASSERT_EQ(lib.setRange(i, 0, 9, 8, "", 1.0f), 0);
    ASSERT_EQ(lib.seekRelative(i, 3), 0);
    // Without loop, relative and absolute seeks clamp to 0 and 9.
    EXPECT_EQ(s->currentFrame, 9);
    ASSERT_EQ(lib.seekRelative(i, -30), 0);
    EXPECT_EQ(s->currentFrame, 0);
    ASSERT_EQ(lib.seek(i, 42), 0);
    EXPECT_EQ(s->currentFrame, 9);
    ASSERT_EQ(lib.seek(i, 4), 0);
    EXPECT_EQ(s->currentFrame, 4);
    // While playing, frames count again from the start of the range.
    ASSERT_EQ(lib.play(i, 1), 0);
    ASSERT_EQ(lib.seek(i, 6), 0);
    frame(0.2);
    // While playing, the seek to 6 is dropped: 0.2 s from the range's start is frame 1.
    EXPECT_EQ(s->currentFrame, 1);
    ASSERT_EQ(lib.stop(i), 0);
    EXPECT_EQ(s->direction, 0);
    // stop pauses and returns to the range's first frame, and the source follows on the next
    // process.
    EXPECT_EQ(s->currentFrame, 0);
    frame(0.1);
    EXPECT_EQ(s->source->aviSource.currentFrame, 0);
}

TEST_F(Moving, PauseAllStopsEveryTexture) {
    int a = lib.load(clips->file("ten.avi").c_str(), "");
    int b = lib.load(clips->file("twenty.avi").c_str(), "");
    lib.play(a, 1);
    lib.play(b, -1);
    lib.pauseAll();
    EXPECT_EQ(lib.slotOf(a)->direction, 0);
    EXPECT_EQ(lib.slotOf(b)->direction, 0);
}

TEST_F(Moving, SharedAviIsOpenedOnce) {
    int a = lib.load(clips->file("ten.avi").c_str(), "");
    EXPECT_EQ(lib.load(clips->file("ten.avi").c_str(), ""), a);
    int own = lib.load(clips->file("ten.avi").c_str(), "u");
    EXPECT_NE(own, a);
    lib.release(own);
    lib.release(a);
    lib.release(a);
    // The private slot and two releases of the shared one free them all.
    EXPECT_EQ(lib.slotOf(a), nullptr);
}

TEST_F(Moving, ImageListsStepByTheirFrameTimes) {
    writeSolidTga(dir.file("r.tga"), 4, 4, 255, 0, 0);
    writeSolidTga(dir.file("g.tga"), 4, 4, 0, 255, 0);
    writeSolidTga(dir.file("b.tga"), 4, 4, 0, 0, 255);
    // Frame times 0.5 s red, 1 s green and 0.5 s blue, two seconds in all. The first imagesize
    // line gives the picture size.
    writeText(dir.file("rgb.pli"), "imagesize 4 4\nimgfile \"" + dir.file("r.tga") + "\" 0.5\nimgfile \"" +
                                       dir.file("g.tga") + "\" 1\nimgfile \"" + dir.file("b.tga") +
                                       "\" 0.5\n");
    int i = lib.load(dir.file("rgb.pli").c_str(), "");
    ASSERT_GE(i, 1);
    TextureSlot* s = lib.slotOf(i);
    EXPECT_EQ(s->kind, 2);
    EXPECT_EQ(s->lastFrame, 2);
    // readPixel packs R in the low byte, so red reads 0x0000FF.
    EXPECT_EQ(s->image->readPixel(0, 0), 0x0000FFu);
    lib.setRange(i, 0, 2, 0, "loop", 1.0f);
    lib.play(i, 1);
    frame(0.7);
    // 0.7 s lies in green's span, 0.5 to 1.5 s.
    EXPECT_EQ(s->currentFrame, 1);
    EXPECT_EQ(s->image->readPixel(0, 0), 0x00FF00u);
    frame(1.0);
    // 1.7 s lies in blue's span, 1.5 to 2.0 s.
    EXPECT_EQ(s->currentFrame, 2);
    EXPECT_EQ(s->image->readPixel(0, 0), 0xFF0000u);
    // 2.1 s is past the two-second list, so it loops to 0.1 s: red, frame 0.
    frame(0.4); // past the end: loops
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(s->image->readPixel(0, 0), 0x0000FFu);
}

TEST_F(Moving, ImageListPlaysByTheListsOwnTimesBeforeItsRangeStarts) {
    writeSolidTga(dir.file("r.tga"), 4, 4, 255, 0, 0);
    writeSolidTga(dir.file("g.tga"), 4, 4, 0, 255, 0);
    writeSolidTga(dir.file("b.tga"), 4, 4, 0, 0, 255);
    writeSolidTga(dir.file("w.tga"), 4, 4, 255, 255, 255);
    std::string text = "imagesize 4 4\n";
    for (const char* f : {"r.tga", "g.tga", "b.tga", "w.tga"})
        text += "imgfile \"" + dir.file(f) + "\" 0.5\n";
    writeText(dir.file("four.pli"), text);
    int i = lib.load(dir.file("four.pli").c_str(), "");
    ASSERT_GE(i, 1);
    TextureSlot* s = lib.slotOf(i);
    // The range is frames 2 to 3, starting at 2, yet frames 0 and 1 still show at the start
    // because the list is asked at the raw playing time.
    ASSERT_EQ(lib.setRange(i, 2, 3, 2, "", 1.0f), 0);
    ASSERT_EQ(lib.play(i, 1), 0);
    // The list is asked for the frame at the playing time as it is: the times
    // before the range's first frame show the list's earlier frames.
    struct Step {
        double at;
        int frame;
        uint32_t pixel; // readPixel packs R in the low byte
    } steps[] = {
        {0.25, 0, 0x0000FFu},
        {0.75, 1, 0x00FF00u},
        {1.25, 2, 0xFF0000u},
        {1.75, 3, 0xFFFFFFu},
    };
    for (const Step& st : steps) {
        frameAt(st.at);
        EXPECT_EQ(s->currentFrame, st.frame) << "at " << st.at;
        EXPECT_EQ(s->image->readPixel(0, 0), st.pixel) << "at " << st.at;
    }
    // At 2.25 s the four half-second frames have run out, so play stops on frame 3.
    frameAt(2.25); // past the list's end: stops on the range's last frame
    EXPECT_EQ(s->currentFrame, 3);
    EXPECT_EQ(s->direction, 0);
}

TEST_F(Library, DesktopNamesFindTheirFiles) {
    // Files as they lie here, and the names a desktop scene or script gives them.
    std::filesystem::create_directories(dir.file("maps"));
    std::filesystem::create_directories(dir.file("anim"));
    writeSolidTga(dir.file("tex24.tga"), 4, 4, 10, 20, 30);
    writeFile(dir.file("maps/Wood.JPG"), encodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 200)));
    writeSolidTga(dir.file("anim/f1.tga"), 4, 4, 70, 80, 90);
    // The list names its image with backslashes and the folder's case changed.
    writeText(dir.file("anim/Frames.PLI"), "imagesize 4 4\nimgfile \"" + dir.path + "\\ANIM\\F1.TGA\"\n");
    ASSERT_TRUE(makeTestAvi(dir.file("anim/clip.avi"), AviCodec::Raw, 16, 16, 2, 5));
    const struct {
        std::string name;
        uint32_t firstPixel; // R | G << 8 | B << 16 of the picture's first pixel
    } cases[] = {
        {dir.path + "\\TEX24.TGA", 10u | 20u << 8 | 30u << 16},
        {dir.path + "\\MAPS\\wood.jpg", 0},
        {dir.path + "\\Anim\\frames.pli", 70u | 80u << 8 | 90u << 16},
        {dir.path + "\\ANIM\\Clip.AVI", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int i = lib.load(c.name.c_str(), "c");
        ASSERT_GE(i, 1);
        const TextureSlot* s = lib.slotOf(i);
        ASSERT_NE(s->image, nullptr);
        // The JPEG and AVI cases have no pixel to check, only that an image exists.
        if (c.firstPixel) {
            EXPECT_EQ(s->image->readPixel(0, 0), c.firstPixel);
        }
        // The slot keeps the desktop-style name it was asked by, not the path found on disk.
        EXPECT_STREQ(s->name, c.name.c_str()); // shared under the name it was asked by
    }
}
