#include "input/MicRecording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int MicRecording::load(const char* path) {
    samples_.clear();
    samples_.shrink_to_fit();
    error_.clear();
    warning_.clear();
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        error_ = path ? std::strerror(errno) : "no file name";
        return -1;
    }
    // Room for the whole file at once where its size is known.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && size / 2 <= kMaxSamples) samples_.reserve(static_cast<size_t>(size / 2));
        std::rewind(f);
    }
    constexpr size_t kChunk = 64 * 1024;
    std::vector<uint8_t> bytes(kChunk + 1);
    size_t carried = 0; // 0 or 1: the first byte of a sample split between reads
    bool tooLong = false;
    for (;;) {
        const size_t got = std::fread(bytes.data() + carried, 1, kChunk, f);
        const size_t have = carried + got;
        const size_t whole = have / 2;
        if (static_cast<int64_t>(samples_.size() + whole) > kMaxSamples) {
            tooLong = true;
            break;
        }
        for (size_t i = 0; i < whole; ++i)
            samples_.push_back(
                static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
        carried = have % 2;
        if (carried) bytes[0] = bytes[have - 1];
        if (got < kChunk) break;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || tooLong) {
        samples_.clear();
        samples_.shrink_to_fit();
        error_ = failed ? "a read error" : "longer than three hours of sound";
        return -1;
    }
    if (carried) warning_ = "the file ends in half a sample, which is left out";
    return 0;
}

void MicRecording::copy(int64_t begin, int16_t* out, int count) const {
    if (!out || count <= 0) return;
    const int64_t size = sampleCount();
    for (int i = 0; i < count; ++i) {
        const int64_t at = begin + i;
        out[i] = (at >= 0 && at < size) ? samples_[static_cast<size_t>(at)] : 0;
    }
}

int64_t MicRecording::sampleAtFrame(int64_t frame, int framesPerSecond) {
    if (framesPerSecond <= 0 || frame < 0) return 0;
    // frame x rate / fps, to the nearest whole sample, in integers.
    return (2 * frame * kSampleRate + framesPerSecond) / (2 * static_cast<int64_t>(framesPerSecond));
}
