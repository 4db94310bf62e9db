#pragma once
// Writing AVI video files frame by frame: 24-bit frames go through the chosen
// encoder into an AVI file. Every frame is stored as a key frame, so any frame
// of the file can be read on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FrameRate.h"

namespace platform {

enum class VideoCodec { Raw = 0, Mjpeg = 1, Mpeg4 = 2 };
constexpr int kVideoCodecCount = 3;

// The short name used on command lines ("raw", "mjpeg", "mpeg4").
const char* videoCodecName(VideoCodec codec);
// What the codec chooser shows for it.
const char* videoCodecDescription(VideoCodec codec);
// The codec of a short name; false when there is none of that name.
bool videoCodecFromName(const char* name, VideoCodec* codec);
// Whether the encoder (and the AVI writer) are installed.
bool videoCodecPresent(VideoCodec codec);
// The codecs that can be used here, in the chooser's order.
std::vector<VideoCodec> presentVideoCodecs();

// The sides a written frame may have.
constexpr int kMinVideoSide = 16;
constexpr int kMaxEncodedSide = 4096;

// A sound track beside the frames: signed 16-bit little-endian samples,
// channels interleaved, stored as PCM.
struct AudioTrackFormat {
    int rate = 11025; // samples per second, 1000 to 96000
    int channels = 1; // 1 or 2
};

struct VideoWriterState;

class VideoWriter {
  public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file and starts the encoder. 0, or -1 with the reason in
    // error() (the file cannot be created, the size is out of range, the
    // encoder is missing). A file already open is closed first.
    int open(const char* path, int width, int height, FrameRate frameRate, VideoCodec codec);
    // The same with a sound track of that format when audio is not null.
    int open(const char* path, int width, int height, FrameRate frameRate, VideoCodec codec,
             const AudioTrackFormat* audio);
    // One frame at position index: width x height pixels of 3 bytes, B, G, R,
    // bottom row first, rows without padding (size bytes at least). 0, or -1
    // with the reason when it cannot be written.
    int write(int index, const uint8_t* pixels, size_t size);
    // The next stretch of the sound track: count sample frames (count x
    // channels values), placed right after what was written before; the track
    // starts at time 0 with the video. The file interleaves sound and frames
    // by time, with the sound up to half a second ahead: keep the sound
    // written a second ahead of the frames (or at its end), or frames pile up
    // in memory until it comes. 0, or -1 with the reason (no sound track, or
    // it cannot be written).
    int writeAudio(const int16_t* samples, size_t count);
    bool hasAudio() const;
    // Sample frames of sound written so far.
    uint64_t audioWritten() const;
    // Finishes the file. 0, or -1 with the reason when the file could not be
    // completed. Closing a closed writer does nothing and answers 0.
    int close();
    bool isOpen() const { return state_ != nullptr; }
    const std::string& error() const { return error_; }

  private:
    VideoWriterState* state_ = nullptr;
    std::string error_;
    // Picks up an error the pipeline reported; true when there was one.
    bool takeBusError();
    void teardown();
};

} // namespace platform
