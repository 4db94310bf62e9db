// Makes the program's two fonts from a TrueType font with FreeType:
//   make-fonts pixel FONT.ttf PIXELSIZE NAME KERNING > squareFont32_14.txt
//     the pixel font file the in-scene UI loads (256 glyphs, text format);
//   make-fonts bitmap FONT.ttf PIXELSIZE > BitmapFontGlyphs.inc
//     the 8 x 13 diagnostic font compiled into the renderer (95 glyphs, rows
//     bottom first, bit 7 the leftmost pixel, baseline 2 rows above the bottom).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/CommandLine.h"

namespace {
// One rendered glyph, unpacked to one byte per pixel so that the two font writers can index pixels
// directly; width is the pen advance in whole pixels.
struct Glyph {
    int width = 0;
    int left = 0, top = 0; // bitmap offset from the pen and from the baseline
    int rows = 0, cols = 0;
    std::vector<unsigned char> bits; // rows x cols, 1 = set
};

// Returns false when the font has no glyph for the code (index 0) or FreeType cannot load it. The
// monochrome load gives 1 bit per pixel, leftmost pixel in bit 7, rows pitch bytes apart.
bool render(FT_Face face, unsigned long code, Glyph* g) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) return false;
    FT_GlyphSlot s = face->glyph;
    g->left = s->bitmap_left;
    g->top = s->bitmap_top;
    g->rows = static_cast<int>(s->bitmap.rows);
    g->cols = static_cast<int>(s->bitmap.width);
    // The advance is 26.6 fixed point, so shifting right by 6 gives whole pixels: 576 becomes 9.
    g->width = static_cast<int>(s->advance.x >> 6);
    g->bits.assign(static_cast<size_t>(g->rows) * g->cols, 0);
    for (int r = 0; r < g->rows; ++r)
        for (int c = 0; c < g->cols; ++c) {
            const unsigned char* row = s->bitmap.buffer + r * s->bitmap.pitch;
            g->bits[static_cast<size_t>(r) * g->cols + c] = (row[c / 8] >> (7 - c % 8)) & 1;
        }
    return true;
}

int pixelFont(FT_Face face, int size, const char* name, int kerning) {
    // The metrics are 26.6 too, and the descender is negative, so it is negated: an ascender of 13
    // and a descender of -3 pixels give a height of 16.
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    int height = ascent + descent;
    std::vector<Glyph> glyphs(256);
    int maxWidth = 0, total = 0, counted = 0;
    for (int code = 0; code < 256; ++code) {
        Glyph g;
        // Codes below 32 and codes the font lacks keep the default Glyph: width 0, no bits, and
        // they are not counted in the average.
        if (code >= 32 && render(face, static_cast<unsigned long>(code), &g)) {
            // Glyphs are stored tight: kerning spaces them when the font asks for it.
            int minC = g.cols, maxC = -1;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.cols; ++c)
                    if (g.bits[static_cast<size_t>(r) * g.cols + c]) {
                        minC = std::min(minC, c);
                        maxC = std::max(maxC, c);
                    }
            Glyph out;
            // A glyph with no set pixel, such as a space, keeps a width of at least 1 but no bits,
            // so the writer below prints it without rows.
            if (maxC < 0) {
                out.width = std::max(1, g.width); // blank glyphs keep their advance
            } else {
                // With kerning the cell is just the inked span and is cropped at minC. Without it,
                // column c lands at left + c and the cell is the advance or wider if the ink
                // reaches further: left 1, maxC 5, advance 6 give width 7.
                out.width = kerning > 0 ? maxC - minC + 1 : std::max(g.width, g.left + maxC + 1);
                int shift = kerning > 0 ? minC : -g.left;
                out.rows = height;
                out.cols = out.width;
                out.bits.assign(static_cast<size_t>(height) * out.width, 0);
                for (int r = 0; r < g.rows; ++r) {
                    // Rows are placed by the glyph's top above the baseline: with ascent 12 and
                    // top 9 the first row lands at y = 3; ink outside the font height is dropped.
                    int y = ascent - g.top + r;
                    if (y < 0 || y >= height) continue;
                    for (int c = 0; c < g.cols; ++c) {
                        int x = c - shift;
                        if (x < 0 || x >= out.width) continue;
                        if (g.bits[static_cast<size_t>(r) * g.cols + c])
                            out.bits[static_cast<size_t>(y) * out.width + x] = 1;
                    }
                }
            }
            glyphs[static_cast<size_t>(code)] = out;
            maxWidth = std::max(maxWidth, out.width);
            total += out.width;
            ++counted;
        }
    }
    std::printf("# Pixel font made from a TrueType font at %d pixels\n", size);
    std::printf(
        "name=%s\nheight=%d\nascent=%d\ndescent=%d\nmaxwidth=%d\navewidth=%d\nkerning=%d\n#chardata\n", name,
        height, ascent, descent, maxWidth, counted ? total / counted : 0, kerning);
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = glyphs[static_cast<size_t>(code)];
        // Each glyph is written as "code width" and then a line of height rows. Each row is hex
        // bytes padded to whole bytes and followed by a space; glyphs without bits get an empty
        // line.
        std::printf("%d %d\n", code, g.width);
        // Rows are padded to whole bytes: a width of 9 takes 2 bytes.
        int rowBytes = (g.width + 7) / 8;
        for (int r = 0; r < height && !g.bits.empty(); ++r) {
            for (int b = 0; b < rowBytes; ++b) {
                int v = 0;
                for (int k = 0; k < 8; ++k) {
                    int c = b * 8 + k;
                    // out.cols equals out.width, so the row stride is the width.
                    if (c < g.width && g.bits[static_cast<size_t>(r) * g.width + c]) v |= 0x80 >> k;
                }
                std::printf("%02X", v);
            }
            std::printf(" ");
        }
        std::printf("\n");
    }
    return 0;
}

int bitmapFont(FT_Face face) {
    std::printf("// 8 x 13 glyphs for the codes 32 to 126, rows bottom first, bit 7 leftmost.\n");
    std::printf("// Made with tools/make-fonts from a TrueType font; the baseline is row 2.\n");
    for (int code = 32; code <= 126; ++code) {
        unsigned char rows[13] = {};
        Glyph g;
        if (render(face, static_cast<unsigned long>(code), &g)) {
            // Glyphs narrower than 8 are centred by their advance: width 6 gives an offset of 1;
            // wider ones start at 0.
            int offset = std::max(0, (8 - g.width) / 2);
            // Descenders reaching below the cell are raised so they stay visible.
            int lift = std::max(0, -(2 + g.top - g.rows));
            for (int r = 0; r < g.rows; ++r) {
                // Row 0 is the glyph's top: with top 9 and no lift it goes to row 10; rows outside
                // the 13 and columns outside the 8 are dropped.
                int fromBottom = 2 + g.top - 1 - r + lift; // row above the baseline
                if (fromBottom < 0 || fromBottom >= 13) continue;
                for (int c = 0; c < g.cols; ++c) {
                    int x = g.left + offset + c;
                    if (x < 0 || x >= 8) continue;
                    if (g.bits[static_cast<size_t>(r) * g.cols + c])
                        rows[fromBottom] |= static_cast<unsigned char>(0x80 >> x);
                }
            }
        }
        std::printf("{");
        for (int r = 0; r < 13; ++r)
            std::printf("0x%02x%s", rows[r], r < 12 ? ", " : "");
        // A quote or backslash gets a backslash before it, so the trailing comment reads as a C
        // character literal.
        std::printf("}, // '%s%c'\n", code == '\'' || code == '\\' ? "\\" : "", code);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    const CommandLine cli{"make-fonts",
                          "make-fonts pixel FONT.ttf PIXELSIZE NAME KERNING\n"
                          "       make-fonts bitmap FONT.ttf PIXELSIZE",
                          "Renders a TrueType font into the program's pixel-font files or bitmap glyphs.\n"
                          "Exit status: 0 written, 1 the font cannot be read, 64 usage error."};
    int answered = cli.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1])
            return cli.usageError((std::string("unknown option ") + argv[i]).c_str());
    bool pixel = argc >= 2 && std::strcmp(argv[1], "pixel") == 0;
    bool bitmap = argc >= 2 && std::strcmp(argv[1], "bitmap") == 0;
    // Each mode has a fixed argument count: pixel needs 6 words, bitmap 4, including the program
    // name.
    if (!(pixel && argc == 6) && !(bitmap && argc == 4)) return cli.usageError("wrong arguments");
    if (!cli.checkReadableFile(argv[2])) return 1;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[2], 0, &face)) {
        std::fprintf(stderr, "make-fonts: cannot read %s\n", argv[2]);
        return 1;
    }
    // A width of 0 asks FreeType for the same size as the height; std::atoi gives 0 for text that
    // is not a number.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::atoi(argv[3])));
    int rc = 1;
    if (pixel)
        rc = pixelFont(face, std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
    else
        rc = bitmapFont(face);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return rc;
}
