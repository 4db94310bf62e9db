/*
 * Checks the small vector, angle and text helpers, each against values worked out by hand. The
 * vector tests cover normalising, cross and dot products, and moving a point by a column-major 4x4
 * matrix. The angle tests cover the signed shortest turn and a blend along it, plus degrees to
 * radians. The text tests cover splitting a file name, trimming the end of a line, bounded random
 * numbers, copying into a fixed buffer, comparing without case and reading lines from a file
 * opened in binary mode.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/TextHelpers.h"
#include "base/Angles.h"
#include "base/Vec3.h"

// A zero vector has zero length, so it must come back as (0, 0, 0) and not as the result of
// dividing by zero; (3, 0, 4) has length 5 and normalises to (0.6, 0, 0.8).
TEST(Vec3, NormaliseOfZeroVectorStaysZero) {
    Vec3 z = vecNormalise(Vec3(0, 0, 0));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
    Vec3 n = vecNormalise(Vec3(3, 0, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

TEST(Vec3, CrossFollowsRightHandRule) {
    Vec3 c = vecCross(Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.z, 1.0f);
    // (1,2,3)·(4,5,6) = 4 + 10 + 18 = 32.
    EXPECT_FLOAT_EQ(vecDot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
}

TEST(Vec3, TransformPointUsesColumnMajorTranslation) {
    // Scale 2 on x, translation (10, 20, 30) in elements 12..14.
    float m[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // For (1,1,1): x = 2·1 + 10 = 12, y = 1 + 20 = 21, z = 1 + 30 = 31. This holds only if
    // elements 12..14 are read as the translation column.
    Vec3 p = transformPoint(m, Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 21.0f);
    EXPECT_FLOAT_EQ(p.z, 31.0f);
}

struct AngleCase {
    float a, b, u, blend, diff;
};

TEST(Angles, BlendTakesTheShorterArc) {
    const AngleCase cases[] = {
        {350, 10, 0.5f, 360, 20},      // across 0 upward: passes through 360 (= 0)
        {10, 350, 0.5f, 0, -20},       // and downward
        {-10, 10, 0.5f, -10 + 10, 20}, // negative angles raised by 360 first; blend starts from a as given
        {0, 180, 0.5f, -90, -180},     // exactly opposite with b' >= a': the negative way
        {180, 0, 0.5f, 270, 180},      // exactly opposite otherwise: the positive way
        {30, 60, 0.25f, 37.5f, 30},    {-90, 90, 1.0f, 90, 180}, // a' = 270, b' = 90: d = -180 -> +180
    };
    // The difference is the signed shorter turn from a to b, in -180..180, and the blend is a +
    // u·difference with no wrapping. Example: 350 → 10 gives +20, and 350 + 0.5·20 = 360. For {30,
    // 60, 0.25}: 30 + 0.25·30 = 37.5.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(angleDifference(c.a, c.b), c.diff) << c.a << " -> " << c.b;
        EXPECT_FLOAT_EQ(angleBlend(c.a, c.b, c.u), c.blend) << c.a << " -> " << c.b;
    }
}

TEST(Angles, DegreesToRadiansUsesTheShortTurn) {
    // The expected values use 6.28318 for a full turn. That is off from 2π by more than FLOAT_EQ's
    // four-ulp tolerance, so the conversion has to use a constant that close to it.
    EXPECT_FLOAT_EQ(degToRad(360.0f), 6.28318f);
    EXPECT_FLOAT_EQ(degToRad(90.0f), 6.28318f / 4.0f);
}

TEST(TextHelpers, ExtensionAndFilePart) {
    struct Case {
        const char* name;
        const char* ext;
        const char* part;
    } cases[] = {
        {"scene.tvf", "tvf", "scene.tvf"},
        {"c:\\perf\\take.1.txt", "txt", "take.1.txt"},
        {"dir/sub/image.JPG", "JPG", "image.JPG"},
        {"c:noslash", nullptr, "noslash"},
        {"noext", nullptr, "noext"},
        {"trailing/", nullptr, ""},
    };
    // Expected extensions are the text after the last dot of the file part, or null when there is
    // none: "take.1.txt" gives "txt". The file part begins after the last slash, backslash or
    // colon, so "c:noslash" gives "noslash" and "trailing/" gives "".
    for (const auto& c : cases) {
        const char* ext = fileExtension(c.name);
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.name;
        else
            EXPECT_EQ(ext, nullptr) << c.name;
        EXPECT_STREQ(filePart(c.name), c.part) << c.name;
    }
}

TEST(TextHelpers, TrimTrailingCutsControlCodesAndBlanks) {
    // Tab, CR, LF and byte 0x01 all count as trailing junk and are cut.
    char a[] = "name \t\r\n\x01";
    trimTrailing(a);
    EXPECT_STREQ(a, "name");
    // A string made only of blanks trims to empty.
    char b[] = " \n";
    trimTrailing(b);
    EXPECT_STREQ(b, "");
    char c[] = "inner space kept";
    trimTrailing(c);
    EXPECT_STREQ(c, "inner space kept");
}

TEST(TextHelpers, RandomUpToStaysWithinRange) {
    // The fixed seed makes the 2000 draws the same on every run; each draw may equal either end of
    // 0..6.
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        float r = randomUpTo(6.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 6.0f);
    }
}

TEST(TextHelpers, CopyTextAlwaysTerminates) {
    char buf[5];
    // A 5-byte buffer holds four characters and the terminator, so "abcdefgh" is cut to "abcd".
    copyText(buf, sizeof buf, "abcdefgh");
    EXPECT_STREQ(buf, "abcd");
    copyText(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
    // A result of 0 means the strings are equal apart from letter case.
    EXPECT_EQ(compareNoCase("MainScript", "mainscript"), 0);
    EXPECT_NE(compareNoCase("abc", "abd"), 0);
}

TEST(TextHelpers, ReadTextLineReadsCrLfAsLf) {
    // tmpfile opens the file in binary update mode, so the CR bytes reach readTextLine untouched
    // and it has to turn CR LF into LF itself.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const char data[] = "one\r\ntwo\rthree\nlast";
    std::fwrite(data, 1, sizeof data - 1, f);
    std::rewind(f);
    char buf[64];
    std::string lines;
    // Each call yields one line with its LF; the last line has none. The loop ends when the call
    // returns null at end of file.
    while (readTextLine(buf, sizeof buf, f))
        lines += std::string("[") + buf + "]";
    // A lone CR is not a line end in text mode and stays in the text.
    EXPECT_EQ(lines, "[one\n][two\rthree\n][last]");
    std::fclose(f);
}

TEST(TextHelpers, ReadTextLineHonoursTheBufferSize) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("abcdefgh\r\n", f);
    std::rewind(f);
    char buf[4];
    // With 4 bytes, each call returns at most three characters, so the long line arrives as "abc",
    // then "def", then "gh\n" once CR LF becomes LF, and then null.
    ASSERT_NE(readTextLine(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "abc");
    ASSERT_NE(readTextLine(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "def");
    ASSERT_NE(readTextLine(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "gh\n");
    EXPECT_EQ(readTextLine(buf, sizeof buf, f), nullptr);
    std::fclose(f);
}
