/*
 * Opens an SDL queued-audio device for mono 16-bit samples, feeds it, and reports how much is
 * still queued; open and close pair startAudio with stopAudio so each successful start is stopped
 * once.
 */
#include "platform/SoundOutput.h"

#include <SDL.h>

#include "platform/Audio.h"

namespace platform {

SoundOutput::~SoundOutput() {
    close();
}

int SoundOutput::open(int rate) {
    // Reopening first releases any device and audio start held before.
    close();
    error_.clear();
    if (rate < 1000 || rate > 96000) {
        error_ = "an unsupported rate";
        return -1;
    }
    if (startAudio() != 0) {
        error_ = SDL_GetError();
        if (error_.empty()) error_ = "no sound system";
        return -1;
    }
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr; // queued
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        // close also undoes the startAudio call above, since audioStarted_ is already set.
        close();
        return -1;
    }
    rate_ = rate;
    SDL_PauseAudioDevice(device_, 0);
    return 0;
}

void SoundOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audioStarted_) {
        stopAudio();
        audioStarted_ = false;
    }
}

int SoundOutput::queue(const int16_t* samples, int count) {
    if (device_ == 0 || !samples || count <= 0) return -1;
    // Two bytes per mono sample.
    return SDL_QueueAudio(device_, samples, static_cast<Uint32>(count) * 2) == 0 ? 0 : -1;
}

void SoundOutput::clear() {
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

double SoundOutput::queuedSeconds() const {
    if (device_ == 0 || rate_ <= 0) return 0.0;
    // Bytes halve to samples, then divide by rate: 96000 bytes at 48000 Hz give 1.0 second.
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / 2.0 / rate_;
}

} // namespace platform
