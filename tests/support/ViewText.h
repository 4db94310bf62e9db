#pragma once
// Text the view draws in its own bitmap font (white 8 x 13 glyphs, 10 pixels
// apart), read from a screenshot: status lines, hints and the render's count.
#include <string>

#include "support/DesktopSession.h"

// Whether the shot shows the text with the top left of its first glyph cell
// at (x0, y0): every pixel of the line, ink and gap, must agree.
bool showsViewText(const Shot& s, int x0, int y0, const std::string& text);
// Whether the shot shows the text anywhere; where, when asked.
bool findViewText(const Shot& s, const std::string& text, int* x = nullptr, int* y = nullptr);
