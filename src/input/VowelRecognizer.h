#pragma once
// Names the vowel in each microphone buffer: A, I, U, E, O, or none. One
// buffer of 512 samples at 11025 Hz is windowed and transformed (KissFFT, a
// real transform), the envelope of its power spectrum (each bin the highest
// power near it, so the pitch's harmonics leave no gaps) is pooled into mel
// bands, and the
// cepstrum of those bands, with the buffer's zero-crossing rate, goes through
// a small trained network (one hidden layer) that gives a probability for
// silence and for each vowel. Buffers too quiet to judge are silence without
// asking the network. The probabilities are smoothed over buffers into the
// five weights a performance reads, so a mouth shape blends from one vowel to
// the next instead of flickering.
//
// The network comes from a model file that tools/train-vowels writes; without
// one every buffer counts as silence. Nothing is allocated per buffer.
#include <cstddef>
#include <cstdint>

struct kiss_fftr_state;

class VowelRecognizer {
  public:
    static constexpr int kSamples = 512;
    static constexpr int kSampleRate = 11025;
    static constexpr int kBins = kSamples / 2 + 1;
    static constexpr int kMelBands = 24;
    static constexpr float kLowestFrequency = 80.0f;
    static constexpr float kHighestFrequency = 5000.0f;
    static constexpr int kCepstra = 12;
    // How many bins (21.5 Hz each) on either side the spectrum's envelope
    // reaches: enough to bridge the harmonics of voices up to about 230 Hz.
    static constexpr int kEnvelopeReach = 5;
    // The cepstra 1..12 and the zero-crossing rate.
    static constexpr int kFeatures = kCepstra + 1;
    // Class 0 is silence (and noise, hiss and hum: anything that is no
    // vowel); classes 1..5 are the vowels in the order of kVowelNames.
    static constexpr int kVowels = 5;
    static constexpr int kClasses = kVowels + 1;
    static constexpr int kMaxHidden = 64;
    // A buffer whose RMS level (full scale 1) is below this is silence.
    static constexpr float kQuietLevel = 0.004f;
    // The model files this recognizer reads. Version 1 was trained on the
    // bare spectrum's mel bands, not its envelope's.
    static constexpr int kModelVersion = 2;
    // A model file larger than this is refused unread.
    static constexpr long kMaxModelBytes = 1 << 20;
    static const char* const kVowelNames[kVowels];

    VowelRecognizer();
    ~VowelRecognizer();
    VowelRecognizer(const VowelRecognizer&) = delete;
    VowelRecognizer& operator=(const VowelRecognizer&) = delete;

    // Reads a model file; 0, or -1 when it cannot be read or is not a valid
    // model (the recognizer then has no model and hears only silence).
    int loadModel(const char* path);
    // The same from the file's text (length bytes, no terminator needed).
    int parseModel(const char* text, size_t length);
    bool hasModel() const { return hidden_ > 0; }
    void clearModel() { hidden_ = 0; }

    // The features of one buffer (count samples, at most 512; fewer are
    // padded with silence) into out[kFeatures]. 1 when the buffer is loud
    // enough to judge, 0 when it is too quiet (out is then all zero), -1 for
    // a bad buffer.
    int features(const int16_t* samples, int count, float* out);
    // The network's probabilities for the classes (out[kClasses]) from the
    // features. -1 without a model (out then says silence).
    int classify(const float* features, float* out) const;

    // One buffer: features, classification and smoothing. level is the
    // microphone's opening value: at 0 the buffer counts as silence, so the
    // threshold that closes the mouth also closes the vowels. 0, or -1 for a
    // bad buffer (nothing changes then).
    int analyze(const int16_t* samples, int count, float level);

    // The smoothed weight of vowel i (0..4 for A, I, U, E, O), 0..1.
    float weight(int i) const { return (i >= 0 && i < kVowels) ? weights_[i + 1] : 0.0f; }
    float silenceWeight() const { return weights_[0]; }
    // The strongest vowel's index (0..4), or -1 while silence outweighs them.
    int vowel() const;
    // "A", "I", "U", "E", "O" (any case): that weight; "vowel": vowel() as a
    // float. Any other name gives 0.
    float value(const char* name) const;
    // One of "A", "I", "U", "E", "O", any case.
    static bool isVowelName(const char* name);

    // Back to silence, as at start.
    void reset();

    // What the last buffer gave before smoothing: the class probabilities
    // and the most probable class (0 silence, 1..5 the vowels).
    float probabilities[kClasses] = {};
    int lastClass = 0;
    // How much of each new buffer's probabilities enters the weights (0..1]:
    // 1 follows each buffer, smaller values blend over more buffers.
    float smoothing = 0.5f;

  private:
    void setUpTables();

    kiss_fftr_state* fft_ = nullptr;
    float window_[kSamples] = {};
    float frame_[kSamples] = {};
    float power_[kBins] = {};
    float envelope_[kBins] = {};
    float melLog_[kMelBands] = {};
    // Each mel band's bins and weights: bands overlap their neighbours'
    // halves, so a band covers at most the bins between its neighbours' centres.
    int bandFirst_[kMelBands] = {};
    int bandLast_[kMelBands] = {};
    float bandWeight_[kMelBands][kBins] = {};
    float dct_[kCepstra][kMelBands] = {};

    int hidden_ = 0;
    float mean_[kFeatures] = {};
    float scale_[kFeatures] = {};
    float w1_[kMaxHidden][kFeatures] = {};
    float b1_[kMaxHidden] = {};
    float w2_[kClasses][kMaxHidden] = {};
    float b2_[kClasses] = {};

    float weights_[kClasses] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
