#pragma once
// The video file a render writes: 24-bit frames of one size, 30 (or another
// whole number of) frames per second, each frame stored as a key frame by the
// encoder chosen when the file is opened.
#include <cstdint>
#include <string>

#include "image/Image.h"
#include "platform/VideoWriter.h"
#include "platform/Win.h"

// The layout of the frames handed to writeFrame, as a device-independent
// bitmap header describes it: uncompressed 24-bit, bottom row first, bytes
// B, G, R, rows without padding.
struct FrameFormat {
    int size = 40;
    int width = 0, height = 0; // height positive: bottom row first
    int planes = 1;
    int bitCount = 24;
    int compression = 0; // uncompressed
    int sizeImage = 0;   // 3 x width x height
};

// What the stream says of itself.
struct StreamInfo {
    char type[5] = "vids";
    int scale = 1, rate = 30; // rate / scale frames per second
    int length = 0;           // the frames the render will write
    int suggestedBufferSize = 0;
    int frame[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

class AviWriter {
  public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    int open = 0; // 1 while the file is being written
    Image frameImage;
    FrameFormat frameFormat;
    StreamInfo streamInfo;

    // How the encoder is chosen: by asking the person (the codec chooser,
    // which remembers the choice), or the codec given here (batch runs).
    bool askForCodec = true;
    platform::VideoCodec codec = platform::VideoCodec::Mjpeg;
    platform::WindowHandle owner = nullptr;
    // A sound track of mono 16-bit samples at this rate beside the frames
    // (batch runs fed a recording); 0: the video has no sound.
    int soundRate = 0;

    // Prepares the file; a file already open is closed first. 0 when open;
    // -1 when there is no name, the person cancelled the codec chooser, or
    // the file cannot be created (error() says why; empty after a cancel).
    int openFile(const char* fileName, int width, int height, int frameCount, FrameRate frameRate);
    // Frame index: frameFormat.sizeImage bytes from pixels. Nothing is written
    // while the writer is closed (-1). -1 with error() when the file cannot
    // take the frame.
    int writeFrame(int index, const unsigned char* pixels);
    // The sound of the next stretch of time, after what was written before;
    // best kept a second ahead of the frames written (see VideoWriter).
    // -1 while closed or without a sound track; -1 with error() when the file
    // cannot take it.
    int writeSound(const int16_t* samples, int count);
    // Finishes the file. -1 with error() when it could not be completed.
    int close();

    const std::string& error() const { return error_; }
    const std::string& fileName() const { return fileName_; }

  private:
    platform::VideoWriter writer_;
    std::string error_;
    std::string fileName_;
};
