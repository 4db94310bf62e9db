#include "ui/UiWindow.h"

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "render/PixelFont.h"
#include "render/Renderer.h"
#include "base/TextHelpers.h"
#include "base/TextureStore.h"
#include "ui/UiLayer.h"
#include "ui/UiListItems.h"
#include "ui/UiText.h"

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
    delete items;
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
    // The scene view by what it is: a script may name a picture "mainMenu".
    return dynamic_cast<const UiSceneView*>(this) ? 1 : 0;
}

int UiWindow::close() {
    if (isPermanent()) return -1;
    if (noParentNotify && parent) parent->handleEvent(this, kUiEventChildClosing, 0, 0);
    if (UiWindow* other = attachedTo) {
        attachedTo = nullptr;
        other->show(1);
        other->handleEvent(this, kUiEventAttachedClosed, 0, 0);
    }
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
    detachOthers();
    delete this;
}

namespace {
void forgetLinksTo(UiWindow* from, const UiWindow* gone) {
    if (!from) return;
    if (from->attachedTo == gone) from->attachedTo = nullptr;
    for (int i = 0; i < from->childCount(); ++i)
        forgetLinksTo(from->child(i), gone);
}
} // namespace

void UiWindow::detachOthers() {
    // A window closed later must not show this one after it is gone.
    if (layer) forgetLinksTo(&layer->root, this);
}

void UiWindow::attachTo(UiWindow* other) {
    attachedTo = other == this ? nullptr : other;
}

int UiWindow::addItem(const char* value) {
    if (!items) items = new (std::nothrow) UiListItems();
    return items ? items->add(value) : -1;
}

void UiWindow::clearItems() {
    if (items) items->clear();
    first = 0;
    selected = -1;
}

int UiWindow::itemCount() const {
    return items ? items->count() : 0;
}

const char* UiWindow::item(int index) const {
    return items ? items->item(index) : nullptr;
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

namespace {
// The window's placed size as the drawing space (0..w, 0..h, depth 0..1),
// with an identity texture matrix, so a picture fills its window once
// whatever texture matrix a scene left. Every matrix is popped again.
class WindowSpace {
  public:
    WindowSpace(float w, float h) {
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
    }
    ~WindowSpace() {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    WindowSpace(const WindowSpace&) = delete;
    WindowSpace& operator=(const WindowSpace&) = delete;
};

// Untextured drawing in a plain colour.
void plainColour(float r, float g, float b, float a) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glColor4f(r, g, b, a);
}

// The UI's text font; its key compares without case.
constexpr const char* kFont = "defFont";
constexpr int kListRowHeight = 32;
constexpr float kTextInset = 3.0f;
} // namespace

void UiWindow::drawStandardLook() {
    const float w = placedRect[2], h = placedRect[3];
    {
        WindowSpace space(w, h);
        if (background.colourOn) {
            plainColour(background.colour[0], background.colour[1], background.colour[2],
                        background.colour[3]);
            glDisable(GL_BLEND);
            fullQuad(w, h);
        }
        if (background.textureOn) texturedQuad(background, w, h);
    }
    drawKindText();
    if (overlay.textureOn) {
        WindowSpace space(w, h);
        texturedQuad(overlay, w, h);
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

void UiWindow::drawKindText() {
    // Plain and static windows draw no text of their own.
    if (kind == kUiKindButton) drawButtonText();
    if (kind == kUiKindEdit) drawEditText();
    if (kind == kUiKindList) drawListText();
}

namespace {
PixelFont* uiFont(const UiWindow* w) {
    return w->layer ? w->layer->fonts.findFont(kFont) : nullptr;
}
} // namespace

void UiWindow::drawButtonText() {
    PixelFont* font = uiFont(this);
    if (!font) return;
    // The caption sits in the middle; the textured copy 3 units below it
    // reads as its shadow or relief. Held down, both move left.
    const float x = state ? 0.0f : kTextInset;
    const float y = (placedRect[3] - static_cast<float>(font->height)) / 2.0f;
    drawText(this, kFont, x, y, "XC", "%s", text);
    drawText(this, kFont, x, y + 3.0f, "XC TEX", "%s", text);
}

void UiWindow::drawEditText() {
    PixelFont* font = uiFont(this);
    if (!font) return;
    const float h = placedRect[3];
    const float y = (h - static_cast<float>(font->height)) / 2.0f;
    drawText(this, kFont, kTextInset, y, "TEX", "%s", text);
    if (caretOff || !layer->caretOn) return;
    // The caret stands where the character after it starts: after the whole
    // text when it is at the end.
    int positions[kNameSize] = {};
    const int length = static_cast<int>(std::strlen(text));
    const int at = cursor < 0 ? 0 : (cursor > length ? length : cursor);
    const int last = font->measure(text, positions, kNameSize);
    const int offset = at < length ? positions[at] : (length > 0 ? last + 1 : 0);
    const float x = kTextInset + static_cast<float>(offset) + 0.5f;
    WindowSpace space(placedRect[2], h);
    plainColour(0, 1, 0, 1);
    glDisable(GL_BLEND);
    glBegin(GL_LINES);
    glVertex2f(x, 0.0f);
    glVertex2f(x, h);
    glEnd();
}

void UiWindow::drawListText() {
    PixelFont* font = uiFont(this);
    if (!font) return;
    const float w = placedRect[2], h = placedRect[3];
    const float inRow = (static_cast<float>(kListRowHeight) - static_cast<float>(font->height)) / 2.0f;
    // Only rows that fit whole are shown.
    for (int row = 0; (row + 1) * kListRowHeight <= h; ++row) {
        const int index = first + row;
        const char* line = item(index);
        if (!line) break;
        const float top = static_cast<float>(row * kListRowHeight);
        drawText(this, kFont, kTextInset, top + inRow, "", "%s", line);
        if (index != selected) continue;
        WindowSpace space(w, h);
        plainColour(1, 1, 1, 0.5f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_QUADS);
        glVertex2f(0, h - top - kListRowHeight);
        glVertex2f(w, h - top - kListRowHeight);
        glVertex2f(w, h - top);
        glVertex2f(0, h - top);
        glEnd();
        glDisable(GL_BLEND);
    }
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
