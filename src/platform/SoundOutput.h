#pragma once
// Plays samples handed over as they come: mono signed 16-bit at one rate,
// queued with the default output device. For sound made or kept by the
// program itself (a take's voice), not for files (see MediaPlayer).
#include <cstdint>
#include <string>

namespace platform {

class SoundOutput {
  public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the default output for mono samples at rate. 0, or -1 with the
    // reason in lastError() (no sound system or device: the program goes on
    // without the sound).
    int open(int rate);
    void close();
    bool isOpen() const { return device_ != 0; }
    // Appends samples to what plays; -1 when closed or refused.
    int queue(const int16_t* samples, int count);
    // Drops what is queued and not played yet.
    void clear();
    // Seconds queued and not played yet.
    double queuedSeconds() const;
    const char* lastError() const { return error_.c_str(); }

  private:
    uint32_t device_ = 0;
    bool audioStarted_ = false;
    int rate_ = 0;
    std::string error_;
};

} // namespace platform
