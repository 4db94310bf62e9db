#pragma once
// A short timeline that moves one object's transform, or one morph channel's
// weight, over time: blend to a pose, play a range of frames, blend a weight,
// play a weight's frames; optionally looping. Script animation functions build
// these timelines; the character manager evaluates them once per frame.
#include "base/Vec3.h"

class SceneObject;
class MorphChannel;

constexpr int kClipPoseBlend = 2;
constexpr int kClipPlayFrames = 3;
constexpr int kClipWeightBlend = 4;
constexpr int kClipPlayWeightFrames = 5;
constexpr int kMaxClipSegments = 16;

// Transform components a segment drives (bit mask of the options words).
constexpr int kClipPosX = 0x001, kClipPosY = 0x002, kClipPosZ = 0x004;
constexpr int kClipRotX = 0x008, kClipRotY = 0x010, kClipRotZ = 0x020;
constexpr int kClipAllChannels = 0x1FF;

struct ClipSegment {
    int kind = 0;
    int channels = kClipAllChannels;
    int entered = 0;
    int oneShot = 0;
    float blendDuration = 0.0f;
    float extraTime = 0.0f;
    float holdTime = 0.0f;
    float speed = 1.0f;
    float length = 0.0f;
    double startTime = 0.0;
    double endTime = 0.0;
    int loopStartFrame = 0;
    int endFrame = 0;
    int firstStartFrame = 0;
    Vec3 fromPosition{0.0f, 0.0f, 0.0f};
    Vec3 fromRotation{0.0f, 0.0f, 0.0f};
    float fromWeight = 0.0f;
    Vec3 targetPosition{0.0f, 0.0f, 0.0f};
    Vec3 targetRotation{0.0f, 0.0f, 0.0f};
    float targetWeight = 0.0f;
};

// When the last controller pass ran while a performance runs. A timeline
// programmed after it starts its clock at that pass, so the next pass moves it
// by one frame's time: an operation issued anew every frame then closes a
// fraction frameTime / blendTime of the remaining way each frame instead of
// starting over at the same spot. Not valid until the first pass.
struct ClipPassClock {
    bool valid = false;
    double time = 0.0;
};

class ClipController {
  public:
    ClipController() = default;
    ClipController(const ClipController&) = delete;
    ClipController& operator=(const ClipController&) = delete;
    ~ClipController() { delete[] segments; }

    // Room for kMaxClipSegments, made when the first segment is added: every
    // scene object and morph channel has a controller, and most never animate.
    ClipSegment* segments = nullptr;
    int segmentCount = 0;
    int loop = 0;
    float fps = 0.0f;
    int started = 0;
    double lastTime = 0.0;
    double elapsed = 0.0;
    double totalDuration = 0.0;
    int loopCount = 0;
    int finished = 0;
    // The morph channel whose weight the weight segments drive (null for a
    // transform controller).
    MorphChannel* channel = nullptr;

    bool active() const { return segmentCount > 0; }
    // Drops the timeline and starts a new, empty one.
    void reset(int loopFlag, float framesPerSecond);
    // Starts the timeline's clock at `time` (the last controller pass)
    // instead of at its first evaluation.
    void startAt(double time);
    // Appends a segment of the kind with default fields; null when full.
    ClipSegment* addSegment(int kind);
    // Places the segments on the timeline and takes the pose targets from
    // `object` (may be null for weight timelines).
    void layout(SceneObject* object);
    // One step at Engine time `now`: -1 when there is nothing to evaluate.
    int evaluate(double now, SceneObject* object);

  private:
    int segmentStartFrame(const ClipSegment& s) const;
    double frameTime(int frame) const;
    double rangeTime(const ClipSegment& s, float u) const;
    void apply(ClipSegment& s, float u, SceneObject* object);
};

// The channel bits named by an options text ("px" .. "sca"); all nine bits
// when it names none.
int clipChannelMask(const char* options);
// True when the options text asks for a looping timeline.
int clipLoopRequested(const char* options);
// value clamped by the words "clipleft", "clipright" and "clipall" of `clip`.
float clipRangeValue(const char* clip, float low, float high, float value);
