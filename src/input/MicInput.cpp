/*
 * Runs the microphone. It lists capture devices, with entry 0 standing for the system default, and
 * opens or reopens capture on the chosen device. Each frame, process takes either the single
 * device buffer, once the device thread has cleared pending, or every buffer handed to feed. Each
 * buffer goes through processBuffer, which computes the peak, updates the source's level, runs the
 * spectrum and vowel analysis and calls the buffer hook. The source's change event is raised only
 * after all of that.
 */
#include "input/MicInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/TextHelpers.h"
#include "input/MicSource.h"
#include "platform/Paths.h"

// Closes any open device, so that its thread no longer fills captureBuffer.
MicInput::~MicInput() {
    stopCapture();
}

int MicInput::init(Engine* e) {
    engine_ = e;
    analyzer.setUp();
    loadVowelModel();
    buildDeviceList();
    return 0;
}

int MicInput::loadVowelModel(const char* path) {
    // A failed load is reported only once for each MicInput, however many later paths also fail.
    const std::string file = path ? std::string(path) : platform::dataDirectory() + kVowelModelFile;
    if (vowels.loadModel(file.c_str()) == 0) return 0;
    if (!modelReported_) {
        modelReported_ = true;
        std::fprintf(stderr, "Tovrel: cannot read the vowel model %s; the vowels stay silent.\n",
                     file.c_str());
    }
    return -1;
}

int MicInput::buildDeviceList() {
    std::vector<std::string> names;
    platform::listCaptureDevices(&names);
    return setDeviceNames(names);
}

int MicInput::setDeviceNames(const std::vector<std::string>& names) {
    // Entry 0 is rebuilt on every call with id -1. Each later entry takes its index in names as
    // its id, so of 10 names only the first 7 are kept.
    copyText(devices_[0].name, kDeviceNameSize, kDefaultDeviceName);
    devices_[0].id = -1;
    deviceCount_ = 1;
    for (size_t i = 0; i < names.size() && deviceCount_ < kMaxDevices; ++i) {
        copyText(devices_[deviceCount_].name, kDeviceNameSize, names[i].c_str());
        devices_[deviceCount_].id = static_cast<int>(i);
        ++deviceCount_;
    }
    return deviceCount_;
}

const char* MicInput::deviceName(int i) const {
    if (i < 0 || i >= deviceCount_) return nullptr;
    return devices_[i].name;
}

int MicInput::selectDevice(int i) {
    deviceIndex = i;
    // While disabled only the index changes; capture opens on it when the microphone is enabled.
    if (enabled) {
        stopCapture();
        startCapture();
    }
    return 0;
}

int MicInput::setEnabled(int flag) {
    enabled = flag;
    problem_.clear();
    if (flag)
        startCapture();
    else
        stopCapture();
    return 0;
}

int MicInput::startCapture() {
    peakLevel = 0.0f;
    problem_.clear();
    if (capture_.isOpen()) stopCapture();
    if (fedInput_) return 0; // the buffers come from feed(), no device opens
    // The panel only offers listed devices; anything else is the default.
    const int id = (deviceIndex >= 0 && deviceIndex < deviceCount_) ? devices_[deviceIndex].id : -1;
    // On failure enabled stays set, and problem_ holds the reason for the panels.
    if (capture_.open(id, kSampleRate, kSamples) != 0) {
        problem_ = std::string("No microphone (") + capture_.lastError() + "): it stays silent.";
        // The program goes on with a silent microphone; say so once.
        if (!silenceReported_) {
            silenceReported_ = true;
            std::fprintf(stderr, "Tovrel: no microphone (%s); the microphone stays silent.\n",
                         capture_.lastError());
        }
        return -1;
    }
    // Queues the single buffer; pending tells process when the device has handed it back.
    capture_.queue(captureBuffer, kSamples, &pending);
    if (keepHeard_) capture_.keepAll(true);
    capture_.start();
    return 0;
}

void MicInput::keepHeard(bool on) {
    if (on == keepHeard_) return;
    keepHeard_ = on;
    // While no device is open, the setting is applied at the next open.
    if (capture_.isOpen()) capture_.keepAll(on);
}

int MicInput::takeHeard(int16_t* out, int max) {
    if (!keepHeard_ || !capture_.isOpen()) return 0;
    return capture_.takeKept(out, max);
}

int MicInput::stopCapture() {
    if (!capture_.isOpen()) return 0;
    capture_.close();
    return 0;
}

void MicInput::setFedInput(bool on) {
    // Switching on closes the device and drops buffers still waiting; switching off reopens the
    // device when the microphone is enabled.
    if (on) stopCapture();
    fedInput_ = on;
    fedCount_ = 0;
    if (!on && enabled) startCapture();
}

int MicInput::feed(const int16_t* samples, int count) {
    // When 24 buffers already wait, the new one is refused and the older ones are kept.
    if (!fedInput_ || !samples || count <= 0 || count > kSamples || fedCount_ >= kMaxFedBuffers) return -1;
    int16_t* slot = fed_[fedCount_++];
    for (int i = 0; i < kSamples; ++i)
        slot[i] = i < count ? samples[i] : 0;
    return 0;
}

int MicInput::processBuffer(const int16_t* samples, int count) {
    if (!samples || count <= 0 || count > kSamples) return -1;
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        const int magnitude = std::abs(static_cast<int>(samples[i]));
        if (magnitude > largest) largest = magnitude;
    }
    // The peak as a fraction of full scale: a largest magnitude of 16384 gives about 0.5, and
    // -32768 gives slightly more than 1.
    peakLevel = static_cast<float>(largest) / 32767.0f;
    ++buffersMeasured;
    int changed = 0;
    if (source) changed = source->trackLevel(peakLevel);
    for (int i = 0; i < count; ++i)
        analysisBuffer[i] = static_cast<float>(samples[i]) / 32767.0f;
    // Without a source the spectrum analysis gets level 0, while the vowel recognizer below gets
    // 1.
    analyzer.analyze(analysisBuffer, count, kUpperFrequency, source ? source->currentLevel() : 0.0f);
    // Without a source nothing closes the mouth: every loud buffer is judged.
    vowels.analyze(samples, count, source ? source->currentLevel() : 1.0f);
    if (bufferHook) bufferHook(bufferContext, *this);
    // The handlers run last, so they read this buffer's level and analysis.
    if (changed && source) source->raiseVolChange();
    return changed;
}

int MicInput::process() {
    if (fedInput_) {
        // Buffers handed over while the microphone was off are not heard.
        const int fed = fedCount_;
        fedCount_ = 0;
        if (!enabled) return 0;
        for (int b = 0; b < fed; ++b) {
            for (int i = 0; i < kSamples; ++i)
                shownBuffer[i] = captureBuffer[i] = fed_[b][i];
            processBuffer(captureBuffer, kSamples);
        }
        return 0;
    }
    if (!enabled || !capture_.isOpen()) return 0;
    // The buffer is still with the device: this frame measures nothing, and peakLevel keeps the
    // last value.
    if (pending.load(std::memory_order_acquire) == 1) return 0;
    for (int i = 0; i < kSamples; ++i)
        shownBuffer[i] = captureBuffer[i];
    processBuffer(captureBuffer, kSamples);
    // Requeued only after measuring, so the device never fills the buffer while it is being read.
    capture_.queue(captureBuffer, kSamples, &pending);
    return 0;
}
