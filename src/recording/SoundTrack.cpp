/*
 * Mixes sounds placed on a track into mono 16-bit samples, one stretch at a time. Each Sound holds
 * either samples kept in memory or a file path whose reader is opened the first time the mix
 * reaches it. addSamples and addFile turn seconds into track samples with sampleAt, and stop moves
 * a sound's end earlier. mixNext sums every sound over [mixed_, mixed_ + count) and then advances
 * mixed_, which only grows. reset sets the rate and empties the track.
 */
#include "recording/SoundTrack.h"

#include <cmath>

void SoundTrack::reset(int rate) {
    // A rate of zero or below falls back to 11025, so the division by rate_ in readSound never
    // sees zero.
    rate_ = rate > 0 ? rate : 11025;
    mixed_ = 0;
    placedAny_ = false;
    sounds_.clear();
    error_.clear();
}

int64_t SoundTrack::sampleAt(double seconds) const {
    // The negated test sends zero, negative and NaN times to sample 0. For example, 1.5 s at 11025
    // gives 16537.5 + 0.5, which floors to 16538.
    if (!(seconds > 0.0)) return 0;
    // Halves round up, as frame times do; a frame's time in seconds is never
    // quite exact.
    return static_cast<int64_t>(std::floor(seconds * rate_ + 0.5 + 1e-6));
}

void SoundTrack::addSamples(const std::vector<int16_t>* samples, int sampleRate, double at) {
    // A full track drops this sound silently, and ended sounds are not cleared out first as they
    // are in addFile.
    if (!samples || samples->empty() || sampleRate <= 0 || static_cast<int>(sounds_.size()) >= kMaxSounds)
        return;
    Sound s;
    s.memory = samples;
    s.memoryRate = sampleRate;
    s.start = sampleAt(at);
    sounds_.push_back(std::move(s));
    placedAny_ = true;
}

int SoundTrack::addFile(const char* path, double at, double from, int key) {
    if (!path || !*path) return -1;
    // Sounds that have ended make room first.
    for (size_t i = 0; i < sounds_.size();) {
        // Sounds that are ended, or whose stop is already mixed, can add nothing more.
        if (sounds_[i].ended || sounds_[i].stop <= mixed_)
            sounds_.erase(sounds_.begin() + static_cast<long>(i));
        else
            ++i;
    }
    if (static_cast<int>(sounds_.size()) >= kMaxSounds) return -1;
    Sound s;
    s.path = path;
    s.key = key;
    s.start = sampleAt(at);
    s.skip = sampleAt(from);
    sounds_.push_back(std::move(s));
    placedAny_ = true;
    return 0;
}

void SoundTrack::stop(int key, double at) {
    const int64_t when = sampleAt(at);
    for (Sound& s : sounds_)
        if (s.key == key && s.stop > when) s.stop = when;
}

// Adds the sound's share of track samples [begin, begin + count) to mix.
int SoundTrack::readSound(Sound& s, int32_t* mix, int64_t begin, int count) {
    // Clips the window to the sound's span. For example, with begin 1000, count 512, start 1200
    // and stop 1400, it mixes 200 samples written from mix[200].
    int64_t from = begin > s.start ? begin : s.start;
    int64_t to = begin + count;
    if (s.stop < to) to = s.stop;
    if (from >= to || s.ended) return 0;
    const int n = static_cast<int>(to - from);
    int32_t* out = mix + (from - begin);
    if (s.memory) {
        // Kept samples, at their own rate: the nearest one for each track
        // sample (the same sample for sample when the rates agree).
        const int64_t size = static_cast<int64_t>(s.memory->size());
        for (int i = 0; i < n; ++i) {
            const int64_t t = from + i - s.start;
            // For example, memoryRate 22050 at rate 11025 maps t = 3 to kept sample 6.
            const int64_t at = s.memoryRate == rate_ ? t : (t * s.memoryRate) / rate_;
            if (at >= size) {
                s.ended = true;
                break;
            }
            out[i] += (*s.memory)[static_cast<size_t>(at)];
        }
        return 0;
    }
    if (!s.reader) {
        s.reader.reset(new platform::AudioFileReader);
        if (s.reader->open(s.path.c_str(), rate_, 1) != 0) {
            error_ = s.path + ": " + s.reader->error();
            s.ended = true;
            return -1;
        }
        scratch_.resize(4096);
        // Decodes and discards the skipped samples; a file shorter than the skip ends the sound
        // unheard.
        while (s.skip > 0) {
            const int want = s.skip > 4096 ? 4096 : static_cast<int>(s.skip);
            const int got = s.reader->read(scratch_.data(), want);
            if (got <= 0) {
                s.ended = true;
                return got < 0 ? -1 : 0;
            }
            s.skip -= got;
        }
    }
    if (scratch_.size() < static_cast<size_t>(n)) scratch_.resize(static_cast<size_t>(n));
    const int got = s.reader->read(scratch_.data(), n);
    if (got < 0) {
        error_ = s.path + ": " + s.reader->error();
        s.ended = true;
        return -1;
    }
    for (int i = 0; i < got; ++i)
        out[i] += scratch_[static_cast<size_t>(i)];
    // A short read means the file is done.
    if (got < n) s.ended = true;
    return 0;
}

int SoundTrack::mixNext(int16_t* out, int count) {
    if (!out || count <= 0) return 0;
    // The sums are 32-bit so overlapping sounds add up past the 16-bit range before they are
    // clamped.
    sum_.assign(static_cast<size_t>(count), 0);
    int result = 0;
    for (Sound& s : sounds_)
        if (readSound(s, sum_.data(), mixed_, count) != 0) result = -1;
    for (int i = 0; i < count; ++i) {
        int32_t v = sum_[static_cast<size_t>(i)];
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        out[i] = static_cast<int16_t>(v);
    }
    mixed_ += count;
    // A sound whose file ended or that was stopped no longer holds a reader.
    for (Sound& s : sounds_)
        if ((s.ended || s.stop <= mixed_) && s.reader) s.reader.reset();
    return result;
}
