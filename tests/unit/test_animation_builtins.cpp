/*
 * Drives the animation and texture-translation script built-ins end to end. A fixture loads a
 * small rig, a morphing face, a camera and a light, runs OnLoad bodies through both providers,
 * then steps controller passes to chosen times and reads back positions, weights and visibility.
 * Plain tests pin the random helpers on fixed draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/AnimationProvider.h"
#include "scene/AnimationControllers.h"
#include "scene/CharacterManager.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/MaterialObj.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "support/ScriptTestSupport.h"
#include "support/TvfTestSupport.h"

using scripttest::compileText;
using scripttest::logText;

namespace {

class AnimationBuiltins : public ::testing::Test {
  protected:
    // Arm and hand each move 30 units along one axis over one second, and the face's morph weight
    // goes from 0 to 100 over the same second; at 30 fps, frame 15 is therefore halfway.
    void SetUp() override {
        TvfWriter w;
        w.object(kTypeGroup, "rig");
        w.object(kTypeGroup, "arm", "rig");
        w.object(kTypeGroup, "hand", "arm");
        w.object(kTypeGeom, "face");
        w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        w.meshMaterial("skinTone");
        w.morph("smile", 3, {{1, {1, 2, 0}, 0}});
        TvfMaterialDesc m;
        m.name = "skinTone";
        w.material(m);
        w.object(kTypeCamera, "cam1");
        w.camera(45.0f, 0, 0);
        w.object(kTypeLight, "lamp");
        w.light(Vec3(1, 1, 1), 0);
        w.vec3Keys("arm", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}});
        w.vec3Keys("hand", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {0, 30, 0}}});
        w.morphKeys("face", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
        ASSERT_NE(t.load(w), nullptr);
        t.scene->fps = 30.0f;
        controllers.sceneSet = t.scene.get();
        animation.controllers = &controllers;
        animation.sceneSet = t.scene.get();
        textures.library = t.library.get();
        manager.addProvider(&animation);
        manager.addProvider(&textures);
        face = static_cast<GeomObj*>(t.find("face"));
    }
    // Each body is wrapped in an OnLoad sub, and a compile error stops the test with the manager's
    // log as its message.
    void run(const std::string& body) {
        Script* s = compileText(manager, "sub OnLoad\n" + body + "endsub\n");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(manager.errorCount(), 0) << logText(manager);
        manager.runSub(s, "OnLoad", nullptr);
    }
    // Sets the character manager's clock to the absolute time given and runs one controller pass
    // over the whole scene.
    void pass(double now) {
        cm.now = now;
        cm.controllerPass(&t.scene->root);
    }
    const ScriptValue& var(const char* name) {
        // A missing variable fails the check and reads as a default value kept in a static, so the
        // returned reference stays valid.
        static ScriptValue missing;
        ScriptVariable* v = manager.findVariable(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->value : missing;
    }

    // Declared first, so its responder is installed before the other members are built and removed
    // after they are gone.
    scripttest::ModalCapture modal;
    LoadedTvf t;
    AnimationControllers controllers;
    AnimationProvider animation;
    TextureTranslateProvider textures;
    ScriptManager manager;
    CharacterManager cm;
    GeomObj* face = nullptr;
};

TEST_F(AnimationBuiltins, SignaturesOfEveryName) {
    const struct {
        const char* name;
        const char* signature;
    } cases[] = {{"poseToFrame", "SIISF"},
                 {"PLAYFRAMES", "SIIIISF"},
                 {"poseToRange", "SIIISFFFSF"},
                 {"morphToRange", "SSFFSFFFSF"},
                 {"MorphToShape", "SSFSF"},
                 {"MorphPlayFrames", "SSIIISF"},
                 {"setuselight", "SI"},
                 {"showobject", "SII"},
                 {"setCamera", "S"},
                 {"rand", "II"},
                 {"randF", "FF"}};
    for (const auto& c : cases) {
        // Signature mode overwrites the name in the buffer with its signature letters; the texture
        // provider must decline every animation name.
        char text[FunctionProvider::kSignatureSize];
        std::snprintf(text, sizeof text, "%s", c.name);
        EXPECT_EQ(animation.tryCommand(nullptr, text, 1, nullptr), 1) << c.name;
        EXPECT_STREQ(text, c.signature) << c.name;
        std::snprintf(text, sizeof text, "%s", c.name);
        EXPECT_EQ(textures.tryCommand(nullptr, text, 1, nullptr), 0) << c.name;
    }
    char text[FunctionProvider::kSignatureSize] = "setMatTexTranslateDelta";
    EXPECT_EQ(textures.tryCommand(nullptr, text, 1, nullptr), 1);
    EXPECT_STREQ(text, "SSFFF");
    char other[FunctionProvider::kSignatureSize] = "loadtvf";
    EXPECT_EQ(animation.tryCommand(nullptr, other, 1, nullptr), 0);
    char empty[FunctionProvider::kSignatureSize] = "";
    EXPECT_EQ(animation.tryCommand(nullptr, empty, 1, nullptr), 0);
}

TEST_F(AnimationBuiltins, PoseAndPlayCommandsProgramControllers) {
    // poseToFrame leaves int 0 in a; frame 15 of the arm's one-second key puts it at x 15.
    run("a = poseToFrame('arm', 1, 15, 'px', -1);\n"
        "playFrames('hand', 1, 0, 30, 0, 'py', -1);\n");
    EXPECT_EQ(var("a").kind, SV_INT);
    EXPECT_EQ(var("a").intValue, 0);
    SceneObject* arm = t.find("arm");
    SceneObject* hand = t.find("hand");
    // The first pass starts the commands' clock at 10 s, and the later times are measured from it.
    pass(10.0);
    pass(10.05); // halfway through the default 0.1 s blend
    EXPECT_NEAR(arm->position.x, 7.5f, 1e-3f);
    pass(10.5);
    EXPECT_NEAR(arm->position.x, 15.0f, 1e-3f);
    // The hand's frames 0 to 30 play at 30 fps from 10 s, so by 10.5 s it has reached frame 15, y
    // 15, while its x key stays 0.
    EXPECT_NEAR(hand->position.y, 15.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hand->position.x, 0.0f);
}

TEST_F(AnimationBuiltins, PoseToRangeAndUnknownObjects) {
    // The arm is checked without any pass, so poseToRange applies its pose at once; the three bad
    // calls must neither start the face's morph nor raise a message box.
    run("poseToRange('arm', 1, 0, 30, 'px', 0, 10, 5, '', 0);\n"
        "poseToFrame('nobody', 0, 1, '', 0);\n"
        "MorphToShape('arm', 'smile', 50, '', 0);\n"
        "MorphToShape('face', 'nosuch', 50, '', 0);\n");
    EXPECT_NEAR(t.find("arm")->position.x, 15.0f, 1e-4f);
    EXPECT_FALSE(face->morphChannel(0)->controller.active());
    EXPECT_TRUE(modal.texts.empty());
}

TEST_F(AnimationBuiltins, MorphCommandsMoveTheMesh) {
    // Morph names match regardless of case, and full weight moves vertex 1 to its target y of 2.
    run("MorphToShape('face', 'SMILE', 100, '', 0);\n");
    pass(1.0);
    EXPECT_NEAR(face->morphChannel(0)->weight, 100.0f, 1e-4f);
    EXPECT_NEAR(face->display.vertices[1].y, 2.0f, 1e-4f);
    run("morphToRange('face', 'smile', 0, 100, 'x', 0, 10, 2.5, '', 0);\n");
    pass(2.0);
    EXPECT_NEAR(face->morphChannel(0)->weight, 25.0f, 1e-4f);
    // Playing frames 0 to 30 starts the weight back at 0 and has reached the one-second key's 100
    // by 20 s.
    run("MorphPlayFrames('face', 'smile', 0, 30, 0, '', -1);\n");
    pass(3.0);
    EXPECT_NEAR(face->morphChannel(0)->weight, 0.0f, 1e-4f);
    pass(20.0);
    EXPECT_NEAR(face->morphChannel(0)->weight, 100.0f, 1e-4f);
}

TEST_F(AnimationBuiltins, VisibilityLightsAndCameras) {
    // The second argument is the depth and the third whether to show: depth 0 reaches the whole
    // subtree, so hand is hidden too, while depth 1 shows rig alone and leaves arm hidden.
    run("showobject('rig', 0, 0);\n");
    EXPECT_EQ(t.find("rig")->visible, 0);
    EXPECT_EQ(t.find("hand")->visible, 0);
    run("showobject('rig', 1, 1);\n");
    EXPECT_EQ(t.find("rig")->visible, 1);
    EXPECT_EQ(t.find("arm")->visible, 0);
    // Searched below the owner object of the thread when it has one.
    Script* s = compileText(manager, "sub Show\nshowobject('hand', 0, 1);\nendsub\n");
    ASSERT_NE(s, nullptr);
    // With face as owner, hand is not below it and stays hidden; with rig as owner it is found and
    // shown.
    manager.runSub(s, "Show", t.find("face"));
    EXPECT_EQ(t.find("hand")->visible, 0);
    manager.runSub(s, "Show", t.find("rig"));
    EXPECT_EQ(t.find("hand")->visible, 1);

    auto* lamp = static_cast<LightObj*>(t.find("lamp"));
    run("setuselight('lamp', 1);\nsetuselight('arm', 1);\n");
    EXPECT_EQ(lamp->on, 1);

    CameraObj* before = t.scene->currentCamera;
    // Naming an object that is not a camera leaves the current camera unchanged.
    run("setCamera('arm');\n");
    EXPECT_EQ(t.scene->currentCamera, before);
    run("setCamera('cam1');\n");
    EXPECT_EQ(t.scene->currentCamera, static_cast<CameraObj*>(t.find("cam1")));
}

TEST_F(AnimationBuiltins, TextureTranslationDelta) {
    // The material is found by name from the library; the unknown material in the second call
    // leaves the script running, and the command returns int 0.
    run("r = setMatTexTranslateDelta('ignored', 'skinTone', 0.1, 0.2, 3);\n"
        "setMatTexTranslateDelta('', 'nosuch', 1, 1, 1);\n");
    MaterialObj* m = t.library->findMaterial(nullptr, "skinTone");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->translateDelta.x, 0.1f);
    EXPECT_FLOAT_EQ(m->translateDelta.y, 0.2f);
    EXPECT_FLOAT_EQ(m->translateDelta.z, 3.0f);
    EXPECT_EQ(var("r").intValue, 0);
}

TEST_F(AnimationBuiltins, ControllerDepthReachesTheChildrenWhileShowobjectDepthIsTheObject) {
    // Controller depth 1 reaches rig and its children but not the grandchild hand, while
    // showobject depth 1 hides rig alone; depth 2 in playFrames then reaches hand.
    run("poseToFrame('rig', 1, 30, 'px', 0);\n"
        "showobject('rig', 1, 0);\n");
    EXPECT_TRUE(t.find("rig")->controller.active());
    EXPECT_TRUE(t.find("arm")->controller.active());
    EXPECT_FALSE(t.find("hand")->controller.active());
    EXPECT_EQ(t.find("rig")->visible, 0);
    EXPECT_EQ(t.find("arm")->visible, 1);
    run("playFrames('rig', 2, 0, 30, 0, 'px', -1);\n");
    EXPECT_TRUE(t.find("hand")->controller.active());
}

struct RandDrawCase {
    int low, high;
    int draw; // 0 .. 32767
    int expected;
};

TEST(RandomBuiltins, RandCutsOnlyTheOffsetTowardZero) {
    const int kMin = -2147483647 - 1, kMax = 2147483647;
    const RandDrawCase cases[] = {
        {1, 6, 0, 1},
        {1, 6, 32766, 5},
        {1, 6, 32767, 6},
        {5, 1, 0, 5},
        {5, 1, 16384, 3}, // 5 - 2.00006: the offset is cut, not the sum
        {5, 1, 32766, 2},
        {5, 1, 32767, 1},
        {-5, 5, 1, -5}, // low is as likely as any other value
        {-5, 5, 16383, -1},
        {-5, 5, 32767, 5},
        {7, 7, 12345, 7},
        {16777217, 16777217, 20000, 16777217}, // low is added without float rounding
        {kMax, kMin, 0, kMax},
        {kMin, kMax, 0, kMin},
        // The single-precision span of these rounds up to 2^32 or 2^31, so the
        // top draw lands one past the int range and converts as any float does.
        {kMin, kMax, 32767, kMin},
        {0, kMax, 32767, kMin},
    };
    for (const auto& c : cases) {
        // Dividing by 32767 makes only the top draw equal 1, so rand(1, 6) gives 6 only at draw
        // 32767 and gives 5 at draw 32766 (1 + trunc(4.99985)).
        const float u = static_cast<float>(c.draw) / 32767.0f;
        EXPECT_EQ(randomIntBetween(c.low, c.high, u), c.expected)
            << "rand(" << c.low << ", " << c.high << ") draw " << c.draw;
    }
}

// Here the whole sum low + (high - low) * u is truncated, so randF(10, 0) at draw 16384 is
// trunc(4.99985) = 4, and (-1, 1) at draw 1 is trunc(-0.99994) = 0.
TEST(RandomBuiltins, RandFCutsTheWholeSum) {
    const struct {
        float low, high;
        int draw;
        float expected;
    } cases[] = {
        {0, 10, 0, 0},      {0, 10, 32766, 9}, {0, 10, 32767, 10},
        {0, 1, 16384, 0},   {-1, 1, 1, 0},     {10, 0, 16384, 4}, // rand(10, 0) would give 5 here
        {2.5f, 2.5f, 9, 2},
    };
    for (const auto& c : cases) {
        const float u = static_cast<float>(c.draw) / 32767.0f;
        EXPECT_FLOAT_EQ(randomFloatBetween(c.low, c.high, u), c.expected)
            << "randF(" << c.low << ", " << c.high << ") draw " << c.draw;
    }
}

struct RandCase {
    const char* call;
    int kind;
    float lo, hi;           // every result lies in lo..hi
    float usualLo, usualHi; // the rest come only from the extreme draws 0 or 32767
};

TEST_F(AnimationBuiltins, RandomRanges) {
    const RandCase cases[] = {
        {"rand(1, 6)", SV_INT, 1, 6, 1, 5},
        // 5 + trunc(-4u): 5 down to 2; 1 needs the top draw.
        {"rand(5, 1)", SV_INT, 1, 5, 2, 5},
        {"rand(-5, 5)", SV_INT, -5, 5, -5, 4},
        {"randF(0.0, 10.0)", SV_FLOAT, 0, 10, 0, 9},
    };
    std::srand(4711);
    for (const auto& c : cases) {
        Script* s = compileText(manager, std::string("sub Draw\nr = ") + c.call + ";\nendsub\n");
        ASSERT_NE(s, nullptr) << c.call;
        std::map<float, int> seen;
        const int draws = 3000;
        for (int i = 0; i < draws; ++i) {
            manager.runSub(s, "Draw", nullptr);
            const ScriptValue& r = var("r");
            ASSERT_EQ(r.kind, c.kind) << c.call;
            const float v = c.kind == SV_INT ? static_cast<float>(r.intValue) : r.floatValue;
            ASSERT_GE(v, c.lo) << c.call;
            ASSERT_LE(v, c.hi) << c.call;
            ASSERT_EQ(v, std::trunc(v)) << c.call; // whole numbers only
            ++seen[v];
        }
        // Every usual value turns up, about equally often; the others come from
        // one draw in 32768 and so hardly ever.
        const float usualCount = c.usualHi - c.usualLo + 1.0f;
        for (float v = c.usualLo; v <= c.usualHi; v += 1.0f) {
            EXPECT_GT(seen[v], 0.6f * draws / usualCount) << c.call << " gave " << v << " too rarely";
            EXPECT_LT(seen[v], 1.4f * draws / usualCount) << c.call << " gave " << v << " too often";
        }
        // Values outside the usual range may turn up at most 30 times, one per cent of the draws.
        for (const auto& [v, n] : seen) {
            if (v < c.usualLo || v > c.usualHi) {
                EXPECT_LE(n, draws / 100) << c.call << " gave " << v;
            }
        }
    }
}

} // namespace
