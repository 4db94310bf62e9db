/*
 * Keeps the scene's texture slots and materials. load reads a still image, an AVI or a ".pli"
 * image list into a reference-counted slot and can upload it to the renderer; a second load of the
 * same name shares the slot unless 'u' is given. Slot 0 is never filled, so 0 or a negative index
 * means no texture, and `used` is one past the highest slot ever filled. setRange, play, seek and
 * stop only record a moving texture's frames, direction and start time; process turns elapsed time
 * into a frame, refreshes its texture and scrolls material offsets. A group is a sourceless slot
 * whose children are released with it.
 */
#include "media/TextureLibrary.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Clock.h"
#include "base/EngineContext.h"
#include "base/TextHelpers.h"
#include "render/Renderer.h"

TextureLibrary::~TextureLibrary() {
    freeAll();
}

int TextureLibrary::init(Engine* e) {
    engine = engineContext(e);
    return 0;
}

bool TextureLibrary::animating() const {
    // Groups and still images are never counted, since they lack a source or an image.
    for (int i = 1; i < used; ++i) {
        const TextureSlot* s = slots[i];
        if (s && (s->kind == 1 || s->kind == 2) && s->image && s->source && s->direction != 0) return true;
    }
    for (int i = 0; i < materialTotal; ++i) {
        const Vec3& d = materials[i]->translateDelta;
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) return true;
    }
    return false;
}

int TextureLibrary::process() {
    // One time is shared by every slot in this step.
    const double t = now();
    for (int i = 1; i < used; ++i) {
        TextureSlot* s = slots[i];
        if (s && (s->kind == 1 || s->kind == 2) && s->image && s->source) stepMovingTexture(s, t);
    }
    // Texture scrolling: the increments are per frame.
    for (int i = 0; i < materialTotal; ++i) {
        MaterialObj* m = materials[i];
        // One delta is added per call, however long the frame took, and the offset grows without
        // bound.
        m->textureOffset = vecAdd(m->textureOffset, m->translateDelta);
    }
    return 0;
}

int TextureLibrary::shutDown() {
    return freeAll();
}

int TextureLibrary::freeAll() {
    // Materials first: each gives back the texture it holds.
    for (int i = 0; i < materialTotal; ++i) {
        delete materials[i];
        materials[i] = nullptr;
    }
    materialTotal = 0;
    // Without a renderer there is no GL texture to delete, but the pictures,
    // sources and slots are freed all the same.
    for (int i = 1; i < used; ++i)
        destroySlot(i);
    return 0;
}

// Keyed by owner and name, ignoring case. An existing material is returned, and null means the
// list is full or allocation failed.
MaterialObj* TextureLibrary::materialFor(SceneObject* owner, const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < materialTotal; ++i)
        if (materials[i]->owner == owner && compareNoCase(materials[i]->name, name) == 0) return materials[i];
    if (materialTotal >= kMaxMaterials) return nullptr;
    auto* m = new (std::nothrow) MaterialObj;
    if (!m) return nullptr;
    m->library = this;
    m->owner = owner;
    m->setName(name);
    materials[materialTotal++] = m;
    return m;
}

MaterialObj* TextureLibrary::findMaterial(SceneObject* owner, const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < materialTotal; ++i) {
        // Unlike materialFor, a null owner here matches a material of any owner; the first in list
        // order wins.
        if (owner && materials[i]->owner != owner) continue;
        if (compareNoCase(materials[i]->name, name) == 0) return materials[i];
    }
    return nullptr;
}

MaterialObj* TextureLibrary::material(int index) const {
    if (index < 0 || index >= materialTotal) return nullptr;
    return materials[index];
}

// ---- Textures ----

namespace {
// True when flags hold the letter, in either case.
bool hasFlag(const char* flags, char letter) {
    if (!flags) return false;
    // Only the text is lowered, so the letter must be passed in lower case: 'T' would never match.
    for (const char* p = flags; *p; ++p)
        if (std::tolower(static_cast<unsigned char>(*p)) == letter) return true;
    return false;
}

// Case-insensitive search for a part of a name (".avi" anywhere in it).
bool containsNoCase(const char* text, const char* part) {
    if (!text || !part) return false;
    const size_t n = std::strlen(part);
    // Each start position is tried; an empty part matches any non-empty text.
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] &&
               std::tolower(static_cast<unsigned char>(p[i])) ==
                   std::tolower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == n) return true;
    }
    return false;
}

// Whether any word of the options text is the given word (ignoring case).
// Words are runs of letters, digits, "_" and "."; quotes delimit words too.
bool hasWord(const char* text, const char* word) {
    // hasWord("x loop,y", "loop") is true, but "loops" or "a.loop" is one longer word and does not
    // match.
    if (!text) return false;
    auto wordChar = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               c == '.';
    };
    const size_t n = std::strlen(word);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (!wordChar(*p)) {
            ++p;
            continue;
        }
        const unsigned char* start = p;
        while (wordChar(*p))
            ++p;
        size_t len = static_cast<size_t>(p - start);
        if (len == n) {
            bool same = true;
            for (size_t i = 0; i < n && same; ++i)
                same = std::tolower(start[i]) == std::tolower(static_cast<unsigned char>(word[i]));
            if (same) return true;
        }
    }
    return false;
}

// Frame counts from times: kept inside the int range however long a texture
// has been playing (and 0 for a time that is not a number).
double clampFrames(double v) {
    // NaN is the only value that is not equal to itself.
    if (!(v == v)) return 0.0;
    // ±1e9 fits in an int, so the casts in stepMovingTexture stay defined.
    if (v > 1e9) return 1e9;
    if (v < -1e9) return -1e9;
    return v;
}

char* copyName(const char* name) {
    const size_t len = std::strlen(name);
    // Null when allocation fails; name must not be null.
    char* copy = new (std::nothrow) char[len + 1];
    if (copy) std::memcpy(copy, name, len + 1);
    return copy;
}
} // namespace

double TextureLibrary::now() const {
    // Without an engine, time stays 0 and moving textures do not advance.
    return engine ? engine->frameNow() : 0.0;
}

Renderer* TextureLibrary::renderer() const {
    return engine ? engine->frameRenderer() : nullptr;
}

bool TextureLibrary::isGroup(const TextureSlot* s) {
    return s->kind == 2 && !s->source;
}

void TextureLibrary::destroySlot(int index) {
    TextureSlot* s = slots[index];
    if (!s) return;
    Renderer* r = renderer();
    // Without an upload or a renderer, only the handle is dropped.
    if (s->uploaded && r) r->deleteTexture(s->glTexture);
    // An AVI frame source owns the image it fills; everything else is ours.
    if (s->kind != 1) delete s->image;
    delete s->source;
    delete[] s->name;
    delete s;
    slots[index] = nullptr;
}

int TextureLibrary::load(const char* fileName, const char* flags) {
    if (!fileName || !*fileName) return -1;
    // Unless 'u' is given, a slot with the same name (ignoring case) gains a reference. Groups,
    // all named "MULTI", are skipped.
    if (!hasFlag(flags, 'u')) {
        for (int i = 1; i < used; ++i) {
            TextureSlot* s = slots[i];
            if (s && s->name && !isGroup(s) && compareNoCase(s->name, fileName) == 0) {
                s->refCount += 1;
                return i;
            }
        }
    }
    int index = freeIndex();
    // A full table gives 0, as opposed to -1 for a failed load.
    if (index <= 0) return 0;

    TextureSlot* s = new (std::nothrow) TextureSlot();
    char* name = copyName(fileName);
    if (!s || !name) {
        delete s;
        delete[] name;
        return -1;
    }
    // `used` grows only when the slot is past the end.
    if (index == used) used += 1;
    slots[index] = s;
    s->refCount = 1;
    s->name = name;
    s->startTime = now();
    s->framesPerSecond = 1.0f;
    s->speed = 1.0f;

    // The kind comes from ".avi" or ".pli" anywhere in the name, checked in that order, so
    // "a.avi.pli" is read as an AVI.
    if (containsNoCase(fileName, ".avi")) {
        s->kind = 1;
        s->source = new (std::nothrow) ImageLoader();
        if (s->source) {
            s->image = s->source->aviSource.open(fileName);
            if (s->image) {
                s->image->kind = 1;
                s->image->loadTime = clockSeconds();
                s->firstFrame = s->currentFrame = s->source->aviSource.firstFrame;
                s->lastFrame = s->source->aviSource.lastFrame;
                s->framesPerSecond = s->source->aviSource.fps;
            }
        }
    } else if (containsNoCase(fileName, ".pli")) {
        s->kind = 2;
        s->source = new (std::nothrow) ImageLoader();
        if (s->source) {
            ImageList& list = s->source->imageList;
            s->image = list.read(fileName);
            if (s->image) {
                s->image->kind = 2;
                s->firstFrame = s->currentFrame = list.firstFrame;
                s->lastFrame = list.lastFrame;
                s->framesPerSecond = list.fps;
            }
        }
    } else {
        s->kind = 0;
        s->image = loader.read(fileName);
    }
    // A failed read leaves no slot behind, but `used` stays grown.
    if (!s->image) {
        destroySlot(index);
        return -1;
    }
    s->channels = s->image->channels;

    Renderer* r = renderer();
    // 't' uploads now. Without it, stepMovingTexture uploads a moving texture when its frame
    // changes, and a still image gets no texture here.
    if (hasFlag(flags, 't') && r) {
        s->uploaded = 1;
        r->createTexture(&s->glTexture, s->image);
    }
    // Still images keep their pixels only with 'c'. Moving textures always keep the image, since
    // each frame is written into it.
    if (s->kind == 0 && !hasFlag(flags, 'c')) {
        delete s->image;
        s->image = nullptr;
    }
    return index;
}

int TextureLibrary::freeIndex() const {
    for (int i = 1; i < used; ++i)
        if (!slots[i]) return i;
    // The lowest empty slot from 1, else the next new slot, else 0 when full.
    return used < kMaxTextures ? used : 0;
}

void TextureLibrary::release(int index) {
    TextureSlot* s = slotOf(index);
    if (!s) return;
    // Only the last reference frees the slot. Each child loses one reference, so a child loaded
    // elsewhere too survives.
    if (s->refCount >= 2) {
        s->refCount -= 1;
        return;
    }
    for (int i = 0; i < s->childCount; ++i)
        release(s->children[i]);
    s->childCount = 0;
    destroySlot(index);
}

int TextureLibrary::makeGroup() {
    int index = freeIndex();
    if (index <= 0) return 0;
    TextureSlot* s = new (std::nothrow) TextureSlot();
    // A group has no source, so isGroup holds. It loops by default, and its channels come from its
    // first child.
    char* name = copyName("MULTI");
    if (!s || !name) {
        delete s;
        delete[] name;
        return -1;
    }
    if (index == used) used += 1;
    slots[index] = s;
    s->refCount = 1;
    s->name = name;
    s->kind = 2;
    s->loop = 1;
    s->startTime = now();
    return index;
}

int TextureLibrary::addToGroup(int groupIndex, const char* fileName, const char* flags) {
    TextureSlot* g = slotOf(groupIndex);
    if (!g || !isGroup(g) || g->childCount >= kMaxGroupChildren) return -1;
    int child = load(fileName, flags);
    if (child <= 0) return -1;
    // The load may have filled the slot table further but never moves slots.
    if (g->channels == 0) g->channels = slots[child]->channels;
    g->children[g->childCount++] = child;
    return child;
}

unsigned TextureLibrary::glTextureOf(int index) const {
    const TextureSlot* s = slotOf(index);
    return s ? s->glTexture : 0;
}

TextureSlot* TextureLibrary::slotOf(int index) const {
    // Index 0, out-of-range indexes and emptied slots all give null.
    if (index < 1 || index >= used) return nullptr;
    return slots[index];
}

int TextureLibrary::channelsOf(int index) const {
    const TextureSlot* s = slotOf(index);
    return s ? s->channels : 0;
}

// ---- Playback of moving textures ----

namespace {
bool isMoving(const TextureSlot* s) {
    return (s->kind == 1 || s->kind == 2) && s->source;
}

// The frame range the open file itself has.
void sourceRange(const TextureSlot* s, int* first, int* last) {
    if (s->kind == 1) {
        *first = s->source->aviSource.firstFrame;
        *last = s->source->aviSource.lastFrame;
    } else {
        *first = s->source->imageList.firstFrame;
        *last = s->source->imageList.lastFrame;
    }
}

// Seconds that n frames take at the slot's rate; 0 for a rate that cannot be
// divided by (a list with framesPerSec 0, a speed of 0).
double framesToSeconds(const TextureSlot* s, int n) {
    double rate = static_cast<double>(s->framesPerSecond) * static_cast<double>(s->speed);
    // Written this way, the test also rejects a NaN rate; a negative rate passes.
    if (!(rate > 0.0) && !(rate < 0.0)) return 0.0;
    return n / rate;
}
} // namespace

int TextureLibrary::setRange(int index, int first, int last, int current, const char* options,
                             float newSpeed) {
    TextureSlot* s = slotOf(index);
    if (!s) return -1;
    // Every slot gets its loop word and is halted, but only moving textures get a range.
    s->loop = hasWord(options, "loop") ? 1 : 0;
    s->direction = 0;
    if (!isMoving(s)) return 0;
    int srcFirst = 0, srcLast = 0;
    sourceRange(s, &srcFirst, &srcLast);
    // With a source of 0..99, first 50, last 200 and current 10 give 50..99 at 50.
    if (first < srcFirst || first > srcLast) first = srcFirst;
    if (last < srcFirst || last > srcLast) last = srcLast;
    if (current < first || current > last) current = first;
    s->speed = newSpeed;
    s->currentFrame = current;
    s->firstFrame = first;
    s->lastFrame = last;
    return 0;
}

int TextureLibrary::play(int index, int direction) {
    TextureSlot* s = slotOf(index);
    if (!s) return -1;
    if (direction == 0) {
        s->direction = 0;
    } else if (direction > 0) {
        s->direction = 1;
        // The start time is moved back so that the elapsed time equals the frames already passed:
        // at 25 fps and speed 1, current 50 and first 0 make it 2 s ago.
        s->startTime = now() - framesToSeconds(s, s->currentFrame - s->firstFrame);
    } else {
        s->direction = -1;
        // Backwards play counts from the last frame.
        s->startTime = now() - framesToSeconds(s, std::abs(s->currentFrame - s->lastFrame));
    }
    return 0;
}

int TextureLibrary::seek(int index, int frame) {
    TextureSlot* s = slotOf(index);
    if (!s) return -1;
    if (frame > s->lastFrame) frame = s->lastFrame;
    // stop passes -1, which lands on firstFrame.
    if (frame < s->firstFrame) frame = s->firstFrame;
    s->currentFrame = frame;
    s->startTime = now();
    return 0;
}

int TextureLibrary::seekRelative(int index, int delta) {
    TextureSlot* s = slotOf(index);
    if (!s) return -1;
    // long long keeps the sum from overflowing int. With 0..9 at 8, +5 wraps to 0 when looping and
    // stops at 9 otherwise.
    long long f = static_cast<long long>(s->currentFrame) + delta;
    if (f < s->firstFrame) f = s->loop ? s->lastFrame : s->firstFrame;
    if (f > s->lastFrame) f = s->loop ? s->firstFrame : s->lastFrame;
    s->currentFrame = static_cast<int>(f);
    s->startTime = now();
    return 0;
}

int TextureLibrary::stop(int index) {
    if (play(index, 0) != 0) return -1;
    return seek(index, -1);
}

int TextureLibrary::pauseAll() {
    for (int i = 1; i < used; ++i)
        if (slots[i]) play(i, 0);
    return 0;
}

// ---- Search directories ----

void TextureLibrary::clearDirectories() {
    directoryTotal = 0;
}

int TextureLibrary::addDirectory(const char* text) {
    if (directoryTotal >= kMaxDirectories) return -1;
    copyText(searchDirectories[directoryTotal], sizeof searchDirectories[0], text ? text : "");
    directoryTotal += 1;
    return 0;
}

const char* TextureLibrary::directory(int i) const {
    if (i < 0 || i >= directoryTotal) return nullptr;
    return searchDirectories[i];
}

// ---- The per-frame step of moving textures ----

void TextureLibrary::stepMovingTexture(TextureSlot* s, double t0) {
    int frame = s->currentFrame;
    if (s->direction != 0) {
        // Elapsed seconds scaled by speed; 0 keeps the current frame.
        const double t = (t0 - s->startTime) * static_cast<double>(s->speed);
        if (t != 0.0) {
            const ImageList& list = s->source->imageList;
            if (s->direction > 0) {
                if (s->kind == 1)
                    frame = s->firstFrame + static_cast<int>(clampFrames(t * s->framesPerSecond));
                else
                    frame = list.frameAtTime(static_cast<float>(t), 1);
                // Past the end, looping restarts at firstFrame with a new start time; otherwise
                // play holds the last frame and halts.
                if (frame > s->lastFrame) {
                    if (s->loop) {
                        frame = s->firstFrame;
                        s->startTime = t0;
                    } else {
                        frame = s->lastFrame;
                        s->direction = 0;
                    }
                }
            } else {
                if (s->kind == 1)
                    frame = s->lastFrame - static_cast<int>(clampFrames(t * s->framesPerSecond));
                else
                    frame = list.frameAtTime(static_cast<float>(t), -1);
                if (frame < s->firstFrame) {
                    if (s->loop) {
                        frame = s->lastFrame;
                        s->startTime = t0;
                    } else {
                        frame = s->firstFrame;
                        s->direction = 0;
                    }
                } else if (frame > s->lastFrame) {
                    frame = s->lastFrame;
                }
            }
        }
    }
    int changed = 0;
    // showFrame runs every step, even while halted; changed reports whether the picture is new.
    int rc = s->kind == 1 ? s->source->aviSource.showFrame(frame, s->image, &changed)
                          : s->source->imageList.showFrame(frame, s->image, &changed);
    s->currentFrame = frame;
    Renderer* r = renderer();
    // An existing texture is refreshed; the first change creates the texture.
    if (changed && rc == 0 && r) {
        if (s->uploaded) {
            r->refreshTexture(s->glTexture, s->image);
        } else {
            r->createTexture(&s->glTexture, s->image);
            s->uploaded = 1;
        }
    }
}
