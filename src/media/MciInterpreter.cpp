/*
 * Runs parsed media commands on a fixed array of device slots, each holding a player, its name,
 * its resolved path and its paused and repeat flags; a slot is in use while it holds a player.
 * send parses and run acts; process has to be called regularly to notice that a clip has ended,
 * report the stop and start repeating devices again. The sound hook hears each start and stop,
 * keyed by kSoundKeyBase plus the slot's index, and heard records that a start was reported so
 * that one stop follows it. The free functions all use a single interpreter for the whole program.
 */
#include "media/MciInterpreter.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/FileNames.h"
#include "base/TextHelpers.h"

namespace {
long toMilliseconds(double seconds) {
    // The negated test also turns NaN into 0; above a billion seconds the result is clamped.
    // Example: 1.2345 s gives lround(1234.5) = 1235 ms.
    if (!(seconds > 0.0)) return 0;
    if (seconds > 1.0e9) return 1000000000000L;
    return static_cast<long>(std::lround(seconds * 1000.0));
}
} // namespace

MciInterpreter::Device* MciInterpreter::find(const char* name) {
    for (Device& d : devices_)
        if (d.player && compareNoCase(d.name, name) == 0) return &d;
    return nullptr;
}

void MciInterpreter::tellStart(Device& d, double from) {
    // A start already reported is first closed with a stop, so the hook never gets two starts in a
    // row for one key; without a hook heard stays false.
    if (d.heard) tellStop(d);
    if (!soundHook) return;
    soundHook(soundHookContext, kSoundKeyBase + static_cast<int>(&d - devices_), d.path.c_str(), 1,
              from > 0.0 ? from : 0.0);
    d.heard = true;
}

void MciInterpreter::tellStop(Device& d) {
    if (!d.heard) return;
    d.heard = false;
    if (soundHook)
        soundHook(soundHookContext, kSoundKeyBase + static_cast<int>(&d - devices_), d.path.c_str(), 0, 0.0);
}

int MciInterpreter::deviceCount() const {
    int n = 0;
    for (const Device& d : devices_)
        if (d.player) ++n;
    return n;
}

void MciInterpreter::closeAll() {
    for (Device& d : devices_) {
        tellStop(d);
        d.player.reset();
        d.name[0] = '\0';
        d.paused = false;
        d.repeat = false;
    }
}

void MciInterpreter::process() {
    for (Device& d : devices_) {
        if (!d.player) continue;
        // A device is checked only when a start was reported or it should loop, and only once its
        // player has stopped running.
        const bool looping = d.repeat && !d.paused && d.player->isStarted();
        if ((!d.heard && !looping) || d.player->isRunning()) continue;
        // At the end of the clip or of the part played.
        tellStop(d);
        if (!d.repeat || d.paused || !d.player->isStarted()) continue;
        // Again from its start.
        if (d.player->playRange(d.repeatFrom, d.repeatTo) != 0)
            d.repeat = false;
        else
            tellStart(d, d.repeatFrom);
    }
}

int MciInterpreter::send(const char* command, char* reply, size_t replySize) {
    // The reply is emptied first, so it is an empty string after any error.
    if (reply && replySize > 0) reply[0] = '\0';
    MciCommand c;
    int rc = parseMciCommand(command, &c);
    if (rc != kMciOk) return rc;
    return run(c, reply, replySize);
}

int MciInterpreter::run(const MciCommand& c, char* reply, size_t replySize) {
    if (c.verb == MciVerb::Open) {
        // The name is checked before a free slot is looked for, so a clash is reported even when
        // every slot is in use.
        if (find(c.device)) return kMciDeviceInUse;
        Device* slot = nullptr;
        for (Device& d : devices_)
            if (!d.player) {
                slot = &d;
                break;
            }
        if (!slot) return kMciTooManyDevices;
        auto player = std::make_unique<platform::MediaPlayer>();
        // Names come from a desktop that writes "\" and ignores case.
        const std::string path = resolveFileName(c.file);
        // The player moves into the slot only once it has opened; on failure it is destroyed as
        // the function returns and the slot stays free.
        if (player->open(path.c_str(), 0, 1) != 0) return kMciCannotOpen;
        copyText(slot->name, sizeof slot->name, c.device);
        slot->path = path;
        slot->heard = false;
        slot->player = std::move(player);
        slot->paused = false;
        return kMciOk;
    }
    // Handled before the device lookup, because no device may be named "all".
    if (c.verb == MciVerb::Close && compareNoCase(c.device, "all") == 0) {
        closeAll();
        return kMciOk;
    }
    Device* d = find(c.device);
    if (!d) return kMciUnknownDevice;
    platform::MediaPlayer& p = *d->player;
    switch (c.verb) {
    case MciVerb::Play: {
        double from = 0.0, length = 0.0;
        // Starts from the current position unless from is given; to is -1 when absent. Plain play
        // continues with play(), while any of from, to or repeat goes through playRange.
        p.getPosition(&from, &length);
        if (c.hasFrom) from = c.from / 1000.0;
        const double to = c.hasTo ? c.to / 1000.0 : -1.0;
        if (c.hasFrom || c.hasTo || c.repeat) {
            if (p.playRange(from, to) != 0) return kMciDeviceFailed;
        } else if (p.play() != 0) {
            return kMciDeviceFailed;
        }
        d->paused = false;
        d->repeat = c.repeat;
        // Without from, repeats start at 0. Example: play song repeat at 3 s plays on from 3 s the
        // first time and from 0 after that.
        d->repeatFrom = c.hasFrom ? from : 0.0;
        d->repeatTo = to;
        tellStart(*d, from);
        return kMciOk;
    }
    case MciVerb::Pause:
        tellStop(*d);
        if (p.stop() != 0) return kMciDeviceFailed;
        d->paused = true;
        return kMciOk;
    case MciVerb::Resume: {
        double at = 0.0, length = 0.0;
        p.getPosition(&at, &length);
        if (p.play() != 0) return kMciDeviceFailed;
        d->paused = false;
        tellStart(*d, at);
        return kMciOk;
    }
    case MciVerb::Stop:
        tellStop(*d);
        if (p.stop() != 0) return kMciDeviceFailed;
        d->paused = false;
        d->repeat = false;
        return kMciOk;
    case MciVerb::Seek: {
        // A seek leaves the device stopped at the new place.
        tellStop(*d);
        if (p.stop() != 0) return kMciDeviceFailed;
        d->paused = false;
        d->repeat = false;
        double seconds = 0.0;
        // seek to start leaves seconds at 0.
        if (c.seek == MciSeek::End) seconds = p.duration();
        if (c.seek == MciSeek::Position) seconds = c.seekTo / 1000.0;
        p.seek(seconds);
        return kMciOk;
    }
    case MciVerb::Close:
        tellStop(*d);
        d->player.reset();
        d->name[0] = '\0';
        d->paused = false;
        return kMciOk;
    case MciVerb::Status: {
        char text[64] = "";
        double position = 0.0, length = 0.0;
        if (c.status == MciStatus::Mode) {
            const bool running = p.isRunning() != 0;
            // Checked in this order: not open, paused, running after a start, and otherwise
            // stopped.
            const char* mode = !p.isOpen()                  ? "not ready"
                               : d->paused                  ? "paused"
                               : (p.isStarted() && running) ? "playing"
                                                            : "stopped";
            copyText(text, sizeof text, mode);
        } else {
            if (p.getPosition(&position, &length) != 0) return kMciDeviceFailed;
            std::snprintf(text, sizeof text, "%ld",
                          toMilliseconds(c.status == MciStatus::Position ? position : length));
        }
        if (reply && replySize > 0) copyText(reply, replySize, text);
        return kMciOk;
    }
    case MciVerb::Set:
        return kMciOk; // milliseconds are the only time format, and always on
    default:
        return kMciUnknownCommand;
    }
}

namespace {
MciInterpreter& programInterpreter() {
    // Built on first use, so no interpreter exists until a command or hook call needs one.
    static MciInterpreter interpreter;
    return interpreter;
}
} // namespace

int mciSendString(const char* command, char* reply, size_t replySize) {
    return programInterpreter().send(command, reply, replySize);
}

void mciCloseAll() {
    programInterpreter().closeAll();
}

void mciProcess() {
    programInterpreter().process();
}

void mciSetSoundHook(void (*hook)(void* context, int key, const char* path, int starting, double from),
                     void* context) {
    // Replaces any hook set before.
    programInterpreter().soundHook = hook;
    programInterpreter().soundHookContext = context;
}

void mciDropSoundHook(void* context) {
    // Only the context that set the hook can drop it, so dropping never removes another owner's
    // hook.
    if (programInterpreter().soundHookContext != context) return;
    programInterpreter().soundHook = nullptr;
    programInterpreter().soundHookContext = nullptr;
}
