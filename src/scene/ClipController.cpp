#include "scene/ClipController.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "base/TextHelpers.h"
#include "base/Angles.h"
#include "scene/MorphChannel.h"
#include "scene/SceneObject.h"

namespace {

// Lower-cased copy of an options text, cut to the buffer.
void lowerCopy(char* dst, size_t size, const char* src) {
    copyText(dst, size, src ? src : "");
    for (char* p = dst; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void setMasked(Vec3* out, const Vec3& v, int mask, int xBit, int yBit, int zBit) {
    if (mask & xBit) out->x = v.x;
    if (mask & yBit) out->y = v.y;
    if (mask & zBit) out->z = v.z;
}

} // namespace

int clipChannelMask(const char* options) {
    static const struct {
        const char* word;
        int bits;
    } kWords[] = {{"px", 0x001}, {"py", 0x002}, {"pz", 0x004}, {"pa", 0x007}, {"pos", 0x007},
                  {"rx", 0x008}, {"ry", 0x010}, {"rz", 0x020}, {"ra", 0x038}, {"rot", 0x038},
                  {"sx", 0x040}, {"sy", 0x080}, {"sz", 0x100}, {"sa", 0x1C0}, {"sca", 0x1C0}};
    char text[256];
    lowerCopy(text, sizeof text, options);
    int mask = 0;
    int any = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        const size_t len = static_cast<size_t>(p - start);
        if (len == 0) continue;
        for (const auto& w : kWords) {
            if (std::strlen(w.word) == len && std::strncmp(w.word, start, len) == 0) {
                mask |= w.bits;
                any = 1;
            }
        }
    }
    return any ? mask : kClipAllChannels;
}

int clipLoopRequested(const char* options) {
    char text[256];
    lowerCopy(text, sizeof text, options);
    return std::strstr(text, "loop") != nullptr ? 1 : 0;
}

float clipRangeValue(const char* clip, float low, float high, float value) {
    char text[256];
    lowerCopy(text, sizeof text, clip);
    const bool all = std::strstr(text, "clipall") != nullptr;
    if (all || std::strstr(text, "clipleft")) {
        if ((low >= high && value > low) || (low < high && value < low)) value = low;
    }
    if (all || std::strstr(text, "clipright")) {
        if ((low < high && value > high) || (low >= high && value < high)) value = high;
    }
    return value;
}

void ClipController::reset(int loopFlag, float framesPerSecond) {
    segmentCount = 0;
    loop = loopFlag;
    fps = framesPerSecond;
    finished = 0;
    loopCount = 0;
    started = 0;
}

void ClipController::startAt(double time) {
    started = 1;
    lastTime = time;
    elapsed = 0.0;
}

ClipSegment* ClipController::addSegment(int kind) {
    if (segmentCount >= kMaxClipSegments) return nullptr;
    if (!segments) {
        segments = new (std::nothrow) ClipSegment[kMaxClipSegments];
        if (!segments) return nullptr;
    }
    ClipSegment& s = segments[segmentCount++];
    s = ClipSegment();
    s.kind = kind;
    return &s;
}

int ClipController::segmentStartFrame(const ClipSegment& s) const {
    return loopCount == 0 ? s.firstStartFrame : s.loopStartFrame;
}

double ClipController::frameTime(int frame) const {
    return fps != 0.0f ? frame / static_cast<double>(fps) : 0.0;
}

double ClipController::rangeTime(const ClipSegment& s, float u) const {
    const int start = segmentStartFrame(s);
    double time = frameTime(start) + u * frameTime(s.endFrame - start + 1);
    // Every frame of the range gets one frame period. A range that plays once
    // comes to rest on its last frame instead of running on into the frame
    // after it. A looping range must not: its last period leads into the next
    // pass, and holding it would freeze the cycle at every loop point.
    if (!loop && s.endFrame >= start && fps > 0.0f && time > frameTime(s.endFrame))
        time = frameTime(s.endFrame);
    return time;
}

void ClipController::layout(SceneObject* object) {
    double t = 0.0;
    for (int i = 0; i < segmentCount; ++i) {
        ClipSegment& s = segments[i];
        s.entered = 0;
        s.startTime = t;
        double base;
        if (s.kind == kClipPoseBlend || s.kind == kClipWeightBlend) {
            base = s.blendDuration;
        } else {
            base = frameTime(s.endFrame - segmentStartFrame(s) + 1) + s.extraTime;
        }
        // The speed divides the length: at speed 0 the segment never ends and
        // holds its first frame. Only a NaN speed, which would poison the whole
        // timeline, is taken as 1; an empty segment at speed 0 (0 / 0) lasts 0.
        float speed = std::isnan(s.speed) ? 1.0f : s.speed;
        if (speed == 0.0f) speed = 0.0f; // -0 means 0, not an endless run backwards
        double length = (base + s.holdTime) / speed;
        if (std::isnan(length)) length = 0.0;
        s.length = static_cast<float>(length);
        s.endTime = s.startTime + s.length;
        t = s.endTime;
        if (s.kind == kClipPoseBlend && object) {
            const double when = frameTime(s.endFrame);
            if (s.channels & (kClipPosX | kClipPosY | kClipPosZ)) {
                s.targetPosition = object->position;
                object->positionKeys.evaluate(when, &s.targetPosition);
            }
            if (s.channels & (kClipRotX | kClipRotY | kClipRotZ)) {
                s.targetRotation = object->rotation;
                object->rotationKeys.evaluate(when, &s.targetRotation);
            }
        }
    }
    totalDuration = t;
}

void ClipController::apply(ClipSegment& s, float u, SceneObject* object) {
    switch (s.kind) {
    case kClipPoseBlend: {
        if (!object) return;
        if (!s.entered) {
            s.entered = 1;
            s.fromPosition = object->position;
            s.fromRotation = object->rotation;
        }
        const Vec3 p = vecLerp(s.fromPosition, s.targetPosition, u);
        setMasked(&object->position, p, s.channels, kClipPosX, kClipPosY, kClipPosZ);
        const Vec3 r(angleBlend(s.fromRotation.x, s.targetRotation.x, u),
                     angleBlend(s.fromRotation.y, s.targetRotation.y, u),
                     angleBlend(s.fromRotation.z, s.targetRotation.z, u));
        setMasked(&object->rotation, r, s.channels, kClipRotX, kClipRotY, kClipRotZ);
        break;
    }
    case kClipPlayFrames: {
        if (!object) return;
        const double time = rangeTime(s, u);
        Vec3 v;
        if (object->positionKeys.hasKeys() && object->positionKeys.evaluate(time, &v) == 0)
            setMasked(&object->position, v, s.channels, kClipPosX, kClipPosY, kClipPosZ);
        if (object->rotationKeys.hasKeys() && object->rotationKeys.evaluate(time, &v) == 0)
            setMasked(&object->rotation, v, s.channels, kClipRotX, kClipRotY, kClipRotZ);
        break;
    }
    case kClipWeightBlend:
        if (!channel) return;
        if (!s.entered) {
            s.entered = 1;
            s.fromWeight = channel->weight;
        }
        channel->weight = s.fromWeight + u * (s.targetWeight - s.fromWeight);
        break;
    case kClipPlayWeightFrames: {
        if (!channel || !channel->weightKeys.hasKeys()) return;
        const double time = rangeTime(s, u);
        float w;
        if (channel->weightKeys.evaluate(time, &w) == 0) channel->weight = w;
        break;
    }
    default:
        break;
    }
}

int ClipController::evaluate(double now, SceneObject* object) {
    if (segmentCount <= 0) return -1;
    if (!started) {
        lastTime = now;
        elapsed = 0.0;
        started = 1;
    }
    // A clock started at a pass that lies after `now` (the Engine's clock went
    // back, as a render's does) starts here instead of running backwards.
    if (now < lastTime && elapsed == 0.0) lastTime = now;
    elapsed += now - lastTime;
    lastTime = now;

    if (elapsed > totalDuration) {
        if (loop) {
            // The overshoot is measured on the timeline that just ran out; only
            // then do the one-shot segments of the first pass leave, so the
            // next pass starts where the clock really is.
            if (totalDuration > 0.0) elapsed -= std::floor(elapsed / totalDuration) * totalDuration;
            // Only "first pass or not" is ever asked, so the count stops at a
            // safe value: a zero-length loop wraps every frame for as long as it runs.
            if (loopCount < 1000000) loopCount += 1;
            if (loopCount == 1) {
                int kept = 0;
                for (int i = 0; i < segmentCount; ++i) {
                    if (segments[i].oneShot) continue;
                    if (kept != i) segments[kept] = segments[i];
                    ++kept;
                }
                segmentCount = kept;
                if (segmentCount == 0) return -1;
                // Laid out again even when no one-shot segment left: from now on
                // a frame range runs from its loop start frame, and its length
                // must follow, or later passes would play that range at the
                // pace of the first pass's range.
                layout(object);
            }
            for (int i = 0; i < segmentCount; ++i)
                segments[i].entered = 0;
            if (elapsed > totalDuration && totalDuration > 0.0)
                elapsed -= std::floor(elapsed / totalDuration) * totalDuration;
        } else {
            if (finished) {
                segmentCount = 0;
                return 0;
            }
            finished = 1;
        }
    }

    ClipSegment* seg = nullptr;
    for (int i = 0; i < segmentCount; ++i) {
        if (segments[i].startTime <= elapsed && elapsed <= segments[i].endTime) {
            seg = &segments[i];
            break;
        }
    }
    if (!seg) {
        if (elapsed > segments[segmentCount - 1].startTime)
            seg = &segments[segmentCount - 1];
        else if (elapsed < segments[0].startTime)
            seg = &segments[0];
        else
            return -1;
    }
    float u;
    if (seg->length == 0.0f) {
        u = 1.0f;
    } else {
        u = static_cast<float>((elapsed - seg->startTime) / seg->length);
        if (u < 0.0f) u = 0.0f;
        if (u > 1.0f) u = 1.0f;
    }
    apply(*seg, u, object);
    return 0;
}
