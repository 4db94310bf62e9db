#pragma once
// Pixel fonts of the in-scene UI: each glyph a small bitmap, with an optional
// kerning that closes the gap between neighbouring glyphs row by row.
#include <cstdint>
#include <vector>

struct PixelGlyph {
    int width = 0;
    int rowBytes = 0;
    std::vector<uint8_t> bitmap; // height x rowBytes, row 0 the top, bit 7 the leftmost pixel
    std::vector<int> leftmost;   // per row: first set column, or width when the row is empty
    std::vector<int> rightmost;  // per row: last set column, or 0 when the row is empty
};

class PixelFont {
  public:
    char key[256] = "";
    char name[257] = "";
    int height = 0;
    int ascent = 0, descent = 0, maxwidth = 0, avewidth = 0;
    int kerning = 0;
    PixelGlyph glyphs[256];

    // Horizontal advance after glyph ch when next follows (next 0: end of text).
    int advance(int ch, int next) const;
    // Width - 1 of the text (at least 0); positions[i] receives the x offset of character i.
    int measure(const char* text, int* positions, int maxPositions) const;
    int isSet(int glyph, int x, int y) const;
};

class FontTable {
  public:
    static constexpr int kMaxFonts = 1000;
    ~FontTable() { clearFonts(); }
    // Index of the new font, -2 with a full table, -3 when memory is short, -4 when the file cannot be read.
    int loadFont(const char* fileName, const char* key);
    PixelFont* findFont(const char* key) const;
    void clearFonts();
    int count() const { return static_cast<int>(fonts_.size()); }

  private:
    std::vector<PixelFont*> fonts_;
};
