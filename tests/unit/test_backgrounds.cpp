// Backgrounds and foregrounds as a performance script makes them: scripts
// compiled from text and run through the Engine on a manual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "media/TextureSlot.h"
#include "platform/Modal.h"
#include "support/ImageFixtures.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"

using scripttest::caseName;

namespace {

// A started Engine (no window, so no renderer) with pictures in the
// performance definition's folder: red, green and blue TGA files and an
// image list "rgb.pli" of the three.
struct BFEngine {
    // Installed as the engine's clock before startUp. Only frame() moves it, so no clip advances
    // unless a test asks.
    ManualClock clock;
    TempDir dir;
    Engine e;
    // Numbers each written definition (perf1.pde, perf2.pde and so on), so every load reads a file
    // of its own.
    int scriptsWritten = 0;

    // The clock and the modal responder go in before startUp and come out only after shutDown in
    // the destructor. The responder answers every dialog with IDOK, so none waits for a user.
    BFEngine() {
        clockSetManual(&clock);
        platform::setModalResponder([](const platform::ModalRequest&) { return platform::IDOK; });
        writeSolidTga(dir.file("red.tga"), 4, 4, 255, 0, 0);
        writeSolidTga(dir.file("green.tga"), 4, 4, 0, 255, 0);
        writeSolidTga(dir.file("blue.tga"), 4, 4, 0, 0, 255);
        // An image list of three 4x4 frames in file order (red, green, blue), each named by its
        // full path.
        writeText(dir.file("rgb.pli"), "imagesize 4 4\nimgfile \"" + dir.file("red.tga") + "\"\nimgfile \"" +
                                           dir.file("green.tga") + "\"\nimgfile \"" + dir.file("blue.tga") +
                                           "\"\n");
        e.startUp(nullptr, nullptr);
    }
    ~BFEngine() {
        e.shutDown();
        platform::setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    // Writes text as a performance definition and loads it as the menu does.
    bool load(const std::string& text) {
        // The file goes in the fixture's folder, so picture names in the script resolve beside it.
        const std::string path = dir.file("perf" + std::to_string(++scriptsWritten) + ".pde");
        if (!writeText(path, text)) return false;
        // Clears the engine as the menu does before loading; a later test shows that loadScript
        // alone also drops the previous pictures.
        e.clearAll();
        // Success needs both a zero return and no script errors, so a call the compiler rejects
        // fails the caller's ASSERT, which then prints the log.
        return e.loadScript(path.c_str()) == 0 && e.scriptManager.errorCount() == 0;
    }
    // Loads a script whose OnLoad runs the given lines.
    bool run(const std::string& lines) { return load("sub OnLoad\n" + lines + "endsub\n"); }
    // Searches from the UI layer's root, reaching pictures under both mainBG and mainFG.
    UiWindow* find(const char* name) { return e.uiLayer.findWindow(&e.uiLayer.root, name); }
    // Names of the windows under a root, in order.
    static std::vector<std::string> names(const UiWindow* root) {
        std::vector<std::string> out;
        for (int i = 0; i < root->childCount(); ++i)
            out.push_back(root->child(i)->name);
        return out;
    }
    std::vector<std::string> backgrounds() { return names(e.mainBG); }
    std::vector<std::string> foregrounds() { return names(e.mainFG); }
    // The file a window's picture was loaded from ("" without one).
    std::string pictureOf(const char* name) {
        UiWindow* w = find(name);
        // Without a window, a slot or a slot name, the answer is an empty string.
        TextureSlot* s = w ? e.textureLibrary.slotOf(w->background.texture) : nullptr;
        if (!s || !s->name) return "";
        std::string full = s->name;
        // With no '/' in the name, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
        // name comes back.
        return full.substr(full.find_last_of('/') + 1);
    }
    void frame(double seconds) {
        clock.advance(seconds);
        e.process();
    }
};

using Names = std::vector<std::string>;

// The lines become the body of OnLoad. The name lists are the windows expected under mainBG and
// mainFG, in order.
struct LayerCase {
    const char* description;
    const char* lines;
    Names backgrounds;
    Names foregrounds;
};

// BFAdd takes a layer word, a window name, a picture file, four place fractions and a last string.
// Layer words and names are matched without case: '_bg_' works, a second add as 'PIC' keeps the
// name 'pic', and 'MAINBG' closes mainBG.
const LayerCase kLayerCases[] = {
    {"the layer word ignores case", "BFAdd('_bg_', 'sky', 'red.tga', 0, 0, 1, 1, '');\n", {"sky"}, {}},
    {"foregrounds go under mainFG", "BFAdd('_FG_', 'frame', 'red.tga', 0, 0, 1, 1, '');\n", {}, {"frame"}},
    {"any other layer word creates nothing",
     "BFAdd('_XX_', 'sky', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('BG', 'sky', 'red.tga', 0, 0, 1, 1, '');\n"
     "BFAdd('', 'sky', 'red.tga', 0, 0, 1, 1, '');\n",
     {},
     {}},
    {"the same name in the other layer is a window of its own",
     "BFAdd('_BG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('_FG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n",
     {"pic"},
     {"pic"}},
    {"a second BFAdd of the same name reuses the window",
     "BFAdd('_BG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('_BG_', 'PIC', 'green.tga', 0, 0, 1, 1, '');\n",
     {"pic"},
     {}},
    {"closing a root removes its pictures and keeps the root",
     "BFAdd('_BG_', 'a', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('_BG_', 'b', 'red.tga', 0, 0, 1, 1, '');\n"
     "BFAdd('_FG_', 'c', 'red.tga', 0, 0, 1, 1, '');\nBFClose('MAINBG');\n"
     "BFAdd('_BG_', 'later', 'green.tga', 0, 0, 1, 1, '');\n",
     {"later"},
     {"c"}},
    {"closing one picture keeps the others in order",
     "BFAdd('_BG_', 'a', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('_BG_', 'b', 'red.tga', 0, 0, 1, 1, '');\n"
     "BFAdd('_BG_', 'c', 'red.tga', 0, 0, 1, 1, '');\nBFClose('b');\nBFClose('nothing');\n",
     {"a", "c"},
     {}},
    {"closing the screen empties both roots and keeps them",
     "BFAdd('_BG_', 'a', 'red.tga', 0, 0, 1, 1, '');\nBFAdd('_FG_', 'b', 'red.tga', 0, 0, 1, 1, '');\n"
     "BFClose('_MAIN_UI_SCREEN_');\nBFAdd('_FG_', 'after', 'red.tga', 0, 0, 1, 1, '');\n",
     {},
     {"after"}},
    {"a picture named like the scene view closes like any other",
     "BFAdd('_BG_', 'mainMenu', 'red.tga', 0, 0, 1, 1, '');\nBFClose('mainMenu');\nBFClose('mainMenu');\n",
     {},
     {}},
    {"a missing picture still makes its window",
     "BFAdd('_BG_', 'ghost', 'nothing.tga', 0, 0, 1, 1, '');\n",
     {"ghost"},
     {}},
};

class BFLayers : public testing::TestWithParam<LayerCase> {};

TEST_P(BFLayers, WindowsUnderTheRoots) {
    const LayerCase& c = GetParam();
    BFEngine bf;
    ASSERT_TRUE(bf.run(c.lines)) << scripttest::logText(bf.e.scriptManager);
    EXPECT_EQ(bf.backgrounds(), c.backgrounds);
    EXPECT_EQ(bf.foregrounds(), c.foregrounds);
    // The roots and the scene view are where they were.
    ASSERT_EQ(bf.e.uiLayer.root.childCount(), 3);
    EXPECT_EQ(bf.e.uiLayer.root.child(0), bf.e.mainBG);
    EXPECT_STREQ(bf.e.uiLayer.root.child(1)->name, "mainMenu");
    EXPECT_EQ(bf.e.uiLayer.root.child(2), bf.e.mainFG);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, BFLayers, testing::ValuesIn(kLayerCases),
                         [](const testing::TestParamInfo<LayerCase>& info) {
                             return caseName(info.param.description, info.index);
                         });

TEST(Backgrounds, PlaceIsAFractionOfTheRootAndASecondAddOnlyChangesThePicture) {
    BFEngine bf;
    ASSERT_TRUE(bf.run("BFAdd('_BG_', 'pic', 'red.tga', 0.25, 0.5, 0.5, 0.25, 'ignored');\n"
                       "BFAdd('_BG_', 'pic', 'green.tga', 0, 0, 1, 1, '');\n"));
    UiWindow* w = bf.find("pic");
    ASSERT_NE(w, nullptr);
    // The place fractions scale against 1024 across and 768 down: 0.25 → 256, 0.5 → 384, 0.5 → 512
    // and 0.25 → 192. The second add, given 0, 0, 1, 1, leaves the place as the first add set it.
    const float want[4] = {256, 384, 512, 192};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(w->layoutRect[i], want[i]) << i;
    EXPECT_EQ(w->visible, 1);
    EXPECT_STREQ(w->text, "caption");
    EXPECT_EQ(w->background.textureOn, 1);
    EXPECT_EQ(bf.pictureOf("pic"), "green.tga");
    // The first picture went back to the library.
    int held = 0;
    // Counts library slots from 1 up that still name red.tga; zero means the replaced picture was
    // released.
    for (int i = 1; i < bf.e.textureLibrary.usedSlots(); ++i)
        if (TextureSlot* s = bf.e.textureLibrary.slotOf(i))
            held += s->name && std::string(s->name).find("red.tga") != std::string::npos;
    EXPECT_EQ(held, 0);
}

TEST(Backgrounds, AMissingPictureLeavesTheWindowEmptyAndPlaybackDoesNothing) {
    BFEngine bf;
    // The window had a picture: replacing it with one that cannot be read
    // must not leave the fill switched on over no texture.
    ASSERT_TRUE(bf.run("BFAdd('_BG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n"
                       "BFAdd('_BG_', 'pic', 'missing.tga', 0, 0, 1, 1, '');\n"
                       "BFSetRange('pic', 0, 2, 1, 'loop', 1);\nBFPlay('pic', 1);\nBFSeek('pic', 2);\n"
                       "BFSeekRel('pic', 1);\nBFStop('pic');\nBFPause('pic');\n"));
    UiWindow* w = bf.find("pic");
    ASSERT_NE(w, nullptr);
    // Both the fill flag and the texture index show no picture; the index is 0 or less.
    EXPECT_EQ(w->background.textureOn, 0);
    EXPECT_LE(w->background.texture, 0);
    bf.frame(0.5);
}

TEST(Backgrounds, ShowAndHideFindTheNameAnywhere) {
    BFEngine bf;
    ASSERT_TRUE(bf.run("BFAdd('_FG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\nBFHide('PIC');\nBFHide('mainBG');\n"
                       "BFHide('nobody');\n"));
    // BFHide('PIC') found 'pic' in the foreground, BFHide('mainBG') hid the root itself, and the
    // unknown name changed nothing.
    EXPECT_EQ(bf.find("pic")->visible, 0);
    EXPECT_EQ(bf.e.mainBG->visible, 0);
    // The second load starts without pictures, so 'pic' is added again before it is hidden and
    // shown.
    ASSERT_TRUE(bf.run("BFShow('mainBG');\nBFAdd('_FG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n"
                       "BFHide('pic');\nBFShow('pic');\n"));
    EXPECT_EQ(bf.find("pic")->visible, 1);
    EXPECT_EQ(bf.e.mainBG->visible, 1);
}

TEST(Backgrounds, BackgroundColourTakesBothScales) {
    // The cases show each component handled on its own. Above 1 it is divided by 255 (255 → 1.0,
    // 128 → 0.502, 2 → 0.0078). From 0 to 1 it is kept (0.5, 1.0). Below 0 it becomes 0.
    struct Case {
        const char* call;
        float want[3];
    } cases[] = {
        {"BGSetColor(255, 128, 0);", {1.0f, 128.0f / 255.0f, 0.0f}},
        {"BGSetColor(1.0, 0.5, 0.0);", {1.0f, 0.5f, 0.0f}},
        {"BGSetColor(-1, 2, 0.5);", {0.0f, 2.0f / 255.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        BFEngine bf;
        // A renderer that is never drawn with: the colour is all that is read.
        bf.e.renderer = &bf.e.rendererObject;
        ASSERT_TRUE(bf.run(std::string(c.call) + "\n"));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bf.e.renderer->clearColour[i], c.want[i], 1e-6) << i;
        // A new performance definition starts from grey again.
        ASSERT_TRUE(bf.load("sub OnLoad\nendsub\n"));
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(bf.e.renderer->clearColour[i], 0.5f);
        bf.e.renderer = nullptr;
    }
}

// Direction is 1 forward, -1 backward and 0 when stopped or paused, as the cases below expect.
struct PlayCase {
    const char* description;
    const char* lines; // after BFAdd of the image list as 'clip' and a frame
    int frame;         // where the clip rests after one more frame
    int direction;
};

// BFSetRange takes the window, the first and last frame, the frame to rest on, a loop word matched
// without case, and one more number. Passing the end of a looping range goes to its first frame
// rather than wrapping by remainder: from 2 in 0..2, a seek of +2 lands on 0, not on (2 + 2) mod 3
// = 1.
const PlayCase kPlayCases[] = {
    {"seeking one back from the first frame of a looping range goes to its last",
     "BFSetRange('clip', 0, 2, 0, 'loop', 1);\nBFSeekRel('clip', -1);\n", 2, 0},
    {"without looping it stays on the first", "BFSetRange('clip', 0, 2, 0, '', 1);\nBFSeekRel('clip', -1);\n",
     0, 0},
    {"seeking past the end of a looping range starts again at the first",
     "BFSetRange('clip', 0, 2, 2, 'LOOP', 1);\nBFSeekRel('clip', 2);\n", 0, 0},
    {"a range beyond the clip is cut to its frames", "BFSetRange('clip', 50, 99, 70, '', 1);\n", 0, 0},
    {"seek is held inside the range", "BFSetRange('clip', 1, 2, 1, '', 1);\nBFSeek('clip', 9);\n", 2, 0},
    {"stop rests on the first frame of the range",
     "BFSetRange('clip', 1, 2, 2, '', 1);\nBFPlay('clip', 1);\nBFStop('clip');\n", 1, 0},
    {"play forwards, backwards and pause set the direction", "BFPlay('clip', 5);\n", 0, 1},
    {"a negative direction plays backwards", "BFSetRange('clip', 0, 2, 2, 'loop', 1);\nBFPlay('clip', -3);\n",
     2, -1},
    {"pause holds the frame", "BFSetRange('clip', 0, 2, 1, '', 1);\nBFPlay('clip', 1);\nBFPause('clip');\n",
     1, 0},
    {"an unknown name changes nothing", "BFSeek('other', 2);\nBFPlay('nothing', 1);\n", 0, 0},
};

class BFPlayback : public testing::TestWithParam<PlayCase> {};

TEST_P(BFPlayback, ImageListFollowsThePlaybackBuiltins) {
    const PlayCase& c = GetParam();
    BFEngine bf;
    ASSERT_TRUE(bf.run(std::string("BFAdd('_BG_', 'clip', 'rgb.pli', 0, 0, 1, 1, '');\n") + c.lines))
        << scripttest::logText(bf.e.scriptManager);
    // The whole image list is one texture slot, and currentFrame and direction are read from that
    // slot.
    TextureSlot* s = bf.e.textureLibrary.slotOf(bf.find("clip")->background.texture);
    ASSERT_NE(s, nullptr);
    // No time passes, so a playing clip shows the frame it starts from.
    bf.frame(0.0);
    EXPECT_EQ(s->currentFrame, c.frame);
    EXPECT_EQ(s->direction, c.direction);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, BFPlayback, testing::ValuesIn(kPlayCases),
                         [](const testing::TestParamInfo<PlayCase>& info) {
                             return caseName(info.param.description, info.index);
                         });

TEST(Backgrounds, AClipPlaysOnTheEngineClockOutsideAPerformanceToo) {
    BFEngine bf;
    ASSERT_TRUE(bf.run("BFAdd('_BG_', 'clip', 'rgb.pli', 0, 0, 1, 1, '');\n"
                       "BFSetRange('clip', 0, 2, 0, 'loop', 1);\nBFPlay('clip', 1);\n"));
    TextureSlot* s = bf.e.textureLibrary.slotOf(bf.find("clip")->background.texture);
    ASSERT_NE(s, nullptr);
    // performing is 0, so no performance is running, yet the clip still advances with the engine
    // clock.
    ASSERT_EQ(bf.e.performing, 0);
    ASSERT_GT(s->framesPerSecond, 0.0f);
    std::vector<int> frames;
    // A quarter frame more each time keeps every step clear of a frame's edge;
    // passing the end starts the count again from the first frame.
    for (int i = 0; i < 4; ++i) {
        // Each step is 1.25 frame periods. After 1.25 and 2.5 periods the clip shows frames 1 and
        // 2. At 3.75 it passes the end and shows 0, and the next 1.25 bring it to 1, not to 5 mod
        // 3 = 2.
        bf.frame(1.25 / s->framesPerSecond);
        frames.push_back(s->currentFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
}

TEST(Backgrounds, ANewSceneOrPerformanceLeavesNoPictureOfThePreviousOne) {
    BFEngine bf;
    ASSERT_TRUE(bf.run("BFAdd('_BG_', 'old', 'red.tga', 0, 0, 1, 1, '');\n"
                       "BFAdd('_FG_', 'top', 'rgb.pli', 0, 0, 1, 1, '');\n"));
    ASSERT_EQ(bf.backgrounds(), Names{"old"});
    // Loading a script without the menu's clearing still starts empty.
    const std::string next = bf.dir.file("next.pde");
    ASSERT_TRUE(writeText(next, "sub OnLoad\nBFAdd('_BG_', 'new', 'green.tga', 0, 0, 1, 1, '');\nendsub\n"));
    // loadScript without clearAll still removes 'old' from the background and 'top' from the
    // foreground.
    ASSERT_EQ(bf.e.loadScript(next.c_str()), 0);
    EXPECT_EQ(bf.backgrounds(), Names{"new"});
    EXPECT_EQ(bf.foregrounds(), Names{});
    // A scene load (here one that fails) clears them as well.
    bf.e.loadTvf(bf.dir.file("missing.tvf").c_str());
    EXPECT_EQ(bf.backgrounds(), Names{});
    // Every picture was given back to the library.
    for (int i = 1; i < bf.e.textureLibrary.usedSlots(); ++i) {
        TextureSlot* s = bf.e.textureLibrary.slotOf(i);
        if (s && s->name) {
            // No slot may still name a file from the fixture's folder; this covers the TGA
            // pictures and the image list.
            EXPECT_EQ(std::string(s->name).find(bf.dir.path), std::string::npos) << s->name;
        }
    }
}

TEST(Backgrounds, PictureNamesAreRelativeToThePerformanceDefinition) {
    BFEngine bf;
    TempDir elsewhere;
    // only_here.tga exists in a second temporary folder and never beside the script, so 'other'
    // ends up with its fill off.
    writeSolidTga(elsewhere.file("only_here.tga"), 2, 2, 1, 2, 3);
    ASSERT_TRUE(bf.run("BFAdd('_BG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n"
                       "BFAdd('_BG_', 'other', 'only_here.tga', 0, 0, 1, 1, '');\n"));
    EXPECT_EQ(bf.find("pic")->background.textureOn, 1);
    EXPECT_EQ(bf.pictureOf("pic"), "red.tga");
    // A picture beside the program's working folder but not beside the script is not found.
    EXPECT_EQ(bf.find("other")->background.textureOn, 0);
}

TEST(Backgrounds, LongNamesAreCutAndStillFound) {
    BFEngine bf;
    const std::string longName(200, 'n');
    ASSERT_TRUE(bf.run("BFAdd('_BG_', '" + longName + "', 'red.tga', 0, 0, 1, 1, '');\nBFHide('" + longName +
                       "');\n"));
    ASSERT_EQ(bf.e.mainBG->childCount(), 1);
    UiWindow* w = bf.e.mainBG->child(0);
    // Names are cut to kNameSize - 1 characters, leaving room for the terminator. BFHide with the
    // full 200-character name still found and hid the window.
    EXPECT_EQ(std::string(w->name), std::string(UiWindow::kNameSize - 1, 'n'));
    EXPECT_EQ(w->visible, 0);
    // A second BFAdd with the long name finds the same window.
    ASSERT_TRUE(bf.run("BFAdd('_BG_', '" + longName +
                       "', 'red.tga', 0, 0, 1, 1, '');\n"
                       "BFAdd('_BG_', '" +
                       longName + "', 'green.tga', 0, 0, 1, 1, '');\n"));
    // The reload starts empty, and the two long-named adds share one window.
    EXPECT_EQ(bf.e.mainBG->childCount(), 1);
}

TEST(Backgrounds, ARootHoldsSixtyFourPicturesAndRefusesMore) {
    BFEngine bf;
    std::string lines;
    // Two adds go past kMaxChildren; 'p63' as the last child puts the limit at 64, and 'p64' made
    // no window.
    for (int i = 0; i < UiWindow::kMaxChildren + 2; ++i)
        lines += "BFAdd('_BG_', 'p" + std::to_string(i) + "', 'red.tga', 0, 0, 1, 1, '');\n";
    ASSERT_TRUE(bf.run(lines));
    ASSERT_EQ(bf.e.mainBG->childCount(), UiWindow::kMaxChildren);
    EXPECT_STREQ(bf.e.mainBG->child(UiWindow::kMaxChildren - 1)->name, "p63");
    EXPECT_EQ(bf.find("p64"), nullptr);
    // The refused windows hold no picture: only the 64 shown share red.tga.
    TextureSlot* s = bf.e.textureLibrary.slotOf(bf.find("p0")->background.texture);
    ASSERT_NE(s, nullptr);
    // Each accepted window holds one reference to the shared red.tga slot, so the count is exactly
    // 64; a refused add took none.
    EXPECT_EQ(s->refCount, UiWindow::kMaxChildren);
}

TEST(Backgrounds, ProvidersAnswerTheirSignatures) {
    BFEngine bf;
    struct Case {
        const char* name;
        const char* signature;
    } cases[] = {{"BFAdd", "SSSFFFFS"}, {"bfclose", "S"},         {"BFShow", "S"},    {"BFHide", "S"},
                 {"BGSetColor", "FFF"}, {"BFSetRange", "SIIISF"}, {"BFPlay", "SI"},   {"BFPause", "S"},
                 {"BFStop", "S"},       {"BFSeek", "SI"},         {"BFSeekRel", "SI"}};
    for (const Case& c : cases) {
        char signature[FunctionProvider::kSignatureSize];
        ASSERT_EQ(bf.e.scriptManager.querySignature(c.name, signature), 0) << c.name;
        EXPECT_STREQ(signature, c.signature) << c.name;
    }
    // Every call leaves INT 0 for the script, whether or not it did anything.
    ASSERT_TRUE(bf.run("a = 5;\na = BFAdd('_BG_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n"
                       "b = 5;\nb = BFAdd('_XX_', 'pic', 'red.tga', 0, 0, 1, 1, '');\n"
                       "c = 5;\nc = BFSeek('nobody', 3);\nd = 5;\nd = BGSetColor(1, 1, 1);\n"));
    for (const char* name : {"a", "b", "c", "d"}) {
        ScriptVariable* v = bf.e.scriptManager.findVariable(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->value.kind, SV_INT) << name;
        EXPECT_EQ(v->value.intValue, 0) << name;
    }
}

} // namespace
