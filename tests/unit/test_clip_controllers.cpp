#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "scene/AnimationControllers.h"
#include "scene/CharacterManager.h"
#include "scene/GeomObj.h"
#include "support/TvfTestSupport.h"

namespace {

// "rig" > "arm" > "hand", and a mesh "face" with channel "smile" (weight keys
// 0 -> 100 over the first second). The arm's x position equals the frame
// number at 30 fps; its rotation keys go from 350 to 10 degrees about x.
struct ClipScene {
    LoadedTvf t;
    AnimationControllers ac;
    SceneObject* rig = nullptr;
    SceneObject* arm = nullptr;
    SceneObject* hand = nullptr;
    GeomObj* face = nullptr;
    ClipScene() {
        TvfWriter w;
        w.object(kTypeGroup, "rig");
        w.object(kTypeGroup, "arm", "rig");
        w.object(kTypeGroup, "hand", "arm");
        w.object(kTypeGeom, "face");
        w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        w.morph("smile", 3, {{0, {0, 0, 1}, 0}});
        w.vec3Keys("arm", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 60, 90}}});
        w.vec3Keys("arm", kChannelRotation, {{0.0f, {350, 20, 30}}, {1.0f, {10, 40, 50}}});
        w.vec3Keys("hand", kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {3, 0, 0}}});
        w.morphKeys("face", 0, {{0.0f, 0.0f}, {1.0f, 100.0f}});
        if (!t.load(w)) return;
        t.scene->fps = 30.0f;
        ac.sceneSet = t.scene.get();
        rig = t.find("rig");
        arm = t.find("arm");
        hand = t.find("hand");
        SceneObject* f = t.find("face");
        face = f && f->typeCode() == kTypeGeom ? static_cast<GeomObj*>(f) : nullptr;
    }
    MorphChannel* smile() const { return face ? face->findMorphChannel("smile") : nullptr; }
};

int eval(SceneObject* o, double now) {
    return o->controller.evaluate(now, o);
}

TEST(ClipControllers, PoseToFrameWithNegativeBlendUsesTheDefault) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    s.arm->position = Vec3(0, 0, 0);
    ASSERT_EQ(s.ac.poseToFrame("arm", 1, 15, "pos", -1.0f), 0);
    EXPECT_TRUE(s.arm->controller.active());
    // The clock starts at the first evaluation, not at the call.
    eval(s.arm, 7.0);
    EXPECT_FLOAT_EQ(s.arm->position.x, 0.0f);
    eval(s.arm, 7.05);
    EXPECT_NEAR(s.arm->position.x, 7.5f, 1e-3f);
    EXPECT_NEAR(s.arm->position.z, 22.5f, 1e-3f);
    eval(s.arm, 7.1);
    EXPECT_NEAR(s.arm->position.x, 15.0f, 1e-3f);
    // One evaluation past the end holds the final value, the next one ends the timeline.
    EXPECT_EQ(eval(s.arm, 7.2), 0);
    EXPECT_NEAR(s.arm->position.x, 15.0f, 1e-3f);
    EXPECT_TRUE(s.arm->controller.active());
    EXPECT_EQ(eval(s.arm, 7.3), 0);
    EXPECT_FALSE(s.arm->controller.active());
    EXPECT_EQ(eval(s.arm, 7.4), -1);
}

TEST(ClipControllers, PoseToFrameWithZeroBlendJumpsAtOnce) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    ASSERT_EQ(s.ac.poseToFrame("arm", 1, 30, "px", 0.0f), 0);
    eval(s.arm, 2.0);
    EXPECT_NEAR(s.arm->position.x, 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.arm->position.y, 0.0f); // not in the mask
}

TEST(ClipControllers, RotationBlendTakesTheShortWayThroughZero) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    s.arm->rotation = Vec3(350, 0, 0);
    ASSERT_EQ(s.ac.poseToFrame("arm", 1, 30, "rx", 1.0f), 0);
    const double times[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    const float expected[] = {350, 355, 360, 365, 370};
    for (int i = 0; i < 5; ++i) {
        eval(s.arm, times[i]);
        EXPECT_NEAR(s.arm->rotation.x, expected[i], 1e-3f) << times[i];
        // Never anywhere near 180: the long way round would pass it.
        EXPECT_GT(std::fabs(std::fmod(s.arm->rotation.x, 360.0f) - 180.0f), 160.0f);
    }
}

struct MaskCase {
    const char* name;
    const char* options;
    bool px, py, pz, rx, ry, rz;
};

// Shown by name in test listings and failures.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(OptionMasks, MoveOnlyTheNamedComponents) {
    const MaskCase& c = GetParam();
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    const Vec3 p0(-1, -1, -1), r0(-5, -5, -5);
    s.arm->position = p0;
    s.arm->rotation = r0;
    ASSERT_EQ(s.ac.poseToFrame("arm", 1, 30, c.options, 0.0f), 0);
    eval(s.arm, 1.0);
    EXPECT_EQ(s.arm->position.x != p0.x, c.px) << c.name;
    EXPECT_EQ(s.arm->position.y != p0.y, c.py) << c.name;
    EXPECT_EQ(s.arm->position.z != p0.z, c.pz) << c.name;
    EXPECT_EQ(s.arm->rotation.x != r0.x, c.rx) << c.name;
    EXPECT_EQ(s.arm->rotation.y != r0.y, c.ry) << c.name;
    EXPECT_EQ(s.arm->rotation.z != r0.z, c.rz) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Words, OptionMasks,
    ::testing::Values(MaskCase{"rx_ry", "rx ry", false, false, false, true, true, false},
                      MaskCase{"sx_moves_nothing", "sx", false, false, false, false, false, false},
                      MaskCase{"no_words_all", "", true, true, true, true, true, true},
                      MaskCase{"upper_case_pos", "POS", true, true, true, false, false, false},
                      MaskCase{"rot_with_loop", "loop rot", false, false, false, true, true, true},
                      MaskCase{"words_inside_others_do_not_count", "pxy rza", true, true, true, true, true,
                               true},
                      MaskCase{"pz_ra", "pz  ra", false, false, true, true, true, true}),
    [](const ::testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

TEST(ClipControllers, LoopingPlayFramesStartsAtFrameCThenLoopsFromFrameA) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    ASSERT_EQ(s.ac.playFrames(nullptr, "arm", 1, 10, 20, 0, "px loop", -1.0f), 0);
    ASSERT_EQ(s.arm->controller.segmentCount, 2);
    // First pass: frames 0 .. 20 over 21 frame periods.
    eval(s.arm, 0.0);
    EXPECT_NEAR(s.arm->position.x, 0.0f, 1e-3f);
    eval(s.arm, 0.35);
    EXPECT_NEAR(s.arm->position.x, 10.5f, 1e-3f);
    eval(s.arm, 0.69);
    // A looping pass runs on through its last frame period towards the next pass.
    EXPECT_NEAR(s.arm->position.x, 20.7f, 1e-3f);
    // Wrap 0.05 s past the end: the blend segment is gone, the new pass runs 10 .. 20.
    eval(s.arm, 0.75);
    EXPECT_EQ(s.arm->controller.segmentCount, 1);
    EXPECT_EQ(s.arm->controller.loopCount, 1);
    EXPECT_NEAR(s.arm->position.x, 11.5f, 1e-2f);
    // Later passes stay within 10 .. 20 and the period that leads back to 10.
    for (double now = 0.8; now < 3.0; now += 0.013) {
        eval(s.arm, now);
        EXPECT_GE(s.arm->position.x, 10.0f - 1e-3f) << now;
        EXPECT_LE(s.arm->position.x, 21.0f + 1e-3f) << now;
    }
    EXPECT_TRUE(s.arm->controller.active());
}

// Plays frames 0..29 of the arm's x (or of the smile weight, scaled to frame
// units) and samples the result at 60 Hz for 2.5 s.
struct RangeRunCase {
    const char* name;
    bool weight;
    bool loop;
};

std::vector<float> sampleRange(ClipScene& s, const RangeRunCase& c) {
    const char* options = c.loop ? "px loop" : "px";
    std::vector<float> out;
    if (c.weight) {
        if (s.ac.morphPlayFrames("face", "smile", 0, 29, 0, options, -1.0f) != 0) return out;
    } else if (s.ac.playFrames(nullptr, "arm", 0, 0, 29, 0, options, -1.0f) != 0) {
        return out;
    }
    for (int k = 0; k <= 150; ++k) {
        const double now = 4.0 + k / 60.0;
        if (c.weight) {
            if (s.smile()->controller.evaluate(now, s.face) != 0) break;
            out.push_back(s.smile()->weight * 30.0f / 100.0f);
        } else {
            if (eval(s.arm, now) != 0 || !s.arm->controller.active()) break;
            out.push_back(s.arm->position.x);
        }
    }
    return out;
}

TEST(ClipControllers, OnlyARangeThatPlaysOnceRestsOnItsLastFrame) {
    const RangeRunCase cases[] = {{"frames, looping", false, true},
                                  {"frames, once", false, false},
                                  {"weight frames, looping", true, true},
                                  {"weight frames, once", true, false}};
    for (const auto& c : cases) {
        ClipScene s;
        ASSERT_NE(s.face, nullptr);
        const std::vector<float> x = sampleRange(s, c);
        ASSERT_GT(x.size(), 40u) << c.name;
        if (c.loop) {
            // Always moving: no sample repeats the one before, not even at the
            // loop points, and every pass runs on towards frame 30 before it wraps.
            int wraps = 0;
            for (size_t i = 1; i < x.size(); ++i) {
                EXPECT_NE(x[i], x[i - 1]) << c.name << ": frozen at sample " << i;
                if (x[i] < x[i - 1]) {
                    ++wraps;
                    EXPECT_GT(x[i - 1], 29.0f) << c.name << ": pass " << wraps << " ended early";
                }
            }
            EXPECT_GE(wraps, 2) << c.name;
        } else {
            // Never beyond frame 29, and held there once the range has played.
            for (size_t i = 0; i < x.size(); ++i)
                EXPECT_LE(x[i], 29.0f + 1e-3f) << c.name << " sample " << i;
            EXPECT_NEAR(x.back(), 29.0f, 1e-3f) << c.name;
        }
    }
}

struct SpeedCase {
    const char* name;
    bool weight;
    const char* options;
    float speed;
    float expectedFrame; // where the range is at every sample
};

TEST(ClipControllers, SpeedZeroNeverEndsAndHoldsTheStartFrame) {
    const SpeedCase cases[] = {
        {"frames", false, "px", 0.0f, 5.0f},
        {"frames, looping", false, "px loop", 0.0f, 5.0f},
        {"frames, minus zero", false, "px", -0.0f, 5.0f},
        {"weight frames", true, "", 0.0f, 5.0f},
        {"weight frames, looping", true, "loop", 0.0f, 5.0f},
    };
    for (const auto& c : cases) {
        ClipScene s;
        ASSERT_NE(s.face, nullptr);
        if (c.weight)
            ASSERT_EQ(s.ac.morphPlayFrames("face", "smile", 0, 20, 5, c.options, c.speed), 0) << c.name;
        else
            ASSERT_EQ(s.ac.playFrames(nullptr, "arm", 0, 0, 20, 5, c.options, c.speed), 0) << c.name;
        ClipController& ctl = c.weight ? s.smile()->controller : s.arm->controller;
        for (double now : {1.0, 1.5, 3.0, 60.0, 3600.0}) {
            ctl.evaluate(now, c.weight ? s.face : s.arm);
            ASSERT_TRUE(ctl.active()) << c.name << " at " << now;
            EXPECT_EQ(ctl.loopCount, 0) << c.name << " at " << now;
            const float frame = c.weight ? s.smile()->weight * 30.0f / 100.0f : s.arm->position.x;
            EXPECT_NEAR(frame, c.expectedFrame, 1e-3f) << c.name << " at " << now;
        }
    }
}

TEST(ClipControllers, NanSpeedPlaysAtNormalSpeedAndEmptySegmentsAtSpeedZeroTakeNoTime) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    ASSERT_EQ(s.ac.playFrames(nullptr, "arm", 0, 0, 20, 0, "px", std::nanf("")), 0);
    const ClipController& c = s.arm->controller;
    EXPECT_NEAR(c.totalDuration, 21.0 / 30.0, 1e-6);
    eval(s.arm, 0.0);
    eval(s.arm, 0.35);
    EXPECT_NEAR(s.arm->position.x, 10.5f, 1e-3f);
    // frameB just before the start frame: nothing to stretch, so no length at all.
    ASSERT_EQ(s.ac.playFrames(nullptr, "arm", 0, 0, 4, 5, "px", 0.0f), 0);
    EXPECT_EQ(c.totalDuration, 0.0);
    for (int i = 0; i < c.segmentCount; ++i)
        EXPECT_FALSE(std::isnan(c.segments[i].length)) << i;
}

TEST(ClipControllers, LoopingPassesAfterTheFirstTakeTheLengthOfTheLoopRange) {
    // A looping timeline whose first pass starts elsewhere than its later ones,
    // without a one-shot segment to remove at the first wrap: the later passes
    // still last as long as their own range, at the same pace as the first.
    ClipScene s;
    ASSERT_NE(s.face, nullptr);
    ASSERT_EQ(s.ac.morphPlayFrames("face", "smile", 10, 20, 0, "loop", -1.0f), 0);
    MorphChannel* m = s.smile();
    ClipController& c = m->controller;
    const double first = 21.0 / 30.0 + 0.1, later = 11.0 / 30.0 + 0.1;
    EXPECT_NEAR(c.totalDuration, first, 1e-6);
    c.evaluate(0.0, s.face);
    c.evaluate(first + 0.05, s.face);
    EXPECT_EQ(c.loopCount, 1);
    EXPECT_NEAR(c.totalDuration, later, 1e-6);
    EXPECT_NEAR(c.segments[0].length, later, 1e-6);
    // 0.05 s into a pass of frames 10..20 that spans 11 frames over `later` seconds.
    EXPECT_NEAR(m->weight * 30.0f / 100.0f, 10.0f + 11.0f * 0.05f / static_cast<float>(later), 1e-2f);
    // The second pass is a whole `later` long: just before its end it is near
    // frame 21, just after it has wrapped to 10 again.
    c.evaluate(first + later - 0.01, s.face);
    EXPECT_EQ(c.loopCount, 1);
    EXPECT_GT(m->weight * 30.0f / 100.0f, 20.5f);
    c.evaluate(first + later + 0.01, s.face);
    EXPECT_EQ(c.loopCount, 2);
    EXPECT_NEAR(m->weight * 30.0f / 100.0f, 10.0f + 11.0f * 0.01f / static_cast<float>(later), 1e-2f);
}

TEST(ClipControllers, NonLoopingPlayFramesEndsOnFrameBThenGoesInactive) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    ASSERT_EQ(s.ac.playFrames(nullptr, "arm", 1, 5, 20, 5, "px", 2.0f), 0);
    eval(s.arm, 0.0);
    EXPECT_NEAR(s.arm->position.x, 5.0f, 1e-3f);
    // Speed 2 halves the 16 frame periods: the pass lasts 0.2667 s.
    eval(s.arm, 0.1);
    EXPECT_NEAR(s.arm->position.x, 11.0f, 1e-2f);
    eval(s.arm, 0.5);
    EXPECT_NEAR(s.arm->position.x, 20.0f, 1e-3f);
    EXPECT_TRUE(s.arm->controller.active());
    eval(s.arm, 0.6);
    EXPECT_FALSE(s.arm->controller.active());
    EXPECT_NEAR(s.arm->position.x, 20.0f, 1e-3f);
}

// "l0" > "l1" > "l2" > "l3": meshes with one morph channel "m" each, and
// position keys that put x on the frame number at 30 fps.
struct ChainScene {
    LoadedTvf t;
    AnimationControllers ac;
    GeomObj* level[4] = {};
    ChainScene() {
        TvfWriter w;
        const char* names[4] = {"l0", "l1", "l2", "l3"};
        for (int i = 0; i < 4; ++i) {
            w.object(kTypeGeom, names[i], i > 0 ? names[i - 1] : "");
            w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
            w.morph("m", 1, {{0, {0, 0, 1}, 0}});
        }
        for (const char* n : names)
            w.vec3Keys(n, kChannelPosition, {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}});
        if (!t.load(w)) return;
        t.scene->fps = 30.0f;
        ac.sceneSet = t.scene.get();
        for (int i = 0; i < 4; ++i) {
            SceneObject* o = t.find(names[i]);
            level[i] = o && o->typeCode() == kTypeGeom ? static_cast<GeomObj*>(o) : nullptr;
        }
    }
};

enum class DepthOp { PoseToFrame, PlayFrames, PoseToRange, StopTransforms, StopMorphs };

// Runs one operation from `name` and tells which levels of the chain it reached.
void runDepthOp(ChainScene& s, DepthOp op, const char* name, int depth, bool reached[4]) {
    for (GeomObj* o : s.level) {
        o->position = Vec3(-1, -1, -1);
        o->controller.reset(0, 0.0f);
        // Something for the stop operations to stop.
        if (op == DepthOp::StopTransforms) s.ac.poseToFrame(o->name, 0, 30, "", 1.0f);
        if (op == DepthOp::StopMorphs) s.ac.morphToShape(o->name, "m", 50.0f, "", 1.0f);
    }
    switch (op) {
    case DepthOp::PoseToFrame:
        ASSERT_EQ(s.ac.poseToFrame(name, depth, 30, "", -1.0f), 0);
        break;
    case DepthOp::PlayFrames:
        ASSERT_EQ(s.ac.playFrames(nullptr, name, depth, 0, 30, 0, "", -1.0f), 0);
        break;
    case DepthOp::PoseToRange:
        ASSERT_EQ(s.ac.poseToRange(name, depth, 0, 30, "px", 0, 1, 1, ""), 0);
        break;
    case DepthOp::StopTransforms:
        ASSERT_EQ(s.ac.stopControllers(name, depth, 0), 0);
        break;
    case DepthOp::StopMorphs:
        ASSERT_EQ(s.ac.stopControllers(name, depth, 1), 0);
        break;
    }
    for (int i = 0; i < 4; ++i) {
        GeomObj* o = s.level[i];
        switch (op) {
        case DepthOp::PoseToFrame:
        case DepthOp::PlayFrames:
            reached[i] = o->controller.active();
            break;
        case DepthOp::PoseToRange:
            reached[i] = o->position.x == 30.0f;
            break;
        case DepthOp::StopTransforms:
            reached[i] = !o->controller.active();
            break;
        case DepthOp::StopMorphs:
            reached[i] = !o->morphChannel(0)->controller.active();
            break;
        }
    }
}

TEST(ClipControllers, DepthCountsTheLevelsBelowTheObject) {
    ChainScene s;
    for (GeomObj* o : s.level)
        ASSERT_NE(o, nullptr);
    const struct {
        const char* name;
        int depth;
        bool expected[4];
    } cases[] = {{"l0", 1, {true, true, false, false}}, // the object and its children
                 {"l0", 2, {true, true, true, false}},  // and their children
                 {"l1", 1, {false, true, true, false}},
                 {"l2", 5, {false, false, true, true}}, // deeper than the tree
                 {"l0", 0, {true, true, true, true}},   // 0 or less: everything
                 {"l1", -3, {false, true, true, true}}};
    const struct {
        DepthOp op;
        const char* label;
    } ops[] = {{DepthOp::PoseToFrame, "poseToFrame"},
               {DepthOp::PlayFrames, "playFrames"},
               {DepthOp::PoseToRange, "poseToRange"},
               {DepthOp::StopTransforms, "stopControllers transforms"},
               {DepthOp::StopMorphs, "stopControllers morphs"}};
    for (const auto& op : ops) {
        for (const auto& c : cases) {
            bool reached[4] = {};
            runDepthOp(s, op.op, c.name, c.depth, reached);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(reached[i], c.expected[i])
                    << op.label << " from " << c.name << " depth " << c.depth << ": level " << i;
        }
    }
}

TEST(ClipControllers, ResultCodes) {
    ClipScene s;
    ASSERT_NE(s.face, nullptr);
    AnimationControllers none;
    EXPECT_EQ(none.poseToFrame("arm", 0, 1, "", 0.0f), -1);
    EXPECT_EQ(s.ac.poseToFrame("nobody", 0, 1, "", 0.0f), -2);
    EXPECT_EQ(s.ac.playFrames(nullptr, "nobody", 0, 1, 2, 1, "", 1.0f), -2);
    EXPECT_EQ(s.ac.morphToShape("arm", "smile", 50, "", 0.0f), -2); // not a mesh
    EXPECT_EQ(s.ac.morphToShape("face", "frown", 50, "", 0.0f), -3);
    EXPECT_EQ(s.ac.morphPlayFrames("face", "frown", 0, 10, 0, "", 1.0f), -3);
    EXPECT_EQ(s.ac.morphToShape("face", "SMILE", 50, "", 0.0f), 0);
    // playFrames searches below a start object when given one.
    EXPECT_EQ(s.ac.playFrames(s.hand, "arm", 0, 1, 2, 1, "", 1.0f), -2);
    EXPECT_EQ(s.ac.playFrames(s.rig, "hand", 0, 1, 2, 1, "", 1.0f), 0);
}

TEST(ClipControllers, MorphToShapeBlendsTheWeightAndThePassReblends) {
    ClipScene s;
    ASSERT_NE(s.face, nullptr);
    s.smile()->weight = 20.0f;
    ASSERT_EQ(s.ac.morphToShape("face", "smile", 100.0f, "", -1.0f), 0);
    CharacterManager cm;
    cm.now = 3.0;
    cm.controllerPass(&s.t.scene->root);
    EXPECT_FLOAT_EQ(s.smile()->weight, 20.0f);
    cm.now = 3.05;
    cm.controllerPass(&s.t.scene->root);
    EXPECT_NEAR(s.smile()->weight, 60.0f, 1e-3f);
    EXPECT_NEAR(s.face->display.vertices[0].z, 0.6f, 1e-4f);
    cm.now = 3.2;
    cm.controllerPass(&s.t.scene->root);
    EXPECT_NEAR(s.smile()->weight, 100.0f, 1e-3f);
    ASSERT_EQ(s.ac.stopControllers("_ROOT_", 0, 1), 0);
    EXPECT_FALSE(s.smile()->controller.active());
}

TEST(ClipControllers, MorphToRangeMapsAndClips) {
    ClipScene s;
    ASSERT_NE(s.face, nullptr);
    // Equal low and high: nothing at all.
    EXPECT_EQ(s.ac.morphToRange("face", "smile", 0, 100, "", 5, 5, 7, "", 0.0f), 0);
    EXPECT_FALSE(s.smile()->controller.active());
    // value 15 on 10..20 is halfway: 20 + (60 - 20) * 0.5.
    ASSERT_EQ(s.ac.morphToRange("face", "smile", 20, 60, "", 10, 20, 15, "", 0.0f), 0);
    eval(s.face, 0.0);
    s.smile()->controller.evaluate(0.0, s.face);
    EXPECT_NEAR(s.smile()->weight, 40.0f, 1e-4f);
    // Beyond high with "clipright": held at weightB.
    ASSERT_EQ(s.ac.morphToRange("face", "smile", 20, 60, "", 10, 20, 35, "ClipRight", 0.0f), 0);
    s.smile()->controller.evaluate(1.0, s.face);
    EXPECT_NEAR(s.smile()->weight, 60.0f, 1e-4f);
}

TEST(ClipControllers, MorphPlayFramesFollowsTheWeightKeys) {
    ClipScene s;
    ASSERT_NE(s.face, nullptr);
    ASSERT_EQ(s.ac.morphPlayFrames("face", "smile", 0, 30, 0, "", -1.0f), 0);
    MorphChannel* m = s.smile();
    m->controller.evaluate(1.0, s.face);
    EXPECT_NEAR(m->weight, 0.0f, 1e-3f);
    // 31 frame periods plus the default blend as extra time.
    EXPECT_NEAR(m->controller.totalDuration, 31.0 / 30.0 + 0.1, 1e-5);
    m->controller.evaluate(1.0 + 0.5 * m->controller.totalDuration, s.face);
    // The extra time stretches the pass; u still spans the frame range.
    EXPECT_NEAR(m->weight, 100.0f * 0.5f * 31.0f / 30.0f, 0.01f);
    m->controller.evaluate(5.0, s.face);
    EXPECT_NEAR(m->weight, 100.0f, 1e-3f);
}

TEST(ClipControllers, PoseToRangeSetsTheSubtreeDirectly) {
    ClipScene s;
    ASSERT_NE(s.arm, nullptr);
    s.rig->position = Vec3(7, 7, 7); // no keys: untouched
    ASSERT_EQ(s.ac.poseToRange("rig", 0, 0, 30, "px rx", 0, 10, 2.5f, ""), 0);
    EXPECT_FALSE(s.arm->controller.active());
    EXPECT_NEAR(s.arm->position.x, 7.5f, 1e-4f);
    EXPECT_NEAR(s.arm->rotation.x, 355.0f, 1e-3f); // 350 -> 10 the short way
    EXPECT_NEAR(s.hand->position.x, 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(s.rig->position.x, 7.0f);
    // Below low with "clipleft" poses at frameA; without a clip word t goes negative.
    ASSERT_EQ(s.ac.poseToRange("arm", 1, 0, 30, "px", 0, 10, -5, "clipleft"), 0);
    EXPECT_NEAR(s.arm->position.x, 0.0f, 1e-4f);
    ASSERT_EQ(s.ac.poseToRange("arm", 1, 0, 30, "px", 0, 10, -5, ""), 0);
    EXPECT_NEAR(s.arm->position.x, -15.0f, 1e-4f);
    // Equal low and high: t is 0.
    ASSERT_EQ(s.ac.poseToRange("arm", 1, 6, 30, "px", 3, 3, 100, ""), 0);
    EXPECT_NEAR(s.arm->position.x, 6.0f, 1e-4f);
}

struct ClipValueCase {
    const char* clip;
    float low, high, value, expected;
};

TEST(ClipControllers, ClippingWords) {
    const ClipValueCase cases[] = {
        {"clipleft", 0, 10, -1, 0},   {"clipleft", 0, 10, 11, 11}, {"clipright", 0, 10, 11, 10},
        {"clipright", 0, 10, -1, -1}, {"clipall", 0, 10, -1, 0},   {"clipall", 0, 10, 11, 10},
        {"clipleft", 10, 0, 11, 10},  {"clipright", 10, 0, -1, 0}, {"", 0, 10, -1, -1},
        {"xCLIPALLx", 10, 0, 12, 10}, {"clipall", 10, 0, 5, 5},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(clipRangeValue(c.clip, c.low, c.high, c.value), c.expected)
            << c.clip << " " << c.low << ".." << c.high << " " << c.value;
}

TEST(ClipControllers, NewOperationReplacesTheTimelineAndFullTimelinesRefuseMore) {
    ClipController c;
    c.reset(0, 30.0f);
    for (int i = 0; i < kMaxClipSegments; ++i)
        ASSERT_NE(c.addSegment(kClipWeightBlend), nullptr);
    EXPECT_EQ(c.addSegment(kClipWeightBlend), nullptr);
    c.reset(1, 25.0f);
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.loop, 1);
    EXPECT_FLOAT_EQ(c.fps, 25.0f);
}

} // namespace

// ---------------------------------------------------------------------------
// Timelines programmed between passes start at the pass before them

namespace {

// One frame of a performance at 30 fps: the controller pass at frame n's
// time, then what "OnProcess" does.
struct PassedFrames {
    ClipScene s;
    CharacterManager cm;
    int frame = 0;
    PassedFrames() { s.ac.passClock = &cm.passClock; }
    void pass() {
        cm.now = frame / 30.0;
        cm.controllerPass(&s.t.scene->root);
        ++frame;
    }
};

} // namespace

TEST(ClipControllers, ABlendIssuedEveryFrameClosesTheGapEachFrame) {
    // A 0.1 s blend reissued every frame of 30 fps moves a third of the
    // remaining way each frame: 70 % after three frames, 95 % after nine.
    const struct {
        int frames;
        float least;
    } cases[] = {{1, 33.0f}, {3, 70.0f}, {9, 95.0f}};
    for (const auto& c : cases) {
        PassedFrames p;
        ASSERT_NE(p.s.face, nullptr);
        p.pass(); // the performance's first frame: nothing programmed yet
        for (int i = 0; i < c.frames; ++i) {
            ASSERT_EQ(p.s.ac.morphToShape("face", "smile", 100.0f, "", 0.1f), 0);
            p.pass();
        }
        EXPECT_GE(p.s.smile()->weight, c.least) << c.frames << " frames";
        EXPECT_LT(p.s.smile()->weight, 100.0f) << c.frames << " frames";
    }
}

TEST(ClipControllers, PoseBlendIssuedEveryFrameFollowsAMovingTarget) {
    PassedFrames p;
    ASSERT_NE(p.s.arm, nullptr);
    p.pass();
    // The target frame moves; the arm (x = frame number) trails behind it but
    // keeps moving, where a clock restarted at every call would hold it still.
    float last = p.s.arm->position.x;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(p.s.ac.poseToFrame("arm", 1, i * 2, "px", 0.2f), 0);
        p.pass();
        EXPECT_GT(p.s.arm->position.x, last) << "frame " << i;
        EXPECT_LT(p.s.arm->position.x, i * 2.0f) << "frame " << i;
        last = p.s.arm->position.x;
    }
}

TEST(ClipControllers, ASingleCallEndsItsBlendOneFrameSoonerAndBlendZeroIsUnchanged) {
    {
        PassedFrames p;
        p.pass();
        ASSERT_EQ(p.s.ac.morphToShape("face", "smile", 90.0f, "", 0.1f), 0);
        p.pass(); // a third of 0.1 s has passed at this pass
        EXPECT_NEAR(p.s.smile()->weight, 30.0f, 1e-3f);
        p.pass();
        p.pass();
        EXPECT_NEAR(p.s.smile()->weight, 90.0f, 1e-3f);
    }
    {
        PassedFrames p;
        p.pass();
        ASSERT_EQ(p.s.ac.morphToShape("face", "smile", 90.0f, "", 0.0f), 0);
        p.pass();
        EXPECT_FLOAT_EQ(p.s.smile()->weight, 90.0f);
    }
}

TEST(ClipControllers, BeforeAnyPassAndAfterTheClockWentBackATimelineStartsAtItsFirstEvaluation) {
    {
        // No pass yet: the first evaluation is the timeline's start.
        PassedFrames p;
        ASSERT_EQ(p.s.ac.morphToShape("face", "smile", 90.0f, "", 0.1f), 0);
        p.frame = 5;
        p.pass();
        EXPECT_FLOAT_EQ(p.s.smile()->weight, 0.0f);
    }
    {
        // The last pass lies in the future of the next one (a render starts
        // its clock at 0 again): no negative time, no jump.
        PassedFrames p;
        p.frame = 100;
        p.pass();
        ASSERT_EQ(p.s.ac.morphToShape("face", "smile", 90.0f, "", 0.1f), 0);
        p.frame = 0;
        p.pass();
        EXPECT_FLOAT_EQ(p.s.smile()->weight, 0.0f);
        p.pass();
        EXPECT_NEAR(p.s.smile()->weight, 30.0f, 1e-3f);
    }
}
