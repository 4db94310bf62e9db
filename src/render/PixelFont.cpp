/*
 * Loads pixel fonts from text files into a FontTable, then measures and samples their glyphs.
 * loadFont reads key=value header lines up to "#chardata", then up to 256 two-line glyph records.
 * buildGlyph turns each record into a packed bitmap plus tables of the first and last set column
 * of each row. When the font has a nonzero kerning, advance uses those tables to pull each glyph
 * toward the next, and measure sums the advances over a string. The table owns its fonts and frees
 * them in clearFonts.
 */
#include "render/PixelFont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/TextHelpers.h"

namespace {
// Glyph bitmaps beyond this many bytes are not something a font file can
// describe honestly (its lines hold at most 1999 characters); such a glyph stays empty.
constexpr long kMaxGlyphBytes = 1 << 16;
constexpr int kLineSize = 2000;

// Characters that are not hex digits read as 0, so a malformed pair yields a byte with those bits
// clear instead of an error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void buildGlyph(PixelGlyph* g, int width, int height, const char* hex) {
    *g = PixelGlyph();
    // A height outside 1..65536 leaves the default glyph with no row tables, which advance never
    // kerns.
    if (height <= 0 || height > kMaxGlyphBytes) return;
    // An empty glyph (width 0, or one too large to hold) still has rows: each
    // empty, from 0 to 0, so that kerning spaces it like any other.
    g->leftmost.assign(static_cast<size_t>(height), 0);
    g->rightmost.assign(static_cast<size_t>(height), 0);
    if (width <= 0) return;
    // Whole bytes per row: width 10 gives (10 + 7) / 8 = 2.
    int rowBytes = (width + 7) / 8;
    if (static_cast<long>(rowBytes) * height > kMaxGlyphBytes) return;
    g->width = width;
    g->rowBytes = rowBytes;
    g->bitmap.assign(static_cast<size_t>(rowBytes) * height, 0);
    size_t len = std::strlen(hex);
    for (int k = 0; k < height; ++k) {
        // Each row's text is 2 * rowBytes digits plus one separator, so with rowBytes 2 the rows
        // start at 0, 5 and 10.
        size_t rowStart = static_cast<size_t>(k) * (2 * rowBytes + 1);
        for (int b = 0; b < rowBytes; ++b) {
            size_t at = rowStart + 2 * static_cast<size_t>(b);
            if (at + 1 >= len) break; // bytes whose digits lie beyond the line stay 0
            g->bitmap[static_cast<size_t>(k) * rowBytes + b] =
                static_cast<uint8_t>(hexDigit(hex[at]) * 16 + hexDigit(hex[at + 1]));
        }
    }
    // Refilled from the bitmap: leftmost starts at width so a row's first set pixel replaces it,
    // and rows with no pixel keep width and 0.
    g->leftmost.assign(static_cast<size_t>(height), width);
    g->rightmost.assign(static_cast<size_t>(height), 0);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            uint8_t byte = g->bitmap[static_cast<size_t>(r) * rowBytes + c / 8];
            if (byte & (0x80 >> (c % 8))) {
                if (g->leftmost[static_cast<size_t>(r)] == width) g->leftmost[static_cast<size_t>(r)] = c;
                g->rightmost[static_cast<size_t>(r)] = c;
            }
        }
    }
}
} // namespace

int PixelFont::advance(int ch, int next) const {
    ch &= 0xFF;
    next &= 0xFF;
    const PixelGlyph& a = glyphs[ch];
    const PixelGlyph& b = glyphs[next];
    // Space, control codes, end of text and glyphs without row tables take the bare width.
    if (kerning == 0 || ch <= 32 || next == 0 || a.leftmost.empty() || b.leftmost.empty()) return a.width;
    int closest = a.width;
    for (int r = 0; r < height; ++r) {
        // The count of empty columns between a's last pixel and b's first in row r, if b started
        // right after a's width: width 6, rightmost 4 and leftmost 1 give 6 + 1 - 4 - 1 = 2.
        int gap = a.width + b.leftmost[static_cast<size_t>(r)] - a.rightmost[static_cast<size_t>(r)] - 1;
        if (gap < closest) closest = gap;
    }
    // Moves b left by the smallest gap, less kerning: closest 2 and kerning 1 give 6 + 1 - 2 = 5,
    // which leaves one empty column.
    int result = a.width + kerning - closest;
    return result > 0 ? result : kerning;
}

int PixelFont::measure(const char* text, int* positions, int maxPositions) const {
    if (!text) return 0;
    int x = 0;
    for (int i = 0; text[i]; ++i) {
        if (positions && i < maxPositions) positions[i] = x;
        // On the last character text[i + 1] is the terminator, so that character gets the unkerned
        // advance.
        x += advance(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
    }
    // Two 5-pixel advances report 9; empty text reports 0.
    return x - 1 > 0 ? x - 1 : 0;
}

int PixelFont::isSet(int glyph, int x, int y) const {
    if (glyph < 0 || glyph > 255) return 0;
    const PixelGlyph& g = glyphs[glyph];
    if (g.bitmap.empty() || x < 0 || y < 0 || x >= g.width || y >= height) return 0;
    uint8_t byte = g.bitmap[static_cast<size_t>(y) * g.rowBytes + x / 8];
    return (byte & (0x80 >> (x % 8))) ? 1 : 0;
}

int FontTable::loadFont(const char* fileName, const char* key) {
    if (static_cast<int>(fonts_.size()) >= kMaxFonts) return -2;
    std::FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!f) return -4;
    PixelFont* font = new (std::nothrow) PixelFont();
    if (!font) {
        std::fclose(f);
        return -3;
    }
    copyText(font->key, sizeof font->key, key);
    char* line = new char[kLineSize];
    // Header: key=value lines until "#chardata".
    while (readTextLine(line, kLineSize, f)) {
        trimTrailing(line);
        const char* eq = std::strchr(line, '=');
        if (!eq) {
            if (startsWith(line, "#chardata")) break;
            continue;
        }
        // Each test is a prefix match at the start of the line and the first match wins, so the
        // branch order decides between keys that share a start.
        if (startsWith(line, "name"))
            copyText(font->name, sizeof font->name, eq + 1);
        else if (startsWith(line, "height"))
            font->height = std::atoi(eq + 1);
        else if (startsWith(line, "ascent"))
            font->ascent = std::atoi(eq + 1);
        else if (startsWith(line, "descent"))
            font->descent = std::atoi(eq + 1);
        else if (startsWith(line, "maxwidth"))
            font->maxwidth = std::atoi(eq + 1);
        else if (startsWith(line, "avewidth"))
            font->avewidth = std::atoi(eq + 1);
        else if (startsWith(line, "kerning"))
            font->kerning = std::atoi(eq + 1);
    }
    // 256 glyph records of two lines; a short file leaves the rest empty.
    for (int g = 0; g < 256; ++g) {
        if (!readTextLine(line, kLineSize, f)) break;
        int code = 0, width = 0;
        // The code is read but not used, because glyphs fill their slots in file order. A line
        // without two numbers gives an empty glyph.
        if (std::sscanf(line, "%d %d", &code, &width) != 2) width = 0;
        if (!readTextLine(line, kLineSize, f)) break;
        trimTrailing(line);
        buildGlyph(&font->glyphs[g], width, font->height, line);
    }
    delete[] line;
    std::fclose(f);
    // The font is kept even if the file ended early.
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
}

PixelFont* FontTable::findFont(const char* key) const {
    for (PixelFont* f : fonts_)
        if (compareNoCase(f->key, key) == 0) return f;
    return nullptr;
}

void FontTable::clearFonts() {
    for (PixelFont* f : fonts_)
        delete f;
    fonts_.clear();
}
