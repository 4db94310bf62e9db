/*
 * Draws printf-style text in a pixel font inside one window. It formats the text, aims the
 * viewport at the window's pixels and an orthographic projection at its placed size, and plots
 * each set glyph pixel as one GL point. Afterwards it pops the pushed matrices and puts the
 * viewport back.
 */
#include "ui/UiText.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

#include "render/Renderer.h"
#include "render/PixelFont.h"
#include "scripting/WordList.h"
#include "ui/UiLayer.h"
#include "ui/UiWindow.h"

int drawText(UiWindow* window, const char* fontKey, float x, float y, const char* flags, const char* format,
             ...) {
    if (!window || !window->layer) return 0;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is cut.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PixelFont* font = window->layer->fonts.findFont(fontKey);
    Renderer* r = window->layer->engine ? window->layer->engine->frameRenderer() : nullptr;
    // The function returns 0 whether or not anything was drawn.
    if (!font || !r) return 0;

    int saved[4];
    r->getViewport(saved);
    r->setViewport(window->pixelRect);
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);

    bool textured = false, centred = false;
    WordList words;
    int n = flags && *flags ? words.split(flags) : 0;
    for (int i = 0; i < n; ++i) {
        if (words.isWord(i, "TEX") == 0) textured = true;
        if (words.isWord(i, "XC") == 0) centred = true;
    }
    // TEX takes effect only when the window also has texturedText; otherwise the glyphs use the
    // window's text colour.
    if (textured && window->texturedText) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, window->textTexture);
        glDisable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_COLOR_MATERIAL);
        glColor4fv(window->textColour);
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const float w = window->placedRect[2], h = window->placedRect[3];
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Coordinates are in placed units, so x and y match the window's layout size while the
    // viewport maps them to pixels.
    glOrtho(0.0, w, 0.0, h, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);

    float x0 = x;
    // y counts down from the top: a height of 100 and y 10 put the first glyph row at 90, and each
    // further row one unit lower.
    const float top = h - y;
    // Centring example: width 200, text 60 wide and x 3 give an x0 of 73.
    if (centred) x0 = (w - static_cast<float>(font->measure(text, nullptr, 0))) / 2.0f + x;
    for (int c = 0; text[c]; ++c) {
        const int ch = static_cast<unsigned char>(text[c]);
        const PixelGlyph& g = font->glyphs[ch];
        glBegin(GL_POINTS);
        for (int col = 0; col < g.width; ++col)
            for (int row = 0; row < font->height; ++row)
                if (font->isSet(ch, col, row)) {
                    // Column and row are normalised by the glyph's size, so a bound texture spans
                    // each glyph once.
                    glTexCoord2f(static_cast<float>(col) / g.width,
                                 1.0f - static_cast<float>(row) / font->height);
                    glVertex3f(x0 + col, top - row, 0.0f);
                }
        glEnd();
        // The next character is passed as well (0 at the end), so the advance can depend on the
        // pair.
        x0 += static_cast<float>(font->advance(ch, static_cast<unsigned char>(text[c + 1])));
    }

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // These states are set to fixed values, not to whatever they were before the call.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    r->setViewport(saved);
    return 0;
}
