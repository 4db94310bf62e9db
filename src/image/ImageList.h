#pragma once
// Image lists (".pli"): a text file naming a sequence of TGA or JPEG pictures,
// each shown for a time of its own.
#include "image/Image.h"
#include "image/JpegReader.h"
#include "image/TgaReader.h"

class ImageList : public ImageReader {
  public:
    static constexpr int kMaxFrames = 1000;
    static constexpr int kMaxLine = 250;
    // Largest side the renderer takes for a texture; "imagesize" asks for at
    // most this much.
    static constexpr int kMaxSide = 4096;

    struct Frame {
        char* name = nullptr; // owned
        float duration = 0.0f;
        float start = 0.0f;
    };

    ImageList() = default;
    ~ImageList() override { freeFrames(); }
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    // Loads the list and returns a new Image (the caller's) holding its first
    // frame, or null when the file cannot be opened or the image not made.
    Image* read(const char* fileName) override;
    // Puts frame index (clamped to firstFrame..lastFrame) into image; 0, or -1
    // when the frame's file cannot be read (the image keeps its content).
    int showFrame(int index, Image* image, int* changed);
    // The frame on screen at a playing time: -1 before the first frame or
    // with no frames, count when t is past every frame. direction < 0 plays
    // backwards from totalTime.
    int frameAtTime(float t, int direction) const;

    float totalTime = 0.0f;
    int width = 256;
    int height = 256;
    int channels = 3;
    float fps = 1.0f;
    int currentFrame = -1;
    int firstFrame = 0;
    int lastFrame = -1;
    int count = 0;
    Frame frames[kMaxFrames];

  private:
    void freeFrames();
    void parseLine(const char* line, float* defaultDuration, bool* stop);
    TgaReader tgaReader_;
    JpegReader jpegReader_;
};

// Puts a decoded picture into an image of possibly other size and channel
// count: copied when size and channels agree, else resampled by nearest
// neighbour (alpha dropped, or set to 255 for pictures without it; a grey
// picture gives equal R, G and B). 0, or -1 when either side has no pixels.
int copyPictureInto(const Image& src, Image* dst);
