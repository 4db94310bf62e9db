/*
 * Runs the script built-ins for named audio and video clips. tryCommand matches a built-in name
 * against the signature table, reads its arguments and calls one operation such as openClip, play,
 * seek or setRange. Clips live in a fixed table of kMaxClips records: `used` is how far the table
 * has been filled, and freed records inside it are reused before it grows. Each frame, process
 * steps the command-string devices, advances players by the engine clock while following it,
 * enforces range ends and looping, and refreshes the pictures that drawLayer draws. Whenever a
 * clip's sound starts or stops, tellSound reports it to the sound hook.
 */
#include "media/MediaManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/EngineContext.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "media/MciInterpreter.h"
#include "render/Renderer.h"
#include "scripting/BuiltinCall.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

namespace {

// Indexes into kBuiltins: the order must match the table, because the index matchBuiltin returns
// picks the case in tryCommand's switch.
enum Builtin {
    kAddVideo,
    kAddAudio,
    kClose,
    kPlay,
    kPause,
    kStop,
    kSetRange,
    kSeek,
    kSeekRel,
    kShow,
    kHide,
    kMci,
    kBuiltinCount
};

const BuiltinSignature kBuiltins[kBuiltinCount] = {
    {"MediaAddVideo", "SSFFFFS"}, {"MediaAddAudio", "SSS"}, {"MediaClose", "S"},         {"MediaPlay", "SI"},
    {"MediaPause", "S"},          {"MediaStop", "S"},       {"MediaSetRange", "SIIISF"}, {"MediaSeek", "SI"},
    {"MediaSeekRel", "SI"},       {"MediaShow", "S"},       {"MediaHide", "S"},          {"MCICmd", "SS"},
};

// Size of each buffer that tryCommand copies a text argument into.
constexpr size_t kArgText = 256;
// Upper bound for N in "fdrN"; both larger values and strtol overflow become this.
constexpr int kMaxSamplesPerFrame = 1000;

// "fdrN": samples per frame; N is a decimal number, anything else is not the word.
bool readFrameDivider(const char* word, int* n) {
    // There must be at least one character after "fdr", so "fdr" alone is not the word.
    if (std::strlen(word) < 4) return false;
    // Only the first three characters are compared, ignoring case, so "FDR25" is read as 25.
    if (compareNoCase(std::string(word, 3).c_str(), "fdr") != 0) return false;
    const char* digits = word + 3;
    // Anything but digits after the prefix rejects the word, so "fdr12x" and "fdr-3" leave
    // samplesPerFrame as it was.
    for (const char* p = digits; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    errno = 0;
    long v = std::strtol(digits, nullptr, 10);
    // strtol sets ERANGE on overflow, so both "fdr5000" and a 30-digit number give 1000.
    if (errno != 0 || v > kMaxSamplesPerFrame) v = kMaxSamplesPerFrame;
    *n = static_cast<int>(v);
    return true;
}

} // namespace

// This only sets fields and never resets them, so a caller wanting defaults must reset them first,
// as openClip does.
void applyMediaOptions(MediaClip& clip, const char* options) {
    WordList words;
    // Null options, or options with no words, leave the clip unchanged.
    if (!options || words.split(options) <= 0) return;
    for (int i = 0; i < words.count(); ++i) {
        const char* w = words.word(i);
        int n = 0;
        // isWord gives 0 on a match, in the manner of a comparison.
        if (words.isWord(i, "loop") == 0)
            clip.loop = 1;
        else if (words.isWord(i, "novid") == 0)
            clip.videoOn = 0;
        else if (words.isWord(i, "noaud") == 0)
            clip.audioOn = 0;
        else if (words.isWord(i, "BLT") == 0)
            clip.blit = 1;
        else if (words.isWord(i, "vl0") == 0)
            clip.layer = 0;
        else if (words.isWord(i, "vl1") == 0)
            clip.layer = 1;
        else if (words.isWord(i, "vl2") == 0)
            clip.layer = 2;
        else if (words.isWord(i, "vl3") == 0)
            clip.layer = 3;
        else if (w && readFrameDivider(w, &n))
            clip.samplesPerFrame = n;
    }
}

// All records are allocated up front and never move. Pointers into the table and each record's
// index, which is used as the sound hook's key, therefore stay valid.
MediaManager::MediaManager() : clips(new MediaClip[kMaxClips]) {}

MediaManager::~MediaManager() {
    // Textures belong to a context that may be gone by now; only the players close.
    for (int i = 0; i < used; ++i)
        clips[i].player.close();
}

int MediaManager::init(Engine* engine) {
    // The context supplies the frame clock and the default renderer.
    context = engineContext(engine);
    return 0;
}

Renderer* MediaManager::currentRenderer() const {
    // A renderer set directly (as tests do) takes precedence over the engine's.
    if (renderer) return renderer;
    return context ? context->frameRenderer() : nullptr;
}

// Besides the clips, this closes every command-string device of the program-wide interpreter.
int MediaManager::shutDown() {
    closeAll();
    mciCloseAll();
    return 0;
}

// Case-insensitive linear search of the filled part. Freed records are skipped, and openClip
// closes a clip of the same name first, so at most one record matches.
MediaClip* MediaManager::findClip(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse && compareNoCase(clips[i].name, name) == 0) return &clips[i];
    return nullptr;
}

// The lowest freed record is reused before `used` grows. Null only when all kMaxClips records are
// in use.
MediaClip* MediaManager::takeRecord() {
    for (int i = 0; i < used; ++i)
        if (!clips[i].inUse) return &clips[i];
    if (used >= kMaxClips) return nullptr;
    return &clips[used++];
}

void MediaManager::tellSound(MediaClip& clip, int starting, double from) {
    // A clip without sound, or without a path, is never reported.
    if (!soundHook || !clip.audioOn || clip.path.empty()) return;
    double current = from, length = 0.0;
    // A start with the default from of -1 reports where the player is now. seek instead passes the
    // place it asked for.
    if (starting && from < 0.0) clip.player.getPosition(&current, &length);
    if (current < 0.0) current = 0.0;
    // The key is the record's index, e.g. 7 for clips[7]; records never move, so it stays the same
    // for the clip's lifetime.
    soundHook(soundHookContext, static_cast<int>(&clip - &clips[0]), clip.path.c_str(), starting, current);
}

void MediaManager::tellPlayingSounds() {
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse && clips[i].player.isStarted()) tellSound(clips[i], 1);
}

void MediaManager::freeClip(MediaClip& clip) {
    // The stop is reported before the path is cleared, because tellSound reports nothing once the
    // path is empty.
    if (clip.player.isStarted()) tellSound(clip, 0);
    clip.path.clear();
    clip.player.close();
    Renderer* r = currentRenderer();
    // The texture is deleted only while the renderer is attached; otherwise only its handle is
    // forgotten. The record stays in the table as free.
    if (clip.glTexture && r && r->isAttached()) r->deleteTexture(clip.glTexture);
    clip.glTexture = 0;
    clip.textureCreated = 0;
    clip.textureWidth = clip.textureHeight = 0;
    clip.frame.release();
    clip.inUse = 0;
    clip.name[0] = '\0';
}

int MediaManager::closeAll() {
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse) freeClip(clips[i]);
    // Every record is free by now, so the table is refilled from the start.
    used = 0;
    return 0;
}

int MediaManager::pauseAll() {
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse) {
            // The stop is reported first, while isStarted still says the sound runs. Unlike stop,
            // positions are left where they are.
            if (clips[i].player.isStarted()) tellSound(clips[i], 0);
            clips[i].player.stop();
        }
    return 0;
}

int MediaManager::openClip(const char* name, const char* file, const char* options, int video, float x,
                           float y, float w, float h) {
    if (!name || !file) return -1;
    // Opening an existing name replaces that clip, which keeps names unique for findClip.
    closeClip(name);
    MediaClip* c = takeRecord();
    if (!c) return -1;
    c->inUse = 1;
    copyText(c->name, sizeof c->name, name);
    // For video, y is turned into the bottom edge measured from the bottom: y 0.1 and h 0.3 give 1
    // - 0.4 = 0.6. Audio keeps y as given.
    c->x = x;
    // Scripts give the top edge from the top of the view.
    c->y = video ? 1.0f - (y + h) : y;
    c->w = w;
    c->h = h;
    // Each field is reset, because a reused record still holds the previous clip's values.
    // applyMediaOptions then overrides these defaults.
    c->loop = 0;
    c->videoOn = 1;
    c->audioOn = 1;
    c->rate = 1.0f;
    c->visible = 1;
    c->layer = 0;
    c->lastShownPosition = -1.0f;
    c->glTexture = 0;
    c->textureCreated = 0;
    c->textureWidth = c->textureHeight = 0;
    c->lastFrameSerial = 0;
    c->samplesPerFrame = 1;
    c->blit = 0;
    applyMediaOptions(*c, options);
    // Audio clips ignore "novid", "noaud" and the layer words, so they always sound and never
    // show.
    if (!video) {
        c->layer = 0;
        c->videoOn = 0;
        c->audioOn = 1;
    }
    // The directory is joined with no separator added, so a non-empty directory must end in one. A
    // null directory adds nothing.
    std::string path = std::string(mediaDirectory ? mediaDirectory : "") + file;
    path = resolveFileName(path.c_str());
    c->player.setExactSize(c->blit);
    c->player.setClockDriven(followClock_);
    c->player.open(path.c_str(), c->videoOn, c->audioOn);
    // The record stays in use under its name even when open fails, so the name can still be
    // closed.
    c->path = path;
    c->rangeStart = 0.0f;
    // The range first spans the whole clip.
    c->rangeEnd = c->seekPosition = static_cast<float>(c->player.duration());
    c->player.setSamplesPerFrame(c->samplesPerFrame);
    return c->player.isOpen() ? 0 : -1;
}

int MediaManager::addVideo(const char* name, const char* file, float x, float y, float w, float h,
                           const char* options) {
    return openClip(name, file, options, 1, x, y, w, h);
}

int MediaManager::addAudio(const char* name, const char* file, const char* options) {
    return openClip(name, file, options, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

int MediaManager::closeClip(const char* name) {
    MediaClip* c = findClip(name);
    if (!c) return -1;
    freeClip(*c);
    return 0;
}

int MediaManager::play(const char* name, int direction) {
    MediaClip* c = findClip(name);
    if (!c) return -1;
    // Started, not running: a clip that was never played counts as running
    // until its end.
    const bool wasRunning = c->player.isStarted();
    // Positive plays, zero pauses, and a negative direction does nothing and returns 0.
    if (direction > 0) {
        const int result = c->player.play();
        // The start is reported only for a successful play of a clip that was not started, so
        // playing a running clip does not report it twice.
        if (!wasRunning && result == 0) tellSound(*c, 1);
        return result;
    }
    if (direction == 0) {
        if (wasRunning) tellSound(*c, 0);
        return c->player.stop();
    }
    return 0;
}

int MediaManager::stop(const char* name) {
    if (!findClip(name)) return -1;
    // Paused first, then back to the range's start: sought while playing,
    // the clip would run on past the start until the pause came.
    const int result = pause(name);
    // -1 is outside any range, so seek puts the clip at rangeStart.
    seek(name, -1.0f);
    return result;
}

int MediaManager::seek(const char* name, float seconds) {
    MediaClip* c = findClip(name);
    if (!c) return -1;
    // Times outside the range go to rangeStart, not the nearer end: with a range of 2..8, seek 9
    // lands on 2.
    if (seconds < c->rangeStart || seconds > c->rangeEnd) seconds = c->rangeStart;
    const bool running = c->player.isStarted();
    // The stop and restart reports bracket the jump, and the restart reports the requested time,
    // not one read back from the player.
    if (running) tellSound(*c, 0);
    c->player.seek(seconds);
    if (running) tellSound(*c, 1, seconds);
    return 0;
}

int MediaManager::seekRelative(const char* name, float seconds) {
    MediaClip* c = findClip(name);
    if (!c) return -1;
    double current = 0.0, length = 0.0;
    c->player.getPosition(&current, &length);
    // A jump out of the range lands on rangeStart: at 7 in 2..8, +3 asks for 10 and gets 2.
    return seek(name, static_cast<float>(current) + seconds);
}

int MediaManager::setRange(const char* name, int start, int end, int position, const char* options,
                           float rate) {
    // stop pauses and rewinds to the old range's start; it fails only for an unknown name.
    if (stop(name) != 0) return -1;
    MediaClip* c = findClip(name);
    if (!c) return -1;
    // Options are added without a reset, so earlier words such as "novid" still hold.
    applyMediaOptions(*c, options);
    const float duration = static_cast<float>(c->player.duration());
    float s = static_cast<float>(start), e = static_cast<float>(end), p = static_cast<float>(position);
    // Bounds outside the clip fall back. With duration 10, start 3, end 20 and position 1, the
    // range becomes 3..10 at 3.
    if (s < 0.0f || s > duration) s = 0.0f;
    if (e < 0.0f || e > duration) e = duration;
    if (p < s || p > e) p = s;
    c->rangeStart = s;
    c->rangeEnd = e;
    c->seekPosition = p;
    c->rate = rate;
    // Looping is cleared here and set below only by a "loop" word in this call, so setRange
    // without "loop" turns looping off.
    c->loop = 0;
    // The clip was paused by stop, so it waits at p until played.
    seek(name, p);
    WordList words;
    if (options && words.split(options) > 0)
        for (int i = 0; i < words.count(); ++i)
            if (words.isWord(i, "loop") == 0) c->loop = 1;
    return 0;
}

int MediaManager::show(const char* name, int visible) {
    MediaClip* c = findClip(name);
    if (!c) return -1;
    c->visible = visible ? 1 : 0;
    return 0;
}

int MediaManager::mciCommand(const char* command) {
    // The reply is filled and then discarded.
    char reply[kReplySize] = "";
    return mciSendString(command, reply, sizeof reply);
}

void MediaManager::followClock(bool on) {
    followClock_ = on;
    // The step is measured from now, so the first frame after switching does not count time from
    // an older frame.
    clockSeen_ = context ? context->frameNow() : 0.0;
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse) clips[i].player.setClockDriven(on);
}

bool MediaManager::hasClips() const {
    for (int i = 0; i < used; ++i)
        if (clips[i].inUse) return true;
    return false;
}

int MediaManager::process() {
    // Devices of the media command strings that play with "repeat".
    mciProcess();
    if (followClock_) {
        // Without a context, now equals clockSeen_, so the step is 0.
        const double now = context ? context->frameNow() : clockSeen_;
        const double step = now - clockSeen_;
        clockSeen_ = now;
        // Every clip in use gets the step, whether playing or paused.
        for (int i = 0; i < used; ++i)
            if (clips[i].inUse) clips[i].player.advance(step);
    }
    for (int i = 0; i < used; ++i) {
        MediaClip& c = clips[i];
        if (!c.inUse || !c.player.isStarted()) continue;
        // Only a clip that is playing can pass the end of its range. One at
        // the end of the file has passed it too when the range runs to there.
        const int running = c.player.isRunning();
        double current = 0.0, length = 0.0;
        if (c.player.getPosition(&current, &length) != 0) continue;
        // Compared as stored: in single precision, as the range is.
        const float at = static_cast<float>(current);
        // A running clip must be strictly past rangeEnd. One that has halted counts as past at
        // rangeEnd itself: with rangeEnd 10, a player halted at 10.0 is past, while one playing at
        // 10.0 is not yet.
        const bool past = at > c.rangeEnd || (!running && at >= c.rangeEnd);
        if (!past) continue;
        if (c.loop) {
            // seek keeps a started clip started, and a player that halted at the file's end is
            // played again.
            seek(c.name, c.rangeStart);
            if (!running) c.player.play();
        } else {
            stop(c.name);
        }
    }
    for (int i = 0; i < used; ++i) {
        MediaClip& c = clips[i];
        if (!c.inUse || !c.videoOn || !c.visible || !c.player.isOpen()) continue;
        double current = 0.0, length = 0.0;
        c.player.getPosition(&current, &length);
        // Only a changed position refreshes the picture, so a paused clip costs nothing. The
        // initial -1 forces the first refresh.
        if (static_cast<float>(current) == c.lastShownPosition) continue;
        c.lastShownPosition = static_cast<float>(current);
        refreshPicture(c);
    }
    return 0;
}

void MediaManager::refreshPicture(MediaClip& c) {
    const unsigned serial = c.player.frameSerial();
    Renderer* r = currentRenderer();
    const bool needTexture = !c.blit && r && r->isAttached();
    // A new frame serial is needed, except when a texture is wanted but not yet made: then the
    // current frame is uploaded even without a new serial.
    if (serial == c.lastFrameSerial && (c.blit || c.textureCreated || !needTexture)) return;
    // The lock is held until return, covering both the copy and the texture upload.
    std::lock_guard<std::mutex> lock(c.player.frameMutex());
    const platform::FrameImage& f = c.player.frameImage();
    if (!f.hasPixels()) return;
    // The serial is recorded only once pixels exist, so a frame without pixels is tried again next
    // time.
    c.lastFrameSerial = serial;
    // Three bytes per pixel, as in the allocation; size_t keeps e.g. 4096×4096×3 from overflowing
    // int.
    const size_t bytes = static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 3;
    // The copy is needed for blitting and for building a texture (the first time or after a size
    // change). A plain update reads the player's pixels directly.
    if (c.blit || !c.textureCreated || c.textureWidth != f.width || c.textureHeight != f.height) {
        if (c.frame.width != f.width || c.frame.height != f.height || c.frame.channels != 3)
            if (c.frame.allocate(f.width, f.height, 3) != 0) return;
        std::memcpy(c.frame.pixels, f.pixels.data(), bytes);
    }
    if (!needTexture) return;
    // A new or resized stream, e.g. 640×480 turning into 1280×720, replaces the texture with one
    // built from the copied frame.
    if (!c.textureCreated || c.textureWidth != f.width || c.textureHeight != f.height) {
        if (c.glTexture) r->deleteTexture(c.glTexture);
        c.glTexture = 0;
        // On failure textureCreated stays 0, so the next refresh tries again.
        if (r->createTexture(&c.glTexture, &c.frame) != 0) return;
        c.textureCreated = 1;
        c.textureWidth = f.width;
        c.textureHeight = f.height;
        return;
    }
    // Same size: the texture is updated in place.
    r->updateTexture(c.glTexture, f.width, f.height, f.pixels.data());
}

int MediaManager::drawLayer(int layer) {
    Renderer* r = currentRenderer();
    if (!r) return -1;
    for (int i = 0; i < used; ++i) {
        MediaClip& c = clips[i];
        // Clips are drawn in table order. A blit clip draws its copied pixels; any other clip
        // draws only once its texture exists.
        if (!c.inUse || !c.videoOn || !c.visible || c.layer != layer) continue;
        if (c.blit) {
            if (c.frame.pixels) r->drawLayerPixels(&c.frame, r->viewport, c.x, c.y, c.w, c.h);
        } else if (c.textureCreated) {
            r->drawLayerQuad(c.glTexture, 0, c.x, c.y, 0.0f, c.w, c.h);
        }
    }
    return 0;
}

void MediaManager::drawLayerHook(void* manager, int layer) {
    if (manager) static_cast<MediaManager*>(manager)->drawLayer(layer);
}

int MediaManager::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    const int which = matchBuiltin(text, signatureOnly, kBuiltins, kBuiltinCount);
    // 0 means the text is not one of these built-ins.
    if (which < 0) return 0;
    // Only whether the name is known is reported; nothing runs.
    if (signatureOnly || !arguments) return 1;
    const BuiltinArgs a(arguments, kBuiltins[which].signature);
    // Each text argument gets its own buffer, so the pointers passed in one call never share
    // storage.
    char s0[kArgText], s1[kArgText], s2[kArgText];
    auto text_ = [&](int k, char* buf) { return a.text(k, buf, kArgText); };
    auto i_ = [&](int k) { return a.i(k); };
    auto f_ = [&](int k) { return a.f(k); };
    switch (which) {
    case kAddVideo:
        addVideo(text_(0, s0), text_(1, s1), f_(2), f_(3), f_(4), f_(5), text_(6, s2));
        break;
    case kAddAudio:
        addAudio(text_(0, s0), text_(1, s1), text_(2, s2));
        break;
    case kClose:
        closeClip(text_(0, s0));
        break;
    case kPlay:
        play(text_(0, s0), i_(1));
        break;
    case kPause:
        pause(text_(0, s0));
        break;
    case kStop:
        stop(text_(0, s0));
        break;
    case kSetRange:
        setRange(text_(0, s0), i_(1), i_(2), i_(3), text_(4, s1), f_(5));
        break;
    case kSeek:
        // Seek times arrive as whole seconds.
        seek(text_(0, s0), static_cast<float>(i_(1)));
        break;
    case kSeekRel:
        seekRelative(text_(0, s0), static_cast<float>(i_(1)));
        break;
    case kShow:
        show(text_(0, s0), 1);
        break;
    case kHide:
        show(text_(0, s0), 0);
        break;
    case kMci:
        mciCommand(text_(0, s0));
        break;
    default:
        break;
    }
    // The script always gets 0; the operations' -1 is not passed back.
    arguments->result().setInt(0);
    return 1;
}
