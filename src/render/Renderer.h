#pragma once
// The Engine's one OpenGL drawing object, bound to the 3D view's window.
#include <cstdarg>
#include <cstdint>

#include "platform/Win.h"

class Image;

// The window the Renderer draws into and its drawable size.
struct GlWindow {
    platform::WindowHandle window = nullptr;
    int attached = 0;
    int width = 0;
    int height = 0;
    unsigned fontBase = 0;
};

class Renderer {
public:
    GlWindow gl;
    int viewport[4] = {0, 0, 0, 0};
    float clearColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    int textureFilter = 1; // 0 nearest, 1 linear, 2 linear with mipmaps
    char lastError[256] = "";

    // Binds to a window and sets the initial GL state; 0, or -1 when the window
    // has no GL surface to draw into.
    int attach(platform::WindowHandle window);
    int beginFrame();
    int endFrame();
    int resize(int width, int height);
    int setViewport(const int rect[4]);
    int getViewport(int rect[4]) const;
    // Components above 1 are taken as 0..255 and divided by 255; below 0 become 0.
    void setClearColour(float r, float g, float b);
    int checkGlError(char* textOut);
    // Text in the built-in 8 x 13 bitmap font, formatted with printf rules.
    // printAt places the first character's origin at pixel (x, y) from the
    // lower-left corner; printLine at column * 8, height - row * 12 - 12, so
    // row 0 is the top line. Texts longer than 1023 characters are cut.
    int printAt(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int printLine(int column, int row, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int release();

    // Textures
    int createTexture(unsigned* name, const Image* image);
    void deleteTexture(unsigned name);
    // An opaque textured rectangle in view units (0..1, origin lower left).
    int drawScreenImage(unsigned texture, float x, float y, float w, float h);
    // A textured rectangle in view units at depth z, optionally alpha-tested and blended.
    int drawLayerQuad(unsigned texture, int withAlpha, float x, float y, float z, float w, float h);

    int isAttached() const { return gl.attached; }

private:
    void printv(int x, int y, const char* format, va_list args);
};

// Name of a GL error code as the program reports it.
const char* glErrorName(unsigned code);
