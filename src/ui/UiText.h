#pragma once
class UiWindow;

// Formatted text in a pixel font inside a UI window, one GL point per set
// glyph pixel. flags: "TEX" textured glyphs (when the window has textured
// text), "XC" centred horizontally; any order and case. y counts down from the
// window's top edge. An unknown font draws nothing.
int drawText(UiWindow* window, const char* fontKey, float x, float y, const char* flags, const char* format,
             ...) __attribute__((format(printf, 6, 7)));
