#pragma once
// The voice of a take: the microphone's samples recorded with the keys and
// the mouse, on the take's time line (sample 0 at time 0), kept beside the
// take file as NAME.wav (16-bit PCM mono, 11025 Hz). Played back, the
// samples go through the microphone's level tracking and voice analysis in
// step with the take's clock, a buffer once 512 of them have passed, as a
// device delivers them, and are heard.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SoundOutput.h"

class MicInput;

class TakeVoice {
  public:
    static constexpr int kRate = 11025;
    static constexpr int kBufferSamples = 512;
    // A take keeps at most an hour of voice (about 80 MB); what comes later
    // is not kept.
    static constexpr int64_t kMaxSamples = int64_t{3600} * kRate;

    int recordOn = 0; // "Mic" under "Rec."
    int playOn = 0;   // "Mic" under "Play"
    // The voice is heard while it plays (off for renders and batch runs).
    bool aloud = true;

    const std::vector<int16_t>& samples() const { return samples_; }
    bool empty() const { return samples_.empty(); }
    void clear();
    // Replaces the voice (tests, tools).
    void setSamples(std::vector<int16_t> samples);

    // Recording: the next pass of heard samples starts where the take's
    // time line is when the first of them arrive.
    void beginPass();
    // Keeps `count` samples that were heard up to take time `position`
    // seconds: the first block of a pass is placed so that it ends there,
    // moved to the nearest multiple of 512 samples for its start; later
    // blocks follow it without a gap. -1 once the voice is full.
    int keep(double position, const int16_t* samples, int count);

    // Playback: from take time `position` on (Play, or Play after Stop).
    void rewind(double position);
    // Hands `mic` every whole buffer that ends at or before take time
    // `position` and was not handed over yet (silence past the end of the
    // voice is not fed), and queues the samples up to there to be heard.
    // Returns the buffers handed over.
    int feedUpTo(MicInput& mic, double position);
    // Stops the voice being heard (Pause, Stop).
    void silence();

    // NAME.wav for a take file NAME.txt (the last extension replaced; added
    // when there is none).
    static std::string fileFor(const char* takeFileName);
    // Writes the voice beside the take. The new file replaces the old one only
    // once it is whole. With no voice, a voice file written earlier for a take
    // of that name is removed (a sound in another format is left alone).
    // 0, or -1 with error().
    int save(const char* takeFileName);
    // Reads the voice beside the take when that file is there. 1 read, 0 no
    // file (the voice is left empty), -1 with error() when it cannot be read
    // (the voice is left empty).
    int load(const char* takeFileName);
    const std::string& error() const { return error_; }

  private:
    std::vector<int16_t> samples_;
    std::string error_;
    int64_t writeAt_ = -1; // -1: the next keep() places the pass
    int64_t nextBufferEnd_ = kBufferSamples;
    int64_t heardUpTo_ = 0;
    platform::SoundOutput output_;
    bool outputTried_ = false;
};
