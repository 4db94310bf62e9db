/*
 * Holds the window tree under root and runs it every frame. createWindow picks the window class
 * from a kind word and hands the window to addWindow. addWindow ties it to this layer, copies the
 * defaults, links it under its parent, reads its flag words and sends the created event. process
 * needs the engine that init sets: it blinks the caret and lays out the whole tree from the
 * renderer's viewport. draw then walks the same tree, giving each visible window its own pixel
 * viewport.
 */
#include "ui/UiLayer.h"

#include <new>

#include "render/Renderer.h"
#include "base/TextHelpers.h"
#include "base/TextureStore.h"
#include "scripting/WordList.h"

UiLayer::UiLayer() {
    // The root is a member rather than a heap window. It starts visible, because a hidden window
    // keeps its whole subtree from being drawn.
    root.setName("_MAIN_UI_SCREEN_");
    root.visible = 1;
    root.layer = this;
}

UiWindow* UiLayer::createWindow(const char* kind, const char* name, UiWindow* parent, const char* text,
                                float x, float y, float width, float height, const char* flags) {
    // Kind words compare without case. If allocation fails, null is returned before anything is
    // set.
    UiWindow* w = compareNoCase(kind, "static") == 0 ? new (std::nothrow) UiStaticWindow()
                                                     : new (std::nothrow) UiWindow();
    if (!w) return nullptr;
    // Buttons, edit texts and lists are plain windows whose look draws their text.
    if (compareNoCase(kind, "button") == 0) w->kind = kUiKindButton;
    if (compareNoCase(kind, "edit") == 0) w->kind = kUiKindEdit;
    if (compareNoCase(kind, "list") == 0) w->kind = kUiKindList;
    return addWindow(name, w, parent, text, x, y, width, height, flags);
}

UiWindow* UiLayer::addWindow(const char* name, UiWindow* window, UiWindow* parent, const char* text, float x,
                             float y, float width, float height, const char* flags) {
    if (!window) return nullptr;
    window->layer = this;
    window->background.layer = this;
    window->overlay.layer = this;
    window->setName(name);
    window->setText(text);
    // The text colour is copied at creation, so a later setDefaultTextColour leaves existing
    // windows unchanged.
    for (int i = 0; i < 4; ++i)
        window->textColour[i] = defaultTextColour[i];
    window->textTexture = 0;
    // New windows start hidden unless the flags contain VI.
    window->visible = 0;
    window->parent = parent;
    setLayoutRect(window, x, y, width, height);
    // A parent with 64 children already keeps the window out of the tree.
    if (parent) parent->addChild(window);
    WordList words;
    // A null or empty flags string yields no words. isWord returns 0 on a match, like a compare,
    // and unknown words are ignored.
    int n = flags && *flags ? words.split(flags) : 0;
    for (int i = 0; i < n; ++i) {
        if (words.isWord(i, "VI") == 0) window->visible = 1;
        if (words.isWord(i, "NOP") == 0) window->noParentNotify = 1;
        if (words.isWord(i, "TTEX") == 0) window->texturedText = 1;
    }
    lastCreated = window;
    // The created event comes last, so a handler already sees the name, rects, parent and flags.
    window->handleEvent(window, kUiEventCreated, 0, 0);
    return window;
}

UiWindow* UiLayer::createWindowUnder(const char* kind, const char* name, const char* parentName,
                                     const char* text, float x, float y, float width, float height,
                                     const char* flags) {
    // A null or empty parent name, or a name that is not found, puts the window under the root.
    UiWindow* parent = parentName && *parentName ? findWindow(&root, parentName) : nullptr;
    return createWindow(kind, name, parent ? parent : &root, text, x, y, width, height, flags);
}

UiWindow* UiLayer::findWindow(UiWindow* from, const char* name) {
    if (!from || !name) return nullptr;
    // Names are stored cut to the window's field; a long name finds the
    // window it named.
    char cut[UiWindow::kNameSize];
    copyText(cut, sizeof cut, name);
    return findCut(from, cut);
}

UiWindow* UiLayer::findCut(UiWindow* from, const char* name) {
    if (!from) return nullptr;
    // The search is depth-first, visiting a window before its children, and ignores case; with
    // duplicate names, the first in that order wins.
    if (compareNoCase(from->name, name) == 0) return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (UiWindow* found = findCut(from->child(i), name)) return found;
    return nullptr;
}

void UiLayer::setLayoutRect(UiWindow* w, float x, float y, float width, float height) {
    // The placed rect equals the layout rect until the next layout overwrites it.
    w->layoutRect[0] = w->placedRect[0] = x;
    w->layoutRect[1] = w->placedRect[1] = y;
    w->layoutRect[2] = w->placedRect[2] = width;
    w->layoutRect[3] = w->placedRect[3] = height;
}

int UiLayer::setFontTexture(const char* fileName) {
    if (!textureLibrary) return -1;
    // Load first: setting the same font texture again keeps it shared
    // instead of freeing and decoding it anew.
    const int loaded = textureLibrary->load(fileName, "T");
    // Even when loading fails, the old texture is released and fontTexture takes the failed value;
    // releaseFontTexture later skips it because it is not above 0.
    releaseFontTexture();
    fontTexture = loaded;
    return fontTexture > 0 ? 0 : -1;
}

void UiLayer::releaseFontTexture() {
    if (textureLibrary && fontTexture > 0) textureLibrary->release(fontTexture);
    fontTexture = -1;
}

void UiLayer::setDefaultTextColour(float r, float g, float b, float a) {
    defaultTextColour[0] = r;
    defaultTextColour[1] = g;
    defaultTextColour[2] = b;
    defaultTextColour[3] = a;
}

void UiLayer::closeAll() {
    // The scene view goes too: this is the layer's shut-down.
    while (root.childTotal > 0) {
        // Taking the last child each time means removeChild has nothing to shift.
        UiWindow* c = root.children[root.childTotal - 1];
        root.removeChild(c);
        c->parent = nullptr;
        c->destroy();
    }
}

int UiLayer::init(Engine* e) {
    // process returns -1 and drawWindow draws nothing until this sets engine.
    engine = engineContext(e);
    return 0;
}

void UiLayer::layoutWindow(UiWindow* w, UiWindow* p) {
    // Layout y counts down from the parent's top, while placed y counts up from its bottom: with a
    // parent height of 480, y 10 and height 50 give a placed y of 420.
    float placed[4] = {w->layoutRect[0], p->layoutRect[3] - (w->layoutRect[1] + w->layoutRect[3]),
                       w->layoutRect[2], w->layoutRect[3]};
    for (int i = 0; i < 4; ++i)
        w->placedRect[i] = placed[i];
    const int* pr = p->pixelRect;
    const float pw = p->placedRect[2], ph = p->placedRect[3];
    int px[4];
    // Placed units scale to the parent's pixels: with a parent placed width of 640 over 1280
    // pixels, x 100 lands 200 pixels past the parent's left pixel. A parent of zero placed size
    // gives zero offset and zero size.
    px[0] = pr[0] + static_cast<int>(pw != 0.0f ? static_cast<float>(pr[2]) * (placed[0] / pw) : 0.0f);
    px[1] = pr[1] + static_cast<int>(ph != 0.0f ? static_cast<float>(pr[3]) * (placed[1] / ph) : 0.0f);
    px[2] = static_cast<int>(pw != 0.0f ? static_cast<float>(pr[2]) * (placed[2] / pw) : 0.0f);
    px[3] = static_cast<int>(ph != 0.0f ? static_cast<float>(pr[3]) * (placed[3] / ph) : 0.0f);
    for (int i = 0; i < 4; ++i)
        w->pixelRect[i] = px[i];
    // onLayout sees this window's new rects. Children are laid out afterwards because their pixels
    // are derived from this window's pixelRect.
    w->onLayout();
    for (int i = 0; i < w->childCount(); ++i)
        layoutWindow(w->child(i), w);
}

void UiLayer::layout(const int viewport[4]) {
    for (int i = 0; i < 4; ++i)
        root.pixelRect[i] = viewport[i];
    layoutWindow(&root, &root);
}

int UiLayer::process() {
    if (!engine) return -1;
    const double now = engine->frameNow();
    // The caret flips once more than blinkInterval has passed on frameNow's clock since the last
    // flip.
    if (now > lastBlink + blinkInterval) {
        caretOn = !caretOn;
        lastBlink = now;
    }
    int vp[4] = {0, 0, 0, 0};
    // Without a renderer the viewport stays all zeros, so every window lays out to zero pixel
    // size.
    if (Renderer* r = engine->frameRenderer()) r->getViewport(vp);
    layout(vp);
    return 0;
}

void UiLayer::drawWindow(UiWindow* w) {
    // A hidden window skips its whole subtree, visible children included.
    if (!w->visible) return;
    Renderer* r = engine ? engine->frameRenderer() : nullptr;
    // Without a renderer nothing is drawn, but the walk still goes on into the children.
    if (r) {
        int saved[4];
        r->getViewport(saved);
        r->setViewport(w->pixelRect);
        w->draw();
        // Restoring the viewport means the next sibling, and anything drawn after the tree, starts
        // from the viewport in place before this window.
        r->setViewport(saved);
    }
    for (int i = 0; i < w->childCount(); ++i)
        drawWindow(w->child(i));
}

int UiLayer::draw() {
    drawWindow(&root);
    return 0;
}
