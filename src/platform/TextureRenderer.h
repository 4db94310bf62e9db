#pragma once
// The end of a video chain that copies decoded frames into a picture the main
// thread uploads into a texture. It only accepts packed 24-bit RGB video (the
// bytes B, G, R per pixel, rows padded to 4 bytes): everything else has to be
// converted before it gets here. The copy resamples to a texture-friendly size
// unless the exact size is asked for.
//
// Nothing here locks: the player holds its frame lock around every call that
// touches the target picture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A frame picture: rows of width * 3 bytes without padding, bottom row first,
// bytes R, G, B.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool hasPixels() const { return !pixels.empty(); }
};

// What a stream offers: the media kind ("video"), the pixel layout ("RGB24"
// for packed B, G, R bytes) and the kind of format description ("VideoInfo"
// when the size and layout are known).
struct VideoMediaType {
    const char* majorType = nullptr;
    const char* subtype = nullptr;
    const char* formatType = nullptr;
    int width = 0;
    int height = 0; // may be negative for top-down layouts; the size is its magnitude
};

// Results of the renderer's operations.
enum RenderResult {
    kRenderOk = 0,
    kRenderNullPointer = -1, // no media type or no sample
    kRenderBadFormat = -2,   // the format is not described as video information
    kRenderRefused = -3,     // another kind of media or another pixel layout
};

// Largest video side that is copied; larger streams are refused.
constexpr int kMaxVideoSide = 16384;

class TextureRenderer {
  public:
    FrameImage* target = nullptr;
    int exactSize = 0;
    // The owner's request for a fixed frame size (taken at open).
    int useRequestedSize = 0;
    int requestedWidth = 128;
    int requestedHeight = 128;

    int samplesPerFrame = 0; // copy one sample in N; 0 or 1 copies every one
    int sampleCounter = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    int rowPitch = 0; // bytes from one row of a sample to the next

    // Whether the stream can be taken as it is.
    static int checkMediaType(const VideoMediaType* type);
    // The side of the frame picture for a video side when the size is not exact.
    static int frameSide(int videoSide);
    // Takes the video's size and prepares the target picture (zero-filled).
    int setMediaType(const VideoMediaType& type);
    // One decoded sample: counted, and copied when its turn has come.
    // stride is the distance between rows in the data (0: rowPitch);
    // topRowFirst tells in which order the rows come.
    int doRenderSample(const uint8_t* data, size_t size, int stride, bool topRowFirst);
    // Copies a sample without counting it (the still picture shown while paused).
    int copySample(const uint8_t* data, size_t size, int stride, bool topRowFirst);
};

} // namespace platform
