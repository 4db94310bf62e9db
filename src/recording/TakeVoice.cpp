#include "recording/TakeVoice.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "input/MicInput.h"
#include "platform/AudioFileReader.h"

namespace {

// The sample at a time of the take, halves rounded up as frame times are
// (a frame's time in seconds is never quite exact).
int64_t sampleAt(double seconds) {
    return seconds > 0.0 ? static_cast<int64_t>(std::floor(seconds * TakeVoice::kRate + 0.5 + 1e-6)) : 0;
}

void put16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xff));
    out->push_back(static_cast<char>(v >> 8));
}

void put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Whether the file is a voice as save() writes it: a WAV of 16-bit PCM,
// one channel, kRate samples a second, its format right after the header.
bool isVoiceFile(const std::string& path, int rate) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char h[36];
    const bool read = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    auto at16 = [&](int i) { return h[i] | h[i + 1] << 8; };
    auto at32 = [&](int i) {
        return static_cast<uint32_t>(h[i]) | static_cast<uint32_t>(h[i + 1]) << 8 |
               static_cast<uint32_t>(h[i + 2]) << 16 | static_cast<uint32_t>(h[i + 3]) << 24;
    };
    return read && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVEfmt ", 8) == 0 &&
           at16(20) == 1 && at16(22) == 1 && at32(24) == static_cast<uint32_t>(rate) && at16(34) == 16;
}
} // namespace

void TakeVoice::clear() {
    samples_.clear();
    samples_.shrink_to_fit();
    writeAt_ = -1;
    rewind(0.0);
}

void TakeVoice::setSamples(std::vector<int16_t> samples) {
    if (static_cast<int64_t>(samples.size()) > kMaxSamples) samples.resize(static_cast<size_t>(kMaxSamples));
    samples_ = std::move(samples);
    writeAt_ = -1;
    rewind(0.0);
}

void TakeVoice::beginPass() {
    writeAt_ = -1;
}

int TakeVoice::keep(double position, const int16_t* samples, int count) {
    if (!samples || count <= 0) return 0;
    if (writeAt_ < 0) {
        // A pass starts with a whole buffer of the device, and the live
        // analysis took the device's buffers as they came. Put on the
        // time line's 512-sample grid (the nearest place, so at most half a
        // buffer off), playback and batch runs hand the analysis those very
        // buffers again, and the mouth moves as it did.
        const int64_t end = sampleAt(position);
        const int64_t from = end > count ? end - count : 0;
        writeAt_ = (from + kBufferSamples / 2) / kBufferSamples * kBufferSamples;
    }
    if (writeAt_ + count > kMaxSamples) return -1;
    const size_t needed = static_cast<size_t>(writeAt_ + count);
    try {
        if (samples_.size() < needed) samples_.resize(needed, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(samples_.data() + writeAt_, samples, static_cast<size_t>(count) * sizeof(int16_t));
    writeAt_ += count;
    return 0;
}

void TakeVoice::rewind(double position) {
    const int64_t at = sampleAt(position);
    // The next buffer is the first whole one that ends after `at`.
    nextBufferEnd_ = (at / kBufferSamples + 1) * kBufferSamples;
    heardUpTo_ = at;
    silence();
}

void TakeVoice::silence() {
    output_.clear();
}

int TakeVoice::feedUpTo(MicInput& mic, double position) {
    const int64_t now = sampleAt(position);
    const int64_t size = static_cast<int64_t>(samples_.size());
    int fed = 0;
    int16_t buffer[kBufferSamples];
    while (nextBufferEnd_ <= now && nextBufferEnd_ <= size) {
        const int16_t* from = samples_.data() + (nextBufferEnd_ - kBufferSamples);
        std::memcpy(buffer, from, sizeof buffer);
        if (mic.feed(buffer, kBufferSamples) == 0) ++fed;
        nextBufferEnd_ += kBufferSamples;
    }
    // Past the end of the voice the microphone hears nothing more.
    if (nextBufferEnd_ > size && nextBufferEnd_ <= now)
        nextBufferEnd_ = (now / kBufferSamples + 1) * kBufferSamples;
    if (aloud && now > heardUpTo_ && heardUpTo_ < size) {
        if (!outputTried_) {
            outputTried_ = true;
            if (output_.open(kRate) != 0)
                std::fprintf(stderr, "Tovrel: the take's voice cannot be heard (%s).\n", output_.lastError());
        }
        const int64_t end = now < size ? now : size;
        if (output_.isOpen()) output_.queue(samples_.data() + heardUpTo_, static_cast<int>(end - heardUpTo_));
    }
    if (now > heardUpTo_) heardUpTo_ = now;
    return fed;
}

std::string TakeVoice::fileFor(const char* takeFileName) {
    std::string name = takeFileName ? takeFileName : "";
    const size_t slash = name.find_last_of("/\\");
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.find_last_of('.');
    // A name that starts with its only dot keeps it.
    if (dot != std::string::npos && dot > base) name.resize(dot);
    return name + ".wav";
}

int TakeVoice::save(const char* takeFileName) {
    error_.clear();
    if (samples_.empty()) {
        // A take saved without a voice over one that had a voice: the old
        // voice beside it would come back with the new take on its next
        // load. Any other sound of that name (a chime that happens to share
        // it) is not a voice this program wrote, and stays.
        if (!takeFileName || !*takeFileName) return 0;
        const std::string old = fileFor(takeFileName);
        if (isVoiceFile(old, kRate) && std::remove(old.c_str()) != 0) {
            error_ = std::string("cannot remove the earlier voice: ") + std::strerror(errno);
            return -1;
        }
        return 0;
    }
    if (!takeFileName || !*takeFileName) {
        error_ = "no file name";
        return -1;
    }
    const std::string target = fileFor(takeFileName);
    const std::string temporary = target + ".saving";
    const uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    std::string header;
    header += "RIFF";
    put32(&header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32(&header, 16);
    put16(&header, 1); // PCM
    put16(&header, 1); // mono
    put32(&header, kRate);
    put32(&header, kRate * 2);
    put16(&header, 2);
    put16(&header, 16);
    header += "data";
    put32(&header, dataBytes);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error_ = std::strerror(errno);
        return -1;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    // Little-endian on disk whatever the machine.
    char block[8192];
    size_t at = 0;
    while (ok && at < samples_.size()) {
        size_t n = 0;
        while (n + 1 < sizeof block && at < samples_.size()) {
            const uint16_t v = static_cast<uint16_t>(samples_[at++]);
            block[n++] = static_cast<char>(v & 0xff);
            block[n++] = static_cast<char>(v >> 8);
        }
        ok = std::fwrite(block, 1, n, f) == n;
    }
    int failure = ok && std::fflush(f) == 0 ? 0 : (errno ? errno : EIO);
    if (std::fclose(f) != 0 && !failure) failure = errno ? errno : EIO;
    if (failure) {
        error_ = std::strerror(failure);
        std::remove(temporary.c_str());
        return -1;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error_ = std::strerror(errno);
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

int TakeVoice::load(const char* takeFileName) {
    error_.clear();
    clear();
    if (!takeFileName || !*takeFileName) return 0;
    const std::string path = fileFor(takeFileName);
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
    platform::AudioFileReader reader;
    if (reader.open(path.c_str(), kRate, 1) != 0) {
        error_ = reader.error();
        return -1;
    }
    std::vector<int16_t> all;
    int16_t block[4096];
    for (;;) {
        const int got = reader.read(block, 4096);
        if (got < 0) {
            error_ = reader.error();
            return -1;
        }
        if (got == 0) break;
        if (static_cast<int64_t>(all.size()) + got > kMaxSamples) {
            error_ = "longer than an hour";
            return -1;
        }
        all.insert(all.end(), block, block + got);
    }
    setSamples(std::move(all));
    return 1;
}
