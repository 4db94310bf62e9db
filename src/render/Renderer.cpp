/*
 * Drives fixed-function OpenGL for one window. attach binds the window's surface, sets lighting,
 * culling, depth and client-array state, and compiles an 8 x 13 bitmap font into display lists
 * that printAt and printLine replay. Each frame runs from beginFrame, which clears and sets
 * texture parameters, to endFrame, which presents. Textures are created, refreshed in place or
 * uploaded afresh under the same name, filtered as textureFilter says. The 2D draws bracket their
 * work in begin2d and end2d, which push and pop the texture, projection and modelview matrices and
 * reset the shared enable state.
 */
#include "render/Renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/TextHelpers.h"
#include "image/Image.h"
#include "scene/MaterialObj.h"
#include "platform/Window.h"
#include "scene/WorldTransforms.h"

namespace {
// Glyphs for the codes 32 to 126: 13 rows each, bottom row first.
const unsigned char kBitmapFont[95][13] = {
#include "render/BitmapFontGlyphs.inc"
};

void buildBitmapFont(GlWindow* gl) {
    // A later attach rebuilds the lists in the context now current.
    if (gl->fontBase) glDeleteLists(gl->fontBase, 128);
    // There are 128 consecutive names, so once glListBase is set, byte c calls list fontBase + c;
    // only 32..126 get a bitmap.
    gl->fontBase = glGenLists(128);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Each glyph row is one byte, so unpacking needs byte alignment; the caller's setting is
    // restored afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 32; code <= 126; ++code) {
        glNewList(gl->fontBase + static_cast<GLuint>(code), GL_COMPILE);
        // The origin of 2 draws the bitmap 2 pixels below the raster position, and each glyph
        // moves that position 10 pixels right.
        glBitmap(8, 13, 0.0f, 2.0f, 10.0f, 0.0f, kBitmapFont[code - 32]);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void drawBitmapText(const GlWindow& gl, int x, int y, const char* text) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Window pixels with the origin at the lower left.
    gluOrtho2D(0.0, gl.width, 0.0, gl.height);
    glMatrixMode(GL_MODELVIEW);
    glRasterPos2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
    // Saving the list bits keeps the font's list base from affecting other display-list calls.
    glPushAttrib(GL_LIST_BIT);
    glListBase(gl.fontBase);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

bool isPowerOfTwo(int v) {
    // Only 2 to 2048 count, so sizes 1 or 4096 take the GLU path in specifyTexture.
    for (int p = 2; p <= 2048; p *= 2)
        if (v == p) return true;
    return false;
}

// Any mode other than 0 and 2 filters linearly, as mode 1 does.
void filterParameters(int mode, GLint* mag, GLint* min) {
    switch (mode) {
    case 0:
        *mag = GL_NEAREST;
        *min = GL_NEAREST;
        break;
    case 2:
        *mag = GL_LINEAR;
        *min = GL_LINEAR_MIPMAP_LINEAR;
        break;
    default:
        *mag = GL_LINEAR;
        *min = GL_LINEAR;
        break;
    }
}

// Every 2D primitive draws in view units under its own orthographic projection,
// samples its texture unshifted whatever texture matrix a scene left, and
// leaves depth testing on, texturing, alpha test and blending off.
void begin2d() {
    // end2d pops each of these pushes in the same matrix mode, so every begin2d needs its end2d.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The unit square spans the viewport, which makes view units 0..1 with the origin at the lower
    // left.
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

void end2d() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    // The default alpha function is restored so that a later enable of the test passes everything.
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
} // namespace

// Maps the standard GL error values to names; any other value reads as unknown.
const char* glErrorName(unsigned code) {
    switch (code) {
    case 0:
        return "GL_NO_ERROR";
    case 1280:
        return "GL_INVALID_ENUM";
    case 1281:
        return "GL_INVALID_VALUE";
    case 1282:
        return "GL_INVALID_OPERATION";
    case 1283:
        return "GL_STACK_OVERFLOW";
    case 1284:
        return "GL_STACK_UNDERFLOW";
    case 1285:
        return "GL_OUT_OF_MEMORY";
    default:
        return "UNKNOWN ERRCODE";
    }
}

int Renderer::attach(platform::WindowHandle window) {
    gl.window = window;
    gl.attached = 0;
    // On failure attached stays 0, and beginFrame, endFrame, resize and text drawing then skip the
    // platform and drawing calls.
    if (platform::attachSurface(window) != 0) return -1;
    gl.attached = 1;
    platform::Rect rc;
    platform::getClientRect(window, &rc);
    gl.width = rc.width();
    gl.height = rc.height();

    glShadeModel(GL_SMOOTH);
    const GLfloat white[] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
    const GLfloat origin[] = {0, 0, 0, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, origin);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // These settings replace the ones above: a positional light at (0, 10000, 10000), full
    // ambient, half diffuse, weak specular, and front materials with no highlight.
    const GLfloat high[] = {0, 10000, 10000, 1};
    const GLfloat diffuse[] = {0.5f, 0.5f, 0.5f, 1};
    const GLfloat specular[] = {0.3f, 0.3f, 0.3f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, high);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const GLfloat black[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
    // From here on every array draw reads vertices, normals and texture coordinates, so each of
    // the three needs a pointer set first.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    // Built last, once the context is current, since display lists belong to that context.
    buildBitmapFont(&gl);
    return 0;
}

int Renderer::printAt(int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    printv(x, y, format, args);
    va_end(args);
    return 0;
}

int Renderer::printLine(int column, int row, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // With height 480, row 0 is drawn at y 468 and row 2 at 444; columns step 8 pixels.
    printv(column * 8, gl.height - row * 12 - 12, format, args);
    va_end(args);
    return 0;
}

void Renderer::printv(int x, int y, const char* format, va_list args) {
    char text[1024];
    // Output past 1023 characters is cut, and the text stays terminated.
    std::vsnprintf(text, sizeof text, format, args);
    if (gl.attached) drawBitmapText(gl, x, y, text);
}

int Renderer::beginFrame() {
    if (gl.attached) platform::bindSurface(gl.window);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLint mag, min;
    filterParameters(textureFilter, &mag, &min);
    // Texture parameters belong to a texture object, so these reach whichever texture is bound
    // when the frame starts.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    return 0;
}

int Renderer::endFrame() {
    if (gl.attached) platform::presentSurface(gl.window);
    return 0;
}

int Renderer::resize(int width, int height) {
    if (gl.attached) {
        platform::bindSurface(gl.window);
        // The stored sizes and the viewport change even while unattached.
        glViewport(0, 0, width, height);
    }
    gl.width = width;
    gl.height = height;
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = width;
    viewport[3] = height;
    return 0;
}

int Renderer::setViewport(const int rect[4]) {
    for (int i = 0; i < 4; ++i)
        viewport[i] = rect[i];
    // Applied to whatever context is current, without binding the surface.
    glViewport(rect[0], rect[1], rect[2], rect[3]);
    return 0;
}

int Renderer::getViewport(int rect[4]) const {
    for (int i = 0; i < 4; ++i)
        rect[i] = viewport[i];
    return 0;
}

void Renderer::setClearColour(float r, float g, float b) {
    float c[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (c[i] < 0.0f) c[i] = 0.0f;
        // Values above 1 are read on a 0..255 scale: 255 becomes 1 and 128 about 0.502, while
        // exactly 1 stays 1.
        if (c[i] > 1.0f) c[i] /= 255.0f;
        clearColour[i] = c[i];
    }
}

int Renderer::checkGlError(char* textOut) {
    // glGetError returns and clears one error flag, so one call reports at most one pending error.
    GLenum code = glGetError();
    copyText(lastError, sizeof lastError, glErrorName(code));
    if (textOut) copyText(textOut, sizeof lastError, lastError);
    return static_cast<int>(code);
}

int Renderer::release() {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_DEPTH_TEST);
    // fontBase is kept, and buildBitmapFont deletes the lists under it on the next attach.
    gl.attached = 0;
    gl.window = nullptr;
    return 0;
}

int Renderer::createTexture(unsigned* name, const Image* image) {
    if (!image || !name) return -1;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    *name = tex;
    specifyTexture(tex, image);
    return 0;
}

void Renderer::specifyTexture(unsigned tex, const Image* image) {
    glBindTexture(GL_TEXTURE_2D, tex);
    GLint mag, min;
    filterParameters(textureFilter, &mag, &min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLenum format;
    GLint components;
    // Only 3 and 4 channels upload texels; any other count leaves the name bound, with parameters
    // but no image.
    if (image->channels == 4) {
        format = GL_RGBA;
        components = 4;
    } else if (image->channels == 3) {
        format = GL_RGB;
        components = 3;
    } else {
        return; // a texture name without an image
    }
    if (!image->pixels) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // Image rows have no padding
    glTexImage2D(GL_TEXTURE_2D, 0, components, image->width, image->height, 0, format, GL_UNSIGNED_BYTE,
                 image->pixels);
    checkGlError(nullptr);
    // Sizes GL 1.1 cannot take directly are scaled to powers of two by GLU,
    // which makes every level. With a mipmapping filter a power-of-two image
    // needs those levels too, or the texture would be incomplete and show
    // nothing.
    if (!isPowerOfTwo(image->width) || !isPowerOfTwo(image->height) || textureFilter == 2) {
        // For sizes that are not powers of two, this replaces level 0 as well, with the image
        // scaled by GLU.
        gluBuild2DMipmaps(GL_TEXTURE_2D, components, image->width, image->height, format, GL_UNSIGNED_BYTE,
                          image->pixels);
    }
}

int Renderer::refreshTexture(unsigned name, const Image* image) {
    if (!image || !image->pixels) return -1;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint levelWidth = 0, levelHeight = 0, mipWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &levelHeight);
    // A nonzero width at level 1 means gluBuild2DMipmaps built a chain in specifyTexture.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &mipWidth);
    const bool hasMipmaps = mipWidth > 0;
    // In place only when the texels map one to one and no mipmap level would
    // keep showing an older frame; the filter follows the renderer's setting
    // now, not the one the texture was made with.
    if (!hasMipmaps && textureFilter != 2 && image->channels == 3 && isPowerOfTwo(image->width) &&
        isPowerOfTwo(image->height) && levelWidth == image->width && levelHeight == image->height) {
        GLint mag, min;
        filterParameters(textureFilter, &mag, &min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        return updateTexture(name, image->width, image->height, image->pixels);
    }
    if (hasMipmaps) {
        // Levels of older frames would outlive a picture that gets none, and
        // the next frame could never go in place. A fresh texture object
        // under the same name keeps the name valid for every holder.
        GLuint n = name;
        glDeleteTextures(1, &n);
    }
    specifyTexture(name, image);
    return 0;
}

int Renderer::setMaterialTexture(MaterialObj* material, const char* fileName, const char* flags) {
    if (!material) return -1;
    return material->loadTexture(fileName, flags);
}

void Renderer::materialTextureHook(void* renderer, MaterialObj* material, const char* fileName,
                                   const char* options) {
    if (renderer) static_cast<Renderer*>(renderer)->setMaterialTexture(material, fileName, options);
}

int Renderer::updateTexture(unsigned name, int width, int height, const uint8_t* pixels) {
    if (!pixels || width <= 0 || height <= 0) return -1;
    // Texturing stays enabled afterwards. The rows are read as RGB, and a size larger than level 0
    // makes GL reject the call, which checkGlError records.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    checkGlError(nullptr);
    return 0;
}

void Renderer::deleteTexture(unsigned name) {
    GLuint n = name;
    glDeleteTextures(1, &n);
}

namespace {
// The corners run counterclockwise from the lower left, so the quad faces the viewer and survives
// back-face culling.
void quad(float x, float y, float z, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x, y, z);
    glTexCoord2f(1, 0);
    glVertex3f(x + w, y, z);
    glTexCoord2f(1, 1);
    glVertex3f(x + w, y + h, z);
    glTexCoord2f(0, 1);
    glVertex3f(x, y + h, z);
    glEnd();
}

void blendOn() {
    // Texels with alpha 0 are discarded, and the rest are mixed by source alpha.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
} // namespace

int Renderer::drawLayerQuad(unsigned texture, int withAlpha, float x, float y, float z, float w, float h) {
    begin2d();
    glDisable(GL_LIGHTING);
    // White under modulation leaves texel colours as they are, with lighting off.
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (withAlpha) {
        blendOn();
    } else {
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
    }
    quad(x, y, z, w, h);
    checkGlError(nullptr);
    end2d();
    return 0;
}

int Renderer::drawScreenImage(unsigned texture, float x, float y, float w, float h) {
    // At depth 0 with no alpha test or blending.
    return drawLayerQuad(texture, 0, x, y, 0.0f, w, h);
}

int Renderer::drawLayerPixels(const Image* image, const int vp[4], float x, float y, float scaleX,
                              float scaleY) {
    if (!image || !image->pixels || !vp || image->width <= 0 || image->height <= 0) return -1;
    GLenum format;
    switch (image->channels) {
    case 3:
        format = GL_RGB;
        break;
    case 4:
        format = GL_RGBA;
        break;
    case 1:
        format = GL_LUMINANCE;
        break;
    default:
        return -1; // no layout glDrawPixels could read without running past the pixels
    }
    begin2d();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D); // texturing would apply to the drawn pixels too
    glColor4f(1, 1, 1, 1);
    glRasterPos2f(x, y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The zoom makes the image span scaleX of the viewport width: a width of 640, scale 0.5 and a
    // 160-pixel image give 2.0.
    glPixelZoom(static_cast<float>(vp[2]) * scaleX / static_cast<float>(image->width),
                static_cast<float>(vp[3]) * scaleY / static_cast<float>(image->height));
    glDrawPixels(image->width, image->height, format, GL_UNSIGNED_BYTE, image->pixels);
    // The zoom is reset so that later pixel draws are unscaled.
    glPixelZoom(1.0f, 1.0f);
    glFlush();
    end2d();
    return 0;
}

int Renderer::drawOverlayRect(const OverlayRect& rect) {
    begin2d();
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1, 1, 1, 1);
    if (rect.hasTexture) {
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        glBindTexture(GL_TEXTURE_2D, rect.texture);
        if (rect.hasAlpha) {
            blendOn();
        } else {
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_BLEND);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
        // Untextured rectangles always blend, so a colour alpha below 1 lets the scene show
        // through.
        glEnable(GL_COLOR_MATERIAL);
        glColor4f(rect.colour[0], rect.colour[1], rect.colour[2], rect.colour[3]);
        blendOn();
    }
    quad(rect.x, rect.y, rect.z, rect.w, rect.h);
    checkGlError(nullptr);
    end2d();
    return 0;
}

// The :: is needed because these members hide the global functions of the same names.
void Renderer::updateWorldTransforms(SceneObject* root) {
    ::updateWorldTransforms(root);
}
void Renderer::storeBindPose(SceneObject* root) {
    ::storeBindPose(root);
}
void Renderer::updateInverseOrientation(SceneObject* node) {
    ::updateInverseOrientation(node);
}
