#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/PixelFont.h"
#include "support/TgaFixture.h"

namespace {
// A 5-row font: 'A' is a 5-wide triangle, 'V' its mirror, 'I' a 1-wide bar,
// space 3 wide and blank. Other glyphs are empty.
std::string fontFile(int kerning, const char* heightKey = "height") {
    std::string s = "# test font\nname=Test Font\n";
    s += std::string(heightKey) + "=5\nascent=4\ndescent=1\nkerning=" + std::to_string(kerning) +
         "\nunknown=3\n#chardata\n";
    for (int g = 0; g < 256; ++g) {
        switch (g) {
        case 'A':
            s += "65 5\n20 50 50 88 88 \n";
            break; // ..#.. / .#.#. / .#.#. / #...# / #...#
        case 'V':
            s += "86 5\n88 88 50 50 20 \n";
            break;
        case 'I':
            s += "73 1\n80 80 80 80 80\n";
            break;
        case ' ':
            s += "32 3\n00 00 00 00 00 \n";
            break;
        default:
            s += std::to_string(g) + " 0\n\n";
            break;
        }
    }
    return s;
}

std::string writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.file(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}
} // namespace

TEST(PixelFont, LoadsHeaderGlyphsAndRowExtents) {
    TempDir dir;
    FontTable table;
    ASSERT_EQ(table.loadFont(writeFile(dir, "f.txt", fontFile(0)).c_str(), "deffont"), 0);
    PixelFont* f = table.findFont("DEFFONT");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "Test Font");
    EXPECT_EQ(f->height, 5);
    EXPECT_EQ(f->glyphs['A'].width, 5);
    EXPECT_EQ(f->isSet('A', 2, 0), 1);
    EXPECT_EQ(f->isSet('A', 0, 0), 0);
    EXPECT_EQ(f->isSet('A', 0, 4), 1);
    EXPECT_EQ(f->isSet('A', 5, 4), 0); // outside the glyph
    EXPECT_EQ(f->isSet('A', 0, 5), 0);
    EXPECT_EQ(f->glyphs['A'].leftmost[0], 2);
    EXPECT_EQ(f->glyphs['A'].rightmost[3], 4);
    EXPECT_EQ(f->glyphs[' '].leftmost[0], 3); // empty row: leftmost is the width
    EXPECT_EQ(f->glyphs[' '].rightmost[0], 0);
    EXPECT_EQ(table.findFont("other"), nullptr);
}

TEST(PixelFont, KerningClosesTheNearestGapToTheKerningWidth) {
    TempDir dir;
    FontTable table;
    table.loadFont(writeFile(dir, "k0.txt", fontFile(0)).c_str(), "plain");
    table.loadFont(writeFile(dir, "k2.txt", fontFile(2)).c_str(), "kerned");
    PixelFont* plain = table.findFont("plain");
    PixelFont* kerned = table.findFont("kerned");
    struct Case {
        PixelFont* font;
        int ch, next, advance;
    } cases[] = {
        {plain, 'A', 'V', 5},  // no kerning: the glyph's width
        {kerned, 'A', 0, 5},   // end of text
        {kerned, ' ', 'A', 3}, // a space keeps its width
        // A blank glyph counts as empty columns: A's widest row (rightmost 4) leaves 0
        // columns, plus the space's 3, so the nearest approach is 3 and the advance 5 + 2 - 3.
        {kerned, 'A', ' ', 4},
        // 'A' then 'V': rows 1 and 3 come nearest (A's rightmost 3 against V's leftmost 0,
        // A's 4 against V's 1), leaving 1 empty column; kerning widens that to 2: 5 + 2 - 1.
        {kerned, 'A', 'V', 6},
        {kerned, 'I', 'I', 1 + 2 - 0}, // bars one pixel wide end up two columns apart
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.font->advance(c.ch, c.next), c.advance) << char(c.ch) << char(c.next);
}

TEST(PixelFont, GlyphsOfWidthZeroAreKernedLikeAnyOther) {
    TempDir dir;
    FontTable table;
    table.loadFont(writeFile(dir, "k2.txt", fontFile(2)).c_str(), "kerned");
    PixelFont* f = table.findFont("kerned");
    ASSERT_NE(f, nullptr);
    const PixelGlyph& empty = f->glyphs['z'];
    ASSERT_EQ(empty.width, 0);
    // Every row of an empty glyph runs from column 0 to column 0.
    ASSERT_EQ(empty.leftmost.size(), 5u);
    ASSERT_EQ(empty.rightmost.size(), 5u);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(empty.leftmost[static_cast<size_t>(r)], 0);
        EXPECT_EQ(empty.rightmost[static_cast<size_t>(r)], 0);
    }
    struct Case {
        int ch, next, advance;
    } cases[] = {
        // Before the blank space (rows empty to column 3) the nearest gap is the
        // glyph's own width 0, so the advance is exactly the kerning.
        {'z', ' ', 2},
        // Before 'I', whose bar starts at column 0, the gap is -1: 0 + 2 + 1.
        {'z', 'I', 3},
        // After 'A', whose widest rows end at column 4: 5 + 2 - 0.
        {'A', 'z', 7},
        {'z', 0, 0}, // the end of the text keeps the width
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->advance(c.ch, c.next), c.advance) << char(c.ch) << " then " << c.next;
    int pos[3] = {-1, -1, -1};
    EXPECT_EQ(f->measure("z I", pos, 3), 2 + 3 + 1 - 1);
    EXPECT_EQ(pos[1], 2);
    EXPECT_EQ(pos[2], 2 + 3);
}

TEST(PixelFont, MeasureGivesWidthMinusOneAndPositions) {
    TempDir dir;
    FontTable table;
    table.loadFont(writeFile(dir, "k2.txt", fontFile(2)).c_str(), "kerned");
    PixelFont* f = table.findFont("kerned");
    int pos[4] = {-1, -1, -1, -1};
    EXPECT_EQ(f->measure("", pos, 4), 0);
    EXPECT_EQ(pos[0], -1);
    EXPECT_EQ(f->measure("II", pos, 4), 3 + 1 - 1);
    EXPECT_EQ(pos[0], 0);
    EXPECT_EQ(pos[1], 3);
    EXPECT_EQ(f->measure("AVA", pos, 2), 6 + 6 + 5 - 1);
    EXPECT_EQ(pos[1], 6);
    EXPECT_EQ(pos[2], -1); // not written past maxPositions
}

TEST(PixelFont, HeightKeyIsCaseSensitive) {
    TempDir dir;
    FontTable table;
    table.loadFont(writeFile(dir, "H.txt", fontFile(0, "Height")).c_str(), "f");
    PixelFont* f = table.findFont("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->height, 0);
    EXPECT_EQ(f->isSet('A', 2, 0), 0); // nothing to draw
}

TEST(PixelFont, BadFilesAndAFullTable) {
    TempDir dir;
    FontTable table;
    EXPECT_EQ(table.loadFont(dir.file("missing.txt").c_str(), "x"), -4);
    // A truncated file and a hostile one load what they can and never read past their data.
    std::string truncated = fontFile(0).substr(0, 200);
    EXPECT_EQ(table.loadFont(writeFile(dir, "t.txt", truncated).c_str(), "t"), 0);
    std::string hostile = "height=100000000\nkerning=-5\n#chardata\n65 99999999\nFFFF\n66 -4\nZZ\n";
    EXPECT_EQ(table.loadFont(writeFile(dir, "h.txt", hostile).c_str(), "h"), 1);
    PixelFont* h = table.findFont("h");
    EXPECT_EQ(h->glyphs['A'].width, 0); // too large to hold: left empty
    EXPECT_EQ(h->glyphs['B'].width, 0);
    EXPECT_EQ(h->advance('A', 'B'), 0);
    std::string path = writeFile(dir, "k.txt", fontFile(0));
    while (table.count() < FontTable::kMaxFonts)
        ASSERT_GE(table.loadFont(path.c_str(), "k"), 0);
    EXPECT_EQ(table.loadFont(path.c_str(), "k"), -2);
    table.clearFonts();
    EXPECT_EQ(table.findFont("k"), nullptr);
}

TEST(PixelFont, TheShippedDefaultFontLoads) {
    FontTable table;
    std::string path = std::string(TOVREL_SOURCE_DIR) + "/resources/data/ui/fonts/squareFont32_14.txt";
    ASSERT_EQ(table.loadFont(path.c_str(), "deffont"), 0);
    PixelFont* f = table.findFont("deffont");
    EXPECT_EQ(f->height, 14);
    EXPECT_GT(f->kerning, 0);
    for (int ch = '!'; ch <= '~'; ++ch)
        EXPECT_GT(f->glyphs[ch].width, 0) << char(ch);
    EXPECT_GT(f->measure("Tovrel", nullptr, 0), 20);
}
