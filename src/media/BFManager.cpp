/*
 * Script built-ins that put pictures in named windows under two root windows, one behind the scene
 * and one in front, and drive playback of the textures those windows show. tryCommand matches the
 * built-in's name against kBuiltins, reads its arguments by signature and hands them to add,
 * close, setVisible or setColour, or, for the playback built-ins, to the texture library through
 * the texture of the named window. Each method checks the pointers it needs (ui, the roots,
 * library, engine) and does nothing, or returns -1, while they are null.
 */
#include "media/BFManager.h"

#include <cstdio>
#include <cstring>

#include "base/EngineContext.h"
#include "base/TextHelpers.h"
#include "media/TextureLibrary.h"
#include "render/Renderer.h"
#include "scripting/BuiltinCall.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "ui/UiLayer.h"
#include "ui/UiWindow.h"

namespace {

// Indices into kBuiltins, in the same order; tryCommand treats every entry from kSetRange on as a
// playback built-in, so a new non-playback built-in must go before kSetRange.
enum Builtin {
    kAdd,
    kClose,
    kShow,
    kHide,
    kSetColour,
    kSetRange,
    kPlay,
    kPause,
    kStop,
    kSeek,
    kSeekRel,
    kBuiltinCount
};

const BuiltinSignature kBuiltins[kBuiltinCount] = {
    {"BFAdd", "SSSFFFFS"}, {"BFClose", "S"},         {"BFShow", "S"},     {"BFHide", "S"},
    {"BGSetColor", "FFF"}, {"BFSetRange", "SIIISF"}, {"BFPlay", "SI"},    {"BFPause", "S"},
    {"BFStop", "S"},       {"BFSeek", "SI"},         {"BFSeekRel", "SI"},
};

// Size of each buffer that a text argument is copied into.
constexpr size_t kArgText = 256;

} // namespace

int BFManager::init(Engine* e) {
    engine = engineContext(e);
    return 0;
}

int BFManager::shutDown() {
    reset();
    return 0;
}

void BFManager::reset() {
    // Mid grey is the clear colour reset returns to; the root windows stay, only their contents
    // go.
    if (Renderer* r = engine ? engine->frameRenderer() : nullptr) r->setClearColour(0.5f, 0.5f, 0.5f);
    if (bgRoot) closeChildren(bgRoot);
    if (fgRoot) closeChildren(fgRoot);
}

void BFManager::closeChildren(UiWindow* w) {
    // Walks from the last child down, so a child that closing takes out of the list does not shift
    // the children still to visit.
    for (int i = w->childCount() - 1; i >= 0; --i) {
        UiWindow* c = w->child(i);
        if (!c) continue;
        // The roots stay for the next BFAdd; emptied, they lose their pictures.
        if (c == bgRoot || c == fgRoot) {
            closeChildren(c);
            continue;
        }
        // The layer's own windows (the scene view) refuse to close and stay.
        c->close();
    }
}

UiWindow* BFManager::findBelow(UiWindow* root, const char* name) {
    // Searches the subtrees of root's children, not root itself, so the root's own name never
    // matches; the first match in child order wins.
    for (int i = 0; i < root->childCount(); ++i)
        if (UiWindow* found = ui->findWindow(root->child(i), name)) return found;
    return nullptr;
}

int BFManager::add(const char* layer, const char* name, const char* file, float x, float y, float w,
                   float h) {
    if (!ui || !layer || !name || !file) return -1;
    char path[512];
    // The media directory is put directly in front of the file name; snprintf cuts the joined path
    // at 511 characters.
    std::snprintf(path, sizeof path, "%s%s", mediaDirectory ? mediaDirectory : "", file);
    UiWindow* root = nullptr;
    if (compareNoCase(layer, "_BG_") == 0) root = bgRoot;
    if (compareNoCase(layer, "_FG_") == 0) root = fgRoot;
    if (!root) return -1;
    UiWindow* window = findBelow(root, name);
    if (!window) {
        // Fractions of the root: its layout size is the unit of its children.
        const float rw = root->layoutRect[2], rh = root->layoutRect[3];
        // Example: a root 640 wide with x 0.25 and w 0.5 gives a window at 160 that is 320 wide.
        window = ui->createWindow("window", name, root, "caption", x * rw, y * rh, w * rw, h * rh, "VI");
        if (!window) return -1;
        // A root that already holds all the windows it can keeps a new one
        // out; nothing would ever draw or free it.
        if (root->child(root->childCount() - 1) != window) {
            window->close();
            return -1;
        }
    }
    window->background.setTexture(path);
    // A picture that cannot be read leaves the window empty, not a white
    // rectangle where the last picture was.
    window->background.setTextureOn(window->background.texture > 0 ? 1 : 0);
    // A picture that fails to load still leaves the window in place, so a later BFAdd with the
    // same name can reuse it.
    return window->background.texture > 0 ? 0 : -1;
}

int BFManager::close(const char* name) {
    // The name is looked up in the whole window tree, not just below the two roots, so any named
    // window can be emptied and closed; a root is only emptied.
    UiWindow* w = ui && name ? ui->findWindow(&ui->root, name) : nullptr;
    if (!w) return -1;
    closeChildren(w);
    if (w != bgRoot && w != fgRoot) w->close();
    return 0;
}

int BFManager::setVisible(const char* name, int visible) {
    // Like close, this finds the name anywhere in the window tree.
    UiWindow* w = ui && name ? ui->findWindow(&ui->root, name) : nullptr;
    if (!w) return -1;
    w->setVisible(visible);
    return 0;
}

int BFManager::setColour(float r, float g, float b) {
    Renderer* renderer = engine ? engine->frameRenderer() : nullptr;
    if (!renderer) return -1;
    renderer->setClearColour(r, g, b);
    return 0;
}

int BFManager::textureOf(const char* name) {
    UiWindow* w = ui && name ? ui->findWindow(&ui->root, name) : nullptr;
    // Only a positive texture index counts as showing a texture; zero or below gives -1.
    return w && w->background.texture > 0 ? w->background.texture : -1;
}

int BFManager::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    // 0 tells the caller the text names no built-in here, so another provider can try it; 1 means
    // it was matched, and signatureOnly stops there without running it.
    const int which = matchBuiltin(text, signatureOnly, kBuiltins, kBuiltinCount);
    if (which < 0) return 0;
    if (signatureOnly || !arguments) return 1;
    const BuiltinArgs a(arguments, kBuiltins[which].signature);
    char s0[kArgText], s1[kArgText], s2[kArgText];
    a.text(0, s0, sizeof s0);
    // The playback built-ins only reach windows that show a texture.
    const int texture = which >= kSetRange ? textureOf(s0) : -1;
    switch (which) {
    case kAdd:
        add(s0, a.text(1, s1, sizeof s1), a.text(2, s2, sizeof s2), a.f(3), a.f(4), a.f(5), a.f(6));
        break;
    case kClose:
        close(s0);
        break;
    case kShow:
    case kHide:
        setVisible(s0, which == kShow ? 1 : 0);
        break;
    case kSetColour:
        setColour(a.f(0), a.f(1), a.f(2));
        break;
    case kSetRange:
        if (library && texture > 0)
            library->setRange(texture, a.i(1), a.i(2), a.i(3), a.text(4, s1, sizeof s1), a.f(5));
        break;
    case kPlay:
        if (library && texture > 0) library->play(texture, a.i(1));
        break;
    case kPause:
        if (library && texture > 0) library->play(texture, 0);
        break;
    case kStop:
        if (library && texture > 0) library->stop(texture);
        break;
    case kSeek:
        if (library && texture > 0) library->seek(texture, a.i(1));
        break;
    case kSeekRel:
        if (library && texture > 0) library->seekRelative(texture, a.i(1));
        break;
    default:
        break;
    }
    // The result is INT 0 whatever happened, failed or not.
    arguments->result().setInt(0);
    return 1;
}
