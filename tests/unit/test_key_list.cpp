/*
 * Tests the keyframe lists: filling them through the raw setKey path, evaluating them with
 * clamping and linear interpolation, reading keys back, and appending one list to another. The two
 * fill helpers call prepare first to size the list and set its interpolation, then setKey with
 * packed floats, so tests build lists the same way file data would arrive. Several tests check
 * which keys a list refuses: a key of the wrong byte size, or an interpolation code other than
 * linear.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scene/KeyList.h"

namespace {

// Packs each key as time then x, y, z, which is 16 bytes, the only size a Vec3 list takes.
void fillVec3(Vec3KeyList& list, std::initializer_list<Vec3Key> keys) {
    list.prepare(kInterpolationLinear, static_cast<int>(keys.size()));
    int i = 0;
    for (const Vec3Key& k : keys) {
        float raw[4] = {k.time, k.value.x, k.value.y, k.value.z};
        list.setKey(i++, raw, 16);
    }
}

// Same as fillVec3 for scalar keys: time then value, 8 bytes.
void fillFloat(FloatKeyList& list, std::initializer_list<FloatKey> keys) {
    list.prepare(kInterpolationLinear, static_cast<int>(keys.size()));
    int i = 0;
    for (const FloatKey& k : keys) {
        float raw[2] = {k.time, k.value};
        list.setKey(i++, raw, 8);
    }
}

// One probe time and the value expected there; the Vec3 tests derive y and z from it.
struct EvalCase {
    double time;
    float expected;
};

} // namespace

// The keys are built so that y is always -x and z is always 2x, so one expected number checks all
// three axes. At t=2 the result is 0 + (10 - 0) * (2 - 1) / (3 - 1) = 5. At t=3.5 it is 10 + (0 -
// 10) * 0.5 = 5.
TEST(Vec3KeyList, EvaluatesClampedAndInterpolated) {
    Vec3KeyList list;
    fillVec3(list, {{1.0f, {0, 0, 0}}, {3.0f, {10, -10, 20}}, {4.0f, {0, 0, 0}}});
    const EvalCase cases[] = {
        {-5.0, 0.0f}, // before the first key
        {1.0, 0.0f},  // exactly at the first key
        {2.0, 5.0f},  // halfway between times 1 and 3
        {3.0, 10.0f}, // exactly at a middle key
        {3.5, 5.0f},  // second segment
        {4.0, 0.0f},  // the last key
        {99.0, 0.0f}, // after the last key
    };
    for (const EvalCase& c : cases) {
        // Starting at -1 shows whether evaluate actually wrote the result.
        Vec3 out(-1, -1, -1);
        ASSERT_EQ(list.evaluate(c.time, &out), 0);
        EXPECT_FLOAT_EQ(out.x, c.expected) << "t=" << c.time;
        EXPECT_FLOAT_EQ(out.y, -c.expected) << "t=" << c.time;
        EXPECT_FLOAT_EQ(out.z, 2 * c.expected) << "t=" << c.time;
    }
}

TEST(Vec3KeyList, SingleKeyAndEmptyList) {
    Vec3KeyList list;
    Vec3 out(7, 7, 7);
    // An empty list returns -1 and leaves the output untouched, so it keeps 7.
    EXPECT_EQ(list.evaluate(0.0, &out), -1);
    EXPECT_FLOAT_EQ(out.x, 7.0f);
    fillVec3(list, {{2.0f, {1, 2, 3}}});
    for (double t : {0.0, 2.0, 5.0}) {
        ASSERT_EQ(list.evaluate(t, &out), 0);
        EXPECT_FLOAT_EQ(out.y, 2.0f);
    }
}

// Two keys share time 1. Between them the span is zero, so either value is accepted at t=1. At
// t=1.5 the second segment gives 4 + (8 - 4) * 0.5 = 6.
TEST(Vec3KeyList, EqualTimesNeverDivideByZero) {
    Vec3KeyList list;
    fillVec3(list, {{1.0f, {0, 0, 0}}, {1.0f, {4, 4, 4}}, {2.0f, {8, 8, 8}}});
    Vec3 out;
    ASSERT_EQ(list.evaluate(1.0, &out), 0);
    EXPECT_TRUE(out.x == 0.0f || out.x == 4.0f);
    ASSERT_EQ(list.evaluate(1.5, &out), 0);
    EXPECT_FLOAT_EQ(out.x, 6.0f);
}

TEST(Vec3KeyList, GetKeyClampsIndex) {
    Vec3KeyList list;
    Vec3 out;
    EXPECT_EQ(list.getKey(0, &out), -1);
    fillVec3(list, {{0.0f, {1, 0, 0}}, {1.0f, {2, 0, 0}}, {2.0f, {3, 0, 0}}});
    // Out-of-range indices clamp to the ends: -5 reads key 0, and 6 reads the last key (index 2).
    const std::pair<int, float> cases[] = {{-5, 1.0f}, {0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {3 + 3, 3.0f}};
    for (auto [index, x] : cases) {
        ASSERT_EQ(list.getKey(index, &out), 0);
        EXPECT_FLOAT_EQ(out.x, x) << index;
    }
}

// Each of b's times is shifted by the offset: 0.5 + 2.5 = 3.0 and 0.75 + 2.5 = 3.25.
TEST(Vec3KeyList, AppendShiftsTheOtherListsTimes) {
    Vec3KeyList a, b;
    fillVec3(a, {{0.0f, {1, 0, 0}}, {1.0f, {2, 0, 0}}});
    fillVec3(b, {{0.5f, {5, 0, 0}}, {0.75f, {6, 0, 0}}});
    ASSERT_EQ(a.append(b, 2.5), 0);
    ASSERT_EQ(a.count(), 4);
    EXPECT_FLOAT_EQ(a.keys()[2].time, 3.0f);
    EXPECT_FLOAT_EQ(a.keys()[3].time, 3.25f);
    EXPECT_FLOAT_EQ(a.keys()[2].value.x, 5.0f);
    float first, last;
    a.timeRange(&first, &last);
    EXPECT_FLOAT_EQ(first, 0.0f);
    EXPECT_FLOAT_EQ(last, 3.25f);
    // b is unchanged
    EXPECT_EQ(b.count(), 2);
    EXPECT_FLOAT_EQ(b.keys()[0].time, 0.5f);
}

TEST(KeyList, PrepareAndSetKeyRefuseWhatTheListCannotHold) {
    Vec3KeyList list;
    fillVec3(list, {{0.0f, {1, 1, 1}}});
    // Another interpolation empties the list and keeps the previous code.
    list.prepare(0x40000007, 5);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.interpolation(), kInterpolationLinear);

    list.prepare(kInterpolationLinear, 2);
    float wrongSize[2] = {1.0f, 9.0f};
    // The 8-byte key is the wrong size for a Vec3 list, so it is not stored, and key 0 keeps the
    // zero that prepare left.
    EXPECT_EQ(list.setKey(0, wrongSize, 8), 0);
    float key[4] = {1.0f, 9.0f, 9.0f, 9.0f};
    list.setKey(1, key, 16);
    Vec3 out;
    list.getKey(0, &out);
    EXPECT_FLOAT_EQ(out.x, 0.0f); // the 8-byte key was ignored
    list.getKey(1, &out);
    EXPECT_FLOAT_EQ(out.x, 9.0f);
}

// With a code other than linear, evaluate writes 0 and the time range collapses to 0..0.
TEST(FloatKeyList, NotLinearEvaluatesToZeroWithEmptyRange) {
    FloatKeyList list;
    list.prepare(0x12345, 3);
    float out = 42.0f;
    list.evaluate(1.0, &out);
    EXPECT_FLOAT_EQ(out, 0.0f);
    float first = -1, last = -1;
    list.timeRange(&first, &last);
    EXPECT_FLOAT_EQ(first, 0.0f);
    EXPECT_FLOAT_EQ(last, 0.0f);
}

TEST(FloatKeyList, Interpolates) {
    FloatKeyList list;
    fillFloat(list, {{1.0f, 0.0f}, {3.0f, 100.0f}});
    // At t=2.5: 0 + 100 * (2.5 - 1) / (3 - 1) = 75. Times outside the keys clamp to the end
    // values.
    const EvalCase cases[] = {{0.0, 0.0f}, {2.0, 50.0f}, {2.5, 75.0f}, {10.0, 100.0f}};
    for (const EvalCase& c : cases) {
        float out = -1;
        ASSERT_EQ(list.evaluate(c.time, &out), 0);
        EXPECT_FLOAT_EQ(out, c.expected) << c.time;
    }
    float wrong[4] = {0, 0, 0, 0};
    list.setKey(0, wrong, 16); // a vec3-sized key is not taken
    float out;
    list.evaluate(0.0, &out);
    EXPECT_FLOAT_EQ(out, 0.0f);
}
