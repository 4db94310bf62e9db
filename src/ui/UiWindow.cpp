#include "ui/UiWindow.h"

#include <GL/gl.h>

#include "render/Renderer.h"
#include "base/TextHelpers.h"
#include "base/TextureStore.h"
#include "ui/UiLayer.h"

namespace {
float colourComponent(float c) {
    return c > 1.0f ? c / 255.0f : c;
}

void fullQuad(float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(w, 0);
    glTexCoord2f(1, 1);
    glVertex2f(w, h);
    glTexCoord2f(0, 1);
    glVertex2f(0, h);
    glEnd();
}

void texturedQuad(const WindowFill& fill, float w, float h) {
    TextureStore* lib = fill.layer ? fill.layer->textureLibrary : nullptr;
    if (!lib) return;
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glBindTexture(GL_TEXTURE_2D, lib->glTextureOf(fill.texture));
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    fullQuad(w, h);
}
} // namespace

int WindowFill::setTexture(const char* fileName) {
    TextureStore* lib = layer ? layer->textureLibrary : nullptr;
    if (!lib) return -1;
    // Loading before letting go keeps a picture that is set again shared
    // (its frame range and playing state with it) instead of freeing and
    // decoding it anew.
    const int loaded = lib->load(fileName, "T");
    releaseTexture();
    texture = loaded;
    return texture > 0 ? 0 : -1;
}

void WindowFill::releaseTexture() {
    TextureStore* lib = layer ? layer->textureLibrary : nullptr;
    if (lib && texture > 0) lib->release(texture);
    texture = -1;
}

void WindowFill::setColour(float r, float g, float b, float a) {
    colour[0] = colourComponent(r);
    colour[1] = colourComponent(g);
    colour[2] = colourComponent(b);
    colour[3] = colourComponent(a);
}

UiWindow::UiWindow() = default;

UiWindow::~UiWindow() {
    background.releaseTexture();
    overlay.releaseTexture();
}

UiWindow* UiWindow::child(int index) const {
    return index >= 0 && index < childTotal ? children[index] : nullptr;
}

int UiWindow::handleEvent(UiWindow*, int, long, long) {
    return 0;
}

void UiWindow::show(int flag) {
    handleEvent(this, kUiEventVisibility, flag, 0);
    setVisible(flag);
}

int UiWindow::addChild(UiWindow* window) {
    if (!window || childTotal >= kMaxChildren) return -1;
    children[childTotal++] = window;
    return 0;
}

int UiWindow::removeChild(UiWindow* window) {
    for (int i = 0; i < childTotal; ++i) {
        if (children[i] != window) continue;
        for (int j = i; j + 1 < childTotal; ++j)
            children[j] = children[j + 1];
        children[--childTotal] = nullptr;
        return 0;
    }
    return -1;
}

int UiWindow::isPermanent() const {
    if (layer && this == &layer->root) return 1; // a member of the layer, never on the heap
    return compareNoCase(name, "mainMenu") == 0 ? 1 : 0;
}

int UiWindow::close() {
    if (isPermanent()) return -1;
    if (noParentNotify && parent) parent->handleEvent(this, kUiEventChildClosing, 0, 0);
    if (parent) {
        parent->removeChild(this);
        parent = nullptr;
    }
    // A closed window is gone with its children: nothing else owns them, and
    // keeping them would lose their memory (and their textures) for good.
    destroy();
    return 0;
}

void UiWindow::destroy() {
    while (childTotal > 0) {
        UiWindow* c = children[childTotal - 1];
        removeChild(c);
        c->parent = nullptr;
        c->destroy();
    }
    if (layer && layer->lastCreated == this) layer->lastCreated = nullptr;
    delete this;
}

void UiWindow::setName(const char* value) {
    copyText(name, sizeof name, value);
}
void UiWindow::setText(const char* value) {
    copyText(text, sizeof text, value);
}

void UiWindow::setTextColour(float r, float g, float b, float a) {
    textColour[0] = colourComponent(r);
    textColour[1] = colourComponent(g);
    textColour[2] = colourComponent(b);
    textColour[3] = colourComponent(a);
}

void UiWindow::drawStandardLook() {
    const float w = placedRect[2], h = placedRect[3];
    // A picture fills its window once, whatever texture matrix a scene left.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, w, 0.0, h, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    if (background.colourOn) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        glColor4fv(background.colour);
        fullQuad(w, h);
    }
    if (background.textureOn) texturedQuad(background, w, h);
    // Plain and static windows draw no text of their own.
    if (overlay.textureOn) texturedQuad(overlay, w, h);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

int UiWindow::draw() {
    drawStandardLook();
    return 0;
}

int UiSceneView::handleEvent(UiWindow* source, int code, long a, long b) {
    (void)source, (void)a, (void)b;
    if (code == kUiEventCreated) background.setTextureOn(0);
    if (code == kUiEventChildClosing) setVisible(1);
    return 0;
}

int UiSceneView::draw() {
    drawStandardLook();
    Renderer* r = layer && layer->engine ? layer->engine->frameRenderer() : nullptr;
    if (!r) return -1;
    return r->drawSceneView(layer->engine->frameScene());
}
