#pragma once
// A voice recording fed to the microphone in place of a device, read as a
// stream: a raw file of signed 16-bit little-endian mono samples at the
// microphone's rate, or any sound file GStreamer decodes (WAV, FLAC, Ogg,
// MP3), turned into the same. Reading past the end gives silence.
#include <cstdint>
#include <string>

#include "base/FrameRate.h"
#include "platform/AudioFileReader.h"

class MicInput;

class MicRecording {
  public:
    static constexpr int kSampleRate = 11025;
    static constexpr int kBufferSamples = 512;

    // Opens the file. 0, or -1 with the reason in error() (it cannot be
    // opened, or holds nothing that decodes to sound).
    int open(const char* path);
    void close() { reader_.close(); }
    bool isOpen() const { return reader_.isOpen(); }

    // The next `count` samples in order into out, zeros after the end.
    // Returns how many came from the file, or -1 with error() when decoding
    // failed on the way.
    int read(int16_t* out, int count);
    // Samples read from the file so far; true once its end was reached.
    int64_t samplesRead() const { return samplesRead_; }
    bool ended() const { return ended_; }

    // Hands `mic` every whole buffer of 512 samples that ends at or before
    // sample `now` and was not handed over yet, in order, at most as many as
    // the microphone takes in one frame: what a device delivers over the same
    // time, whatever the frame rate. Returns the buffers handed over, -1 on
    // a read error.
    int feedUpTo(MicInput& mic, int64_t now);

    const std::string& error() const { return error_; }
    // Something worth saying that is no error (half a sample at the end of a
    // raw file).
    std::string warning() const { return reader_.warning(); }

    // The length of a file in samples at the microphone's rate, read through
    // without keeping it. -1 with the reason in error.
    static int64_t countSamples(const char* path, std::string* error);

    // The sample at the start of the frame, rounded to the nearest sample
    // (halves up). A whole rate is frames per second. frame >= 0.
    static int64_t sampleAtFrame(int64_t frame, FrameRate frameRate);

  private:
    platform::AudioFileReader reader_;
    std::string error_;
    int64_t samplesRead_ = 0;
    int64_t nextBufferEnd_ = kBufferSamples;
    bool ended_ = false;
};
