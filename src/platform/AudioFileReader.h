#pragma once
// Reads a sound file as a stream of signed 16-bit samples at a chosen rate and
// channel count, a block at a time, never the whole file at once. WAV, FLAC,
// Ogg, MP3 and whatever else GStreamer decodes are decoded and resampled;
// raw files (signed 16-bit little-endian mono at 11025 Hz, as the microphone
// hears) are read as they are, or resampled through GStreamer for another
// rate.
#include <cstdint>
#include <string>

namespace platform {

struct AudioFileReaderState;

class AudioFileReader {
  public:
    // The microphone's rate: what raw files hold.
    static constexpr int kRawRate = 11025;

    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Opens the file for reading at `rate` (1000 to 96000) with `channels`
    // (1 or 2) interleaved. 0, or -1 with the reason in error(): the file
    // cannot be opened, holds no sound GStreamer can decode, or GStreamer
    // cannot start. A file already open is closed first.
    int open(const char* path, int rate = kRawRate, int channels = 1);
    // Up to `count` values (sample frames x channels) into out: fewer only at
    // the end of the file, 0 after it; -1 with error() when decoding failed
    // on the way.
    int read(int16_t* out, int count);
    void close();
    bool isOpen() const;
    // True when the open file is read as raw samples.
    bool raw() const { return raw_; }
    const std::string& error() const { return error_; }
    // Something worth saying that is no error (a raw file ending in half a
    // sample); empty otherwise.
    const std::string& warning() const { return warning_; }

    // Whether a file is taken as raw samples: by its name (.raw, .pcm, .s16)
    // or, for other names, when it starts with none of the marks of the
    // formats read through GStreamer (RIFF, fLaC, OggS, ID3, an MP3 frame
    // header, FORM, ftyp).
    static bool isRawFile(const char* path);

    // Reads the whole file through to count its sample frames at `rate`
    // (streaming, nothing kept). -1 with the reason in error.
    static int64_t countFrames(const char* path, int rate, int channels, std::string* error);

  private:
    int openRaw(const char* path);
    int openDecoded(const char* path, int rate, int channels, bool rawInput);
    int readRaw(int16_t* out, int count);
    int readDecoded(int16_t* out, int count);

    AudioFileReaderState* state_ = nullptr;
    bool raw_ = false;
    std::string error_, warning_;
};

} // namespace platform
