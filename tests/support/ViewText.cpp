/*
 * Compares a screenshot pixel by pixel against the view's bitmap font, either at one position or
 * by scanning every position for the first match.
 */
#include "support/ViewText.h"

namespace {
// The view's own text font: 8 x 13 glyphs for the codes 32 to 126, 10
// pixels apart, rows bottom first, bit 7 the leftmost pixel.
const unsigned char kGlyphs[95][13] = {
#include "render/BitmapFontGlyphs.inc"
};
} // namespace

bool showsViewText(const Shot& s, int x0, int y0, const std::string& text) {
    const int width = static_cast<int>(text.size()) * 10;
    // Every glyph cell of the line must lie inside the shot, and text that would cross an edge is
    // reported as absent; empty text matches at any in-bounds spot.
    if (x0 < 0 || y0 < 0 || x0 + width > s.width || y0 + 13 > s.height) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) return false;
        for (int row = 0; row < 13; ++row) {
            // Glyph rows are stored bottom first, so the top screen row reads stored row 12.
            const unsigned char bits = kGlyphs[c - 32][12 - row];
            for (int col = 0; col < 10; ++col) {
                // Columns 8 and 9 are the gap between glyphs and must show no white.
                const bool ink = col < 8 && (bits & (0x80 >> col)) != 0;
                const uint8_t* p = s.at(x0 + static_cast<int>(i) * 10 + col, y0 + row);
                // A pixel counts as white only when each of its first three channels exceeds 200.
                const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
                if (ink != white) return false;
            }
        }
    }
    return true;
}

bool findViewText(const Shot& s, const std::string& text, int* x, int* y) {
    const int width = static_cast<int>(text.size()) * 10;
    for (int y0 = 0; y0 + 13 <= s.height; ++y0)
        for (int x0 = 0; x0 + width <= s.width; ++x0)
            if (showsViewText(s, x0, y0, text)) {
                if (x) *x = x0;
                if (y) *y = y0;
                return true;
            }
    return false;
}
