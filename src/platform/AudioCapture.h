#pragma once
// Sound input: the list of capture devices and one device capturing mono
// 16-bit samples. The program hands the device one buffer at a time; the
// device fills it on its own thread and then clears the buffer's pending flag.
// Until the program queues the buffer again, what the device hears is dropped.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The names of the capture devices, in the system's order; -1 when no sound
// system starts (the list is then empty).
int listCaptureDevices(std::vector<std::string>* names);

class AudioCapture {
  public:
    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Opens capture device id (an index into the list; -1 the system's
    // default) for mono signed 16-bit samples at rate samples per second,
    // delivered in blocks of blockSamples. Stopped until start(). 0, or -1
    // with the reason in lastError().
    int open(int deviceId, int rate, int blockSamples);
    // Stops the device and closes it; its thread no longer runs afterwards.
    void close();
    bool isOpen() const { return device_ != 0; }
    void start();

    // Hands the device buffer (count samples) to fill: sets *pending to 1;
    // the device sets it to 0 once the buffer is full. The buffer must not be
    // touched while *pending is 1.
    void queue(int16_t* buffer, int count, std::atomic<int>* pending);

    const char* lastError() const { return error_.c_str(); }

    // Keeping everything the device hears, beside the one queued buffer
    // (recording a voice with a take): up to `seconds` of it wait for
    // takeKept(); what does not fit is dropped and counted.
    void keepAll(bool on, int seconds = 4);
    // Moves up to max kept samples, oldest first, into out; returns how many.
    int takeKept(int16_t* out, int max);
    // Samples dropped because nobody took them in time since keepAll(true).
    int64_t keptDropped() const { return keptDropped_; }

    // Blocks the device heard while no buffer was queued, since open(): the
    // program measured the one before too late to hear them.
    int64_t missedBlocks() const { return missed_.load(std::memory_order_relaxed); }

    // Called on the device's thread with what it heard.
    void deliver(const uint8_t* bytes, int length);

  private:
    uint32_t device_ = 0;
    bool audioStarted_ = false;
    std::string error_;
    // Owned by the device's thread while *pending_ is 1.
    int16_t* buffer_ = nullptr;
    int count_ = 0;
    int filled_ = 0;
    std::atomic<int>* pending_ = nullptr;
    // The kept samples: a ring written on the device's thread under SDL's
    // device lock, read on the main thread under the same lock.
    std::vector<int16_t> kept_;
    size_t keptHead_ = 0, keptCount_ = 0;
    bool keeping_ = false;
    int64_t keptDropped_ = 0;
    std::atomic<int64_t> missed_{0};
    int rate_ = 0;
};

} // namespace platform
