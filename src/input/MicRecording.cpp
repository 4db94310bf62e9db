/*
 * Plays a voice recording to the microphone in time with a sample clock. Samples come through the
 * platform audio reader as mono at the microphone's rate. feedUpTo hands over each 512-sample
 * buffer whose end has passed, and read pads with zeros once the file ends or fails. open must
 * come first; it resets the count, the end flag and the first buffer end.
 */
#include "input/MicRecording.h"

#include "input/MicInput.h"

int MicRecording::open(const char* path) {
    error_.clear();
    samplesRead_ = 0;
    // The first buffer is due once sample 512 has passed.
    nextBufferEnd_ = kBufferSamples;
    ended_ = false;
    if (reader_.open(path, kSampleRate, 1) != 0) {
        error_ = reader_.error();
        return -1;
    }
    return 0;
}

int MicRecording::read(int16_t* out, int count) {
    if (!out || count <= 0) return 0;
    int got = 0;
    if (!ended_ && reader_.isOpen()) {
        got = reader_.read(out, count);
        if (got < 0) {
            error_ = reader_.error();
            ended_ = true;
            got = 0;
            for (int i = 0; i < count; ++i)
                out[i] = 0;
            return -1;
        }
        // A short read means the file ran out; later reads skip the reader and give only zeros.
        if (got < count) ended_ = true;
        samplesRead_ += got;
    }
    for (int i = got; i < count; ++i)
        out[i] = 0;
    return got;
}

int MicRecording::feedUpTo(MicInput& mic, int64_t now) {
    int fed = 0;
    int16_t buffer[kBufferSamples];
    while (nextBufferEnd_ <= now && mic.fedWaiting() < MicInput::kMaxFedBuffers) {
        if (read(buffer, kBufferSamples) < 0) return -1;
        mic.feed(buffer, kBufferSamples);
        nextBufferEnd_ += kBufferSamples;
        ++fed;
    }
    // Buffers a frame could not take are skipped, as a device drops what it
    // hears while its buffer waits.
    while (nextBufferEnd_ <= now) {
        if (read(buffer, kBufferSamples) < 0) return -1;
        nextBufferEnd_ += kBufferSamples;
    }
    return fed;
}

int64_t MicRecording::countSamples(const char* path, std::string* error) {
    return platform::AudioFileReader::countFrames(path, kSampleRate, 1, error);
}

int64_t MicRecording::sampleAtFrame(int64_t frame, FrameRate frameRate) {
    if (frameRate.rate <= 0 || frameRate.scale <= 0 || frame < 0) return 0;
    // frame x scale x sample rate / rate, to the nearest whole sample, in
    // integers.
    const int64_t rate = frameRate.rate;
    // Doubling both sides and adding rate rounds halves up: frame 1 at rate 30, scale 1 gives
    // (22050 + 30) / 60 = 368, where the exact value is 367.5.
    return (2 * frame * frameRate.scale * kSampleRate + rate) / (2 * rate);
}
