#pragma once
// The microphone: the list of sound-input devices, capture of one buffer of
// 512 mono 16-bit samples at 11025 Hz at a time, the buffer's peak level, and
// the voice analysis of each buffer. The level goes to the "MIC" source.
//
// One buffer is queued with the device at a time. The device's thread only
// fills it and clears the pending flag; the main thread measures it in the
// next frame and queues it again, so the level samples the voice once a frame.
// Fed recordings give every whole buffer instead (see feed()).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Manager.h"
#include "input/VoiceAnalyzer.h"
#include "input/VowelRecognizer.h"
#include "platform/AudioCapture.h"

class MicSource;

class MicInput : public Manager {
  public:
    static constexpr int kMaxDevices = 8;
    static constexpr int kDeviceNameSize = 100; // up to 99 characters
    static constexpr int kSamples = 512;
    static constexpr int kSampleRate = 11025;
    // Half the sample rate: the top of the analysed spectrum.
    static constexpr float kUpperFrequency = 5512.5f;
    // The name of list entry 0, which stands for the system's default device.
    static constexpr const char* kDefaultDeviceName = "Default input device";

    MicInput() = default;
    MicInput(const MicInput&) = delete;
    MicInput& operator=(const MicInput&) = delete;
    ~MicInput() override;

    // The vowel model, under the program's data directory.
    static constexpr const char* kVowelModelFile = "voice/vowels.txt";

    // Manager slots. init keeps the engine, sets up the analysis, loads the
    // vowel model and lists the devices; process measures a filled buffer;
    // shutDown stops capture.
    int init(Engine* e) override;
    int process() override;
    int draw() override { return 0; }
    int shutDown() override { return stopCapture(); }

    // Entry 0 is the default device, then up to seven devices in the
    // system's order.
    int buildDeviceList();
    // The same from a given list of device names; returns the entry count.
    int setDeviceNames(const std::vector<std::string>& names);
    int deviceCount() const { return deviceCount_; }
    // Null for an index outside the list.
    const char* deviceName(int i) const;
    int deviceId(int i) const { return (i >= 0 && i < deviceCount_) ? devices_[i].id : -1; }

    // Records the choice; while enabled, capture restarts on that device.
    int selectDevice(int i);
    int setEnabled(int flag);
    // 0, or -1 when the device cannot be opened (capture stays closed).
    int startCapture();
    int stopCapture();
    bool captureOpen() const { return capture_.isOpen(); }
    // Buffers the device heard while the last one waited to be measured (a
    // frame came late), since the capture started: the level skipped them.
    int64_t buffersMissed() const { return capture_.missedBlocks(); }
    // Why the enabled microphone hears nothing (no device could be opened),
    // in words for the panels; empty while it captures or is switched off.
    const std::string& problem() const { return problem_; }

    // Recordings in place of a device (batch runs, takes with a voice): while
    // set, enabling opens no device, and each frame measures the buffers
    // handed to feed() since the last frame, in order.
    void setFedInput(bool on);
    bool fedInput() const { return fedInput_; }
    // Hands over the next buffer to measure (up to 512 samples; fewer are
    // padded with silence). Measured by the next process() while enabled.
    // -1 when not in fed mode, the buffer is empty or too long, or
    // kMaxFedBuffers already wait (a frame of over a second at 1 fps).
    int feed(const int16_t* samples, int count);
    static constexpr int kMaxFedBuffers = 24;
    int fedWaiting() const { return fedCount_; }

    // Keeping every sample the device hears, for a take's voice (only live
    // capture has any); takeHeard moves up to max of them, oldest first.
    void keepHeard(bool on);
    bool keepingHeard() const { return keepHeard_; }
    int takeHeard(int16_t* out, int max);

    // Loads the vowel model from the data directory (or from path when
    // given). 0, or -1 when it cannot be read: the vowels then stay silent,
    // said once on stderr.
    int loadVowelModel(const char* path = nullptr);

    // One buffer's work, the same for live capture and for recordings: the
    // peak level, the source's level tracking, the voice analysis and the
    // vowel recognizer (which gets the samples themselves). Returns
    // what the source's level update returned (1 when the value changed).
    int processBuffer(const int16_t* samples, int count);

    // Set by the owner: the source that tracks the level.
    MicSource* source = nullptr;
    // Called after each measured buffer (the panel shows the vowels with it).
    void (*bufferHook)(void* context, const MicInput& input) = nullptr;
    void* bufferContext = nullptr;

    int enabled = 0;
    int deviceIndex = 0;
    float peakLevel = 0.0f;
    // Buffers measured since start-up.
    int buffersMeasured = 0;
    // 1 while the capture buffer is with the device.
    std::atomic<int> pending{0};
    int16_t captureBuffer[kSamples] = {};
    // The last measured buffer, for the display: the capture buffer itself
    // belongs to the device while it is queued.
    int16_t shownBuffer[kSamples] = {};
    float analysisBuffer[kSamples] = {};
    VoiceAnalyzer analyzer;
    VowelRecognizer vowels;

  private:
    struct Device {
        char name[kDeviceNameSize];
        int id; // -1 the default device
    };
    Engine* engine_ = nullptr;
    std::string problem_;
    Device devices_[kMaxDevices] = {};
    int deviceCount_ = 0;
    platform::AudioCapture capture_;
    bool silenceReported_ = false;
    bool modelReported_ = false;
    bool fedInput_ = false;
    int16_t fed_[kMaxFedBuffers][kSamples] = {};
    int fedCount_ = 0;
    bool keepHeard_ = false;
};
