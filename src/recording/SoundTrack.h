#pragma once
// The sound track of a render: what the audience heard, mixed from sounds
// placed at times of the Engine's clock (the take's voice, the Record panel's
// audio file, each clip sound the performance starts and stops). Each file is
// decoded on its own as a stream when the mix reaches it; the mix comes out
// in order, a stretch at a time, as mono 16-bit samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioFileReader.h"

class SoundTrack {
  public:
    // At most this many sounds at once; a further one is left out.
    static constexpr int kMaxSounds = 32;

    // Starts an empty track at `rate` samples per second.
    void reset(int rate);
    int rate() const { return rate_; }
    // True once anything was placed.
    bool placedAny() const { return placedAny_; }

    // Samples kept in memory (mono at sampleRate) starting at time `at`.
    // The vector must outlive the track's use of it.
    void addSamples(const std::vector<int16_t>* samples, int sampleRate, double at);
    // A sound file from `from` seconds into it, starting at time `at`; `key`
    // names it for stop() (clips use their slot). -1 when the track is full.
    int addFile(const char* path, double at, double from, int key);
    // Ends every sound placed under `key` at time `at`.
    void stop(int key, double at);

    // The next `count` samples of the mix, after those mixed before. -1
    // with error() when a file stopped decoding (its sound is left out from
    // there on, the mix goes on).
    int mixNext(int16_t* out, int count);
    int64_t mixed() const { return mixed_; }
    // Sample index of a time on the track.
    int64_t sampleAt(double seconds) const;
    const std::string& error() const { return error_; }

  private:
    struct Sound {
        std::string path;
        const std::vector<int16_t>* memory = nullptr;
        int memoryRate = 0;
        int key = -1;
        int64_t start = 0;        // track sample where it begins
        int64_t stop = INT64_MAX; // track sample where it ends
        int64_t skip = 0;         // source samples to pass over first
        std::unique_ptr<platform::AudioFileReader> reader;
        bool ended = false;
    };
    int readSound(Sound& s, int32_t* mix, int64_t begin, int count);

    int rate_ = 11025;
    int64_t mixed_ = 0;
    bool placedAny_ = false;
    std::vector<Sound> sounds_;
    std::vector<int16_t> scratch_;
    std::vector<int32_t> sum_;
    std::string error_;
};
