#pragma once
// A voice recording fed to the microphone in place of a device: signed 16-bit
// little-endian mono samples at the microphone's rate, read whole from a raw
// file. Reading before the start or past the end gives silence.
#include <cstdint>
#include <string>
#include <vector>

class MicRecording {
  public:
    static constexpr int kSampleRate = 11025;
    // The longest recording read: three hours (about 240 MB in memory).
    static constexpr int64_t kMaxSeconds = 3 * 60 * 60;
    static constexpr int64_t kMaxSamples = kMaxSeconds * kSampleRate;

    // Reads the file. 0, or -1 with the reason in error() (it cannot be
    // opened or read, or it is longer than kMaxSeconds). An empty file is a
    // recording of silence; a last odd byte (half a sample) is left out and
    // noted in warning().
    int load(const char* path);

    int64_t sampleCount() const { return static_cast<int64_t>(samples_.size()); }
    const std::string& error() const { return error_; }
    const std::string& warning() const { return warning_; }

    // Samples [begin, begin + count) into out, zeros outside the recording.
    void copy(int64_t begin, int16_t* out, int count) const;

    // The sample at the time frame / framesPerSecond seconds, rounded to the
    // nearest sample (halves up). framesPerSecond > 0, frame >= 0.
    static int64_t sampleAtFrame(int64_t frame, int framesPerSecond);

  private:
    std::vector<int16_t> samples_;
    std::string error_, warning_;
};
