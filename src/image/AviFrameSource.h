#pragma once
// Frames of an AVI file as a moving picture: one Image of the stream's frame
// size that is overwritten with whichever frame is asked for.
#include "image/Image.h"
#include "platform/VideoReader.h"

class AviFrameSource {
  public:
    AviFrameSource() = default;
    ~AviFrameSource() { close(); }
    AviFrameSource(const AviFrameSource&) = delete;
    AviFrameSource& operator=(const AviFrameSource&) = delete;

    // Opens the file and returns the source's image holding the first frame,
    // or null. The image stays owned by the source.
    Image* open(const char* path);
    // Puts frame index (clamped to the range) into image; 0, or -1 when the
    // frame cannot be read (the image then keeps what it had). changed tells
    // whether a new frame was asked for.
    int showFrame(int index, Image* image, int* changed);
    void close();

    int isOpen = 0;
    float fps = 0.0f;
    int firstFrame = 0;
    int lastFrame = -1;
    int currentFrame = 0;
    Image image;

  private:
    platform::VideoReader reader_;
};

// Puts a packed 24-bit bitmap (rows bottom first, B, G, R, rows padded to 4
// bytes) into a 3- or 4-channel image: copied when the sizes agree, else
// resampled by nearest neighbour. 0, or -1 when the image has no pixels.
int copyBitmapInto(const uint8_t* dib, int width, int height, int pitch, Image* image);
