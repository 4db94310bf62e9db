/*
 * Opens one SDL capture device whose callback, on SDL's audio thread, passes each block to
 * deliver(). deliver() first copies samples into the optional kept ring. It then fills the one
 * queued buffer and clears that buffer's pending flag once it is full; a block that arrives with
 * no buffer waiting is counted as missed. queue(), keepAll() and takeKept() hold SDL's device
 * lock, so they never interleave with deliver(). Each open() counts one audio start, and close()
 * gives it back.
 */
#include "platform/AudioCapture.h"

#include <SDL.h>

#include <cstring>

#include "platform/Audio.h"

namespace platform {

int listCaptureDevices(std::vector<std::string>* names) {
    if (names) names->clear();
    if (startAudio() != 0) return -1;
    // The 1 asks SDL for capture devices rather than playback ones. The audio system stays started
    // only while the names are read.
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (names) names->push_back(name ? name : "");
    }
    stopAudio();
    return 0;
}

namespace {
void SDLCALL captureCallback(void* user, Uint8* stream, int length) {
    static_cast<AudioCapture*>(user)->deliver(stream, length);
}
} // namespace

AudioCapture::~AudioCapture() {
    close();
}

int AudioCapture::open(int deviceId, int rate, int blockSamples) {
    // Reopening first releases the earlier device and its audio start, so starts and stops stay
    // paired.
    close();
    error_.clear();
    missed_.store(0, std::memory_order_relaxed);
    if (startAudio() != 0) {
        error_ = SDL_GetError();
        if (error_.empty()) error_ = "no sound system";
        return -1;
    }
    audioStarted_ = true;
    const char* name = nullptr;
    if (deviceId >= 0) {
        name = SDL_GetAudioDeviceName(deviceId, 1);
        if (!name) {
            error_ = "no such capture device";
            close();
            return -1;
        }
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = static_cast<Uint16>(blockSamples);
    want.callback = captureCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the device gives.
    rate_ = rate;
    // Allowed changes of 0 make SDL convert to the wanted format. The device opens paused and
    // stays silent until start().
    device_ = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        close();
        return -1;
    }
    return 0;
}

void AudioCapture::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audioStarted_) {
        stopAudio();
        audioStarted_ = false;
    }
    buffer_ = nullptr;
    pending_ = nullptr;
    count_ = filled_ = 0;
}

void AudioCapture::start() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioCapture::queue(int16_t* buffer, int count, std::atomic<int>* pending) {
    if (!pending) return;
    if (device_ != 0) SDL_LockAudioDevice(device_);
    buffer_ = buffer;
    count_ = buffer ? count : 0;
    filled_ = 0;
    // Buffer, count and pending are swapped in together under the lock, so deliver() never pairs a
    // new buffer with an old fill count.
    pending_ = pending;
    pending->store(1, std::memory_order_release);
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void AudioCapture::keepAll(bool on, int seconds) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
    keeping_ = on;
    keptHead_ = keptCount_ = 0;
    keptDropped_ = 0;
    if (on) {
        // The ring holds rate × seconds samples: 11025 at the default 4 seconds gives 44100.
        // Before any open, rate_ is 0 and 11025 is used.
        const int rate = rate_ > 0 ? rate_ : 11025;
        kept_.assign(static_cast<size_t>(rate) * static_cast<size_t>(seconds > 0 ? seconds : 1), 0);
    } else {
        kept_.clear();
        kept_.shrink_to_fit();
    }
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

int AudioCapture::takeKept(int16_t* out, int max) {
    if (!out || max <= 0) return 0;
    if (device_ != 0) SDL_LockAudioDevice(device_);
    int n = 0;
    while (n < max && keptCount_ > 0) {
        out[n++] = kept_[keptHead_];
        // The head wraps around the ring, so reading never moves data.
        keptHead_ = (keptHead_ + 1) % kept_.size();
        --keptCount_;
    }
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
    return n;
}

void AudioCapture::deliver(const uint8_t* bytes, int length) {
    // SDL holds the device's lock around this call.
    if (keeping_ && !kept_.empty()) {
        // Each pair of bytes is one little-endian sample. When the ring is full the newest samples
        // are dropped and counted, and the older kept ones are never overwritten.
        for (int i = 0; i + 1 < length; i += 2) {
            if (keptCount_ >= kept_.size()) {
                ++keptDropped_;
                continue;
            }
            kept_[(keptHead_ + keptCount_) % kept_.size()] =
                static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
            ++keptCount_;
        }
    }
    // Once a buffer has been queued, a block that finds it already full is counted as missed.
    // Before the first queue() after open(), blocks are not counted.
    if (!pending_ || !buffer_ || pending_->load(std::memory_order_acquire) != 1) {
        if (pending_) missed_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int samples = length / 2;
    // A block can fill only part of the buffer. With count_ 1000 and blocks of 512 samples, the
    // first block gives 512 and the second 488, and the rest of the second block is discarded.
    int take = count_ - filled_;
    if (take > samples) take = samples;
    if (take > 0) {
        std::memcpy(buffer_ + filled_, bytes, static_cast<size_t>(take) * 2);
        filled_ += take;
    }
    // The release store makes the copied samples visible to a thread that sees the flag at 0 with
    // an acquire load.
    if (filled_ >= count_) pending_->store(0, std::memory_order_release);
}

} // namespace platform
