/*
 * Recognises the five vowels, or silence, in a frame of 16-bit audio. features removes the mean,
 * gates on loudness, applies pre-emphasis and the window, and runs a real FFT. It then takes a
 * peak envelope through mel bands, logs them against a floor and turns them into cepstral
 * coefficients plus a zero-crossing rate. classify feeds those through a one-hidden-layer tanh
 * network with a softmax, and analyze smooths its probabilities into the weights that vowel and
 * value read. The constructor builds the FFT plan and tables, and parseModel must succeed before
 * classify reports anything but silence.
 */
#include "input/VowelRecognizer.h"

#include <kiss_fftr.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/TextHelpers.h"

// Class k of the network is vowel k - 1 in this list; class 0 is silence.
const char* const VowelRecognizer::kVowelNames[kVowels] = {"A", "I", "U", "E", "O"};

namespace {

constexpr double kPi = 3.14159265358979323846;
// Pre-emphasis lifts the upper formants, which a voice's spectrum tilts away.
constexpr float kPreEmphasis = 0.97f;
// The floor under the band energies: 60 dB below the loudest band, plus a
// tiny absolute one so the logarithm stays finite.
constexpr float kRelativeFloor = 1e-6f;
constexpr float kEnergyFloor = 1e-20f;

// For example, 1000 Hz gives 2595 * log10(2.4286), about 1000 mel; melToHz is its inverse.
double hzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double melToHz(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

// Cuts a model file into words. Lines starting with '#' are comments.
class ModelReader {
  public:
    // The text is bounded by length and need not end in a null byte.
    ModelReader(const char* text, size_t length) : p_(text), end_(text + length) {}

    // The next word into buf (at most size-1 characters); false at the end
    // or for a word too long to be one of ours.
    bool word(char* buf, size_t size) {
        // Any byte up to the space character separates words, and '#' starts a comment only where
        // a word would begin.
        for (;;) {
            while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ')
                ++p_;
            if (p_ < end_ && *p_ == '#') {
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
                continue;
            }
            break;
        }
        if (p_ >= end_) return false;
        size_t n = 0;
        while (p_<end_&& static_cast<unsigned char>(*p_)> ' ') {
            if (n + 1 >= size) return false;
            buf[n++] = *p_++;
        }
        buf[n] = '\0';
        return true;
    }
    bool expect(const char* keyword) {
        char buf[64];
        return word(buf, sizeof buf) && std::strcmp(buf, keyword) == 0;
    }
    bool number(float* out) {
        char buf[64];
        if (!word(buf, sizeof buf)) return false;
        char* stop = nullptr;
        errno = 0;
        const float v = std::strtof(buf, &stop);
        // The whole word must be the number, so '1.5x', an out-of-range value, infinity and NaN
        // all fail.
        if (stop == buf || *stop != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
        *out = v;
        return true;
    }
    // Integers are read as floats, so '3.0' is accepted as 3 while '3.5' fails.
    bool integer(int* out, int low, int high) {
        float v;
        if (!number(&v) || v != std::floor(v) || v < static_cast<float>(low) || v > static_cast<float>(high))
            return false;
        *out = static_cast<int>(v);
        return true;
    }
    bool numbers(const char* keyword, float* out, int count) {
        if (!expect(keyword)) return false;
        for (int i = 0; i < count; ++i)
            if (!number(&out[i])) return false;
        return true;
    }
    // True once no further word can be read, which parseModel uses to refuse anything after end.
    bool atEnd() {
        char buf[8];
        return !word(buf, sizeof buf);
    }

  private:
    const char* p_;
    const char* end_;
};

} // namespace

VowelRecognizer::VowelRecognizer() {
    // A null plan is tolerated: features then returns 0 for every frame.
    fft_ = kiss_fftr_alloc(kSamples, 0, nullptr, nullptr);
    setUpTables();
}

VowelRecognizer::~VowelRecognizer() {
    kiss_fftr_free(fft_);
}

void VowelRecognizer::setUpTables() {
    // A Hann window, 0.5 - 0.5 cos(2 pi i / (kSamples - 1)), which is zero at both ends and 1 in
    // the middle.
    for (int i = 0; i < kSamples; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / (kSamples - 1)));
    // Band edges evenly spaced in mel between the lowest and highest
    // frequency; band b rises from edge b to edge b+1 and falls to edge b+2.
    double edges[kMelBands + 2];
    const double lowMel = hzToMel(kLowestFrequency), highMel = hzToMel(kHighestFrequency);
    for (int i = 0; i < kMelBands + 2; ++i)
        edges[i] = melToHz(lowMel + (highMel - lowMel) * i / (kMelBands + 1));
    const double binHz = static_cast<double>(kSampleRate) / kSamples;
    // Each bin at frequency f gets the triangular weight of band b, so a bin halfway between edges
    // b and b+1 weighs 0.5. bandFirst_ and bandLast_ record the non-zero range so that features
    // sums only there.
    for (int b = 0; b < kMelBands; ++b) {
        bandFirst_[b] = kBins;
        bandLast_[b] = -1;
        for (int k = 0; k < kBins; ++k) {
            const double f = k * binHz;
            double w = 0.0;
            if (f > edges[b] && f <= edges[b + 1])
                w = (f - edges[b]) / (edges[b + 1] - edges[b]);
            else if (f > edges[b + 1] && f < edges[b + 2])
                w = (edges[b + 2] - f) / (edges[b + 2] - edges[b + 1]);
            bandWeight_[b][k] = static_cast<float>(w);
            if (w > 0.0) {
                if (k < bandFirst_[b]) bandFirst_[b] = k;
                bandLast_[b] = k;
            }
        }
        // A band narrower than a bin (none at these sizes) takes its centre bin.
        if (bandLast_[b] < 0) {
            const int k = static_cast<int>(std::lround(edges[b + 1] / binHz));
            bandFirst_[b] = bandLast_[b] = k < kBins ? k : kBins - 1;
            bandWeight_[b][bandFirst_[b]] = 1.0f;
        }
    }
    // The DCT index starts at c + 1, which skips the unweighted sum of the log bands, the term
    // that would follow overall level.
    for (int c = 0; c < kCepstra; ++c)
        for (int b = 0; b < kMelBands; ++b)
            dct_[c][b] = static_cast<float>(std::cos(kPi * (c + 1) * (b + 0.5) / kMelBands));
}

// Returns -1 for bad arguments, 0 with out all zero for a quiet frame or a missing FFT plan, and 1
// with out filled.
int VowelRecognizer::features(const int16_t* samples, int count, float* out) {
    if (!samples || !out || count <= 0 || count > kSamples) return -1;
    for (int i = 0; i < kFeatures; ++i)
        out[i] = 0.0f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += samples[i];
    // The sum covers count samples but is divided by kSamples, so this is the mean of the frame as
    // padded with zeros.
    const float mean = static_cast<float>(sum / kSamples);
    double energy = 0.0;
    int crossings = 0;
    float prev = 0.0f;
    for (int i = 0; i < kSamples; ++i) {
        const float x = (i < count ? static_cast<float>(samples[i]) : 0.0f) - mean;
        frame_[i] = x / 32768.0f;
        energy += static_cast<double>(frame_[i]) * frame_[i];
        // Crossings are counted over the whole padded frame, on the sign of the centred sample.
        if (i > 0 && ((x >= 0.0f) != (prev >= 0.0f))) ++crossings;
        prev = x;
    }
    const float rms = static_cast<float>(std::sqrt(energy / kSamples));
    if (rms < kQuietLevel || !fft_) return 0;
    // Pre-emphasis from the end backwards so each step reads the unchanged sample.
    for (int i = kSamples - 1; i > 0; --i)
        frame_[i] -= kPreEmphasis * frame_[i - 1];
    // The first sample has no predecessor and is treated as if preceded by itself.
    frame_[0] *= 1.0f - kPreEmphasis;
    for (int i = 0; i < kSamples; ++i)
        frame_[i] *= window_[i];
    kiss_fft_cpx spectrum[kBins];
    // kiss_fftr takes the kSamples real values and writes kBins complex bins.
    kiss_fftr(fft_, frame_, spectrum);
    for (int k = 0; k < kBins; ++k)
        power_[k] = spectrum[k].r * spectrum[k].r + spectrum[k].i * spectrum[k].i;
    // The envelope through the harmonics' peaks: each bin takes the highest
    // power within kEnvelopeReach bins. A high voice's harmonics lie further
    // apart than the lowest mel bands are wide, and bands that fell between
    // them would sink to the floor, so the cepstrum would follow the pitch
    // rather than the formants.
    for (int k = 0; k < kBins; ++k) {
        // The neighbourhood is clipped at both ends, so bin 0 looks only at bins
        // 0..kEnvelopeReach.
        const int first = k > kEnvelopeReach ? k - kEnvelopeReach : 0;
        const int last = k + kEnvelopeReach < kBins ? k + kEnvelopeReach : kBins - 1;
        float top = power_[first];
        for (int j = first + 1; j <= last; ++j)
            if (power_[j] > top) top = power_[j];
        envelope_[k] = top;
    }
    float loudestBand = 0.0f;
    for (int b = 0; b < kMelBands; ++b) {
        float e = 0.0f;
        for (int k = bandFirst_[b]; k <= bandLast_[b]; ++k)
            e += bandWeight_[b][k] * envelope_[k];
        melLog_[b] = e;
        if (e > loudestBand) loudestBand = e;
    }
    // The floor follows the loudest band, so the features do not change with
    // the level even where bands between a voice's harmonics are empty.
    const float floor = loudestBand * kRelativeFloor + kEnergyFloor;
    // With the loudest band at 1.0 the floor is 1e-6 plus 1e-20, so an empty band logs to about
    // -13.8 instead of minus infinity.
    for (int b = 0; b < kMelBands; ++b)
        melLog_[b] = std::log(melLog_[b] + floor);
    for (int c = 0; c < kCepstra; ++c) {
        float v = 0.0f;
        for (int b = 0; b < kMelBands; ++b)
            v += dct_[c][b] * melLog_[b];
        out[c] = v;
    }
    // A zero-crossing rate in 0..1, where a sign change between every pair of neighbouring samples
    // gives 1.
    out[kCepstra] = static_cast<float>(crossings) / (kSamples - 1);
    return 1;
}

int VowelRecognizer::classify(const float* in, float* out) const {
    if (!out) return -1;
    // out starts as certain silence, so every failure still leaves a valid distribution. It
    // returns -1 when there is no input or no model is loaded.
    for (int k = 0; k < kClasses; ++k)
        out[k] = k == 0 ? 1.0f : 0.0f;
    if (!in || hidden_ <= 0) return -1;
    // Each feature is standardised with the model's mean and scale before the hidden layer.
    float x[kFeatures];
    for (int i = 0; i < kFeatures; ++i)
        x[i] = (in[i] - mean_[i]) * scale_[i];
    float h[kMaxHidden];
    for (int j = 0; j < hidden_; ++j) {
        float a = b1_[j];
        for (int i = 0; i < kFeatures; ++i)
            a += w1_[j][i] * x[i];
        h[j] = std::tanh(a);
    }
    float logits[kClasses];
    // The largest logit is subtracted before exp so nothing overflows; logits 2 and 0 give 0.881
    // and 0.119.
    float top = -INFINITY;
    for (int k = 0; k < kClasses; ++k) {
        float a = b2_[k];
        for (int j = 0; j < hidden_; ++j)
            a += w2_[k][j] * h[j];
        logits[k] = a;
        if (a > top) top = a;
    }
    float total = 0.0f;
    for (int k = 0; k < kClasses; ++k) {
        out[k] = std::exp(logits[k] - top);
        total += out[k];
    }
    for (int k = 0; k < kClasses; ++k)
        out[k] /= total;
    return 0;
}

int VowelRecognizer::analyze(const int16_t* samples, int count, float level) {
    float f[kFeatures];
    const int loud = features(samples, count, f);
    if (loud < 0) return -1;
    // A quiet frame, or a level that is not positive (NaN included), counts as silence whatever
    // the features say.
    if (loud == 0 || !(level > 0.0f))
        classify(nullptr, probabilities); // silence
    else
        classify(f, probabilities);
    lastClass = 0;
    for (int k = 1; k < kClasses; ++k)
        if (probabilities[k] > probabilities[lastClass]) lastClass = k;
    // Exponential smoothing: with a = 0.25, a weight at 0 moves to 0.25 and then 0.4375 while its
    // class keeps probability 1. A setting outside 0..1 makes the weights follow each frame at
    // once.
    const float a = (smoothing > 0.0f && smoothing <= 1.0f) ? smoothing : 1.0f;
    for (int k = 0; k < kClasses; ++k)
        weights_[k] += a * (probabilities[k] - weights_[k]);
    return 0;
}

int VowelRecognizer::vowel() const {
    int best = 0;
    for (int k = 1; k < kClasses; ++k)
        if (weights_[k] > weights_[best]) best = k;
    // -1 means silence; otherwise the result indexes kVowelNames, so best class 3 gives 2, which
    // is U.
    return best - 1;
}

float VowelRecognizer::value(const char* name) const {
    if (!name) return 0.0f;
    for (int i = 0; i < kVowels; ++i)
        if (compareNoCase(name, kVowelNames[i]) == 0) return weight(i);
    // The vowel index is returned as a float, -1 for silence.
    if (compareNoCase(name, "vowel") == 0) return static_cast<float>(vowel());
    return 0.0f;
}

bool VowelRecognizer::isVowelName(const char* name) {
    if (!name) return false;
    for (int i = 0; i < kVowels; ++i)
        if (compareNoCase(name, kVowelNames[i]) == 0) return true;
    return false;
}

void VowelRecognizer::reset() {
    for (int k = 0; k < kClasses; ++k) {
        // Back to certain silence, the same distribution classify reports without a model.
        weights_[k] = k == 0 ? 1.0f : 0.0f;
        probabilities[k] = weights_[k];
    }
    lastClass = 0;
}

int VowelRecognizer::loadModel(const char* path) {
    // The model is cleared first, so any failure below leaves none loaded.
    clearModel();
    if (!path) return -1;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    std::vector<char> text;
    char chunk[4096];
    size_t got;
    bool tooLong = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // The file is refused once it would pass kMaxModelBytes, and a read error also fails; an
        // empty file fails in the parse.
        if (text.size() + got > static_cast<size_t>(kMaxModelBytes)) {
            tooLong = true;
            break;
        }
        text.insert(text.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || tooLong) return -1;
    return parseModel(text.data(), text.size());
}

int VowelRecognizer::parseModel(const char* text, size_t length) {
    clearModel();
    if (!text) return -1;
    ModelReader r(text, length);
    int version = 0, features = 0, classes = 0, hidden = 0;
    float smooth = 0.0f;
    // The header fixes the layout: version, feature count and class count must equal the built-in
    // values, hidden must lie in 1..kMaxHidden and smoothing in (0, 1].
    if (!r.expect("tovrel-vowels") || !r.integer(&version, kModelVersion, kModelVersion)) return -1;
    if (!r.expect("features") || !r.integer(&features, kFeatures, kFeatures)) return -1;
    if (!r.expect("classes") || !r.integer(&classes, kClasses, kClasses)) return -1;
    if (!r.expect("hidden") || !r.integer(&hidden, 1, kMaxHidden)) return -1;
    if (!r.expect("smoothing") || !r.number(&smooth) || !(smooth > 0.0f && smooth <= 1.0f)) return -1;
    // Read into a scratch copy so a file that fails half-way leaves no half model.
    struct Scratch {
        float mean[kFeatures], scale[kFeatures];
        float w1[kMaxHidden * kFeatures], b1[kMaxHidden];
        float w2[kClasses * kMaxHidden], b2[kClasses];
    };
    Scratch s;
    // After the header come mean, scale, hidden-weights (hidden x kFeatures), hidden-bias,
    // output-weights (kClasses x hidden), output-bias and end. Each keyword must be followed by
    // exactly its count of numbers, and nothing may follow end.
    if (!r.numbers("mean", s.mean, kFeatures) || !r.numbers("scale", s.scale, kFeatures) ||
        !r.numbers("hidden-weights", s.w1, hidden * kFeatures) || !r.numbers("hidden-bias", s.b1, hidden) ||
        !r.numbers("output-weights", s.w2, kClasses * hidden) || !r.numbers("output-bias", s.b2, kClasses) ||
        !r.expect("end") || !r.atEnd())
        return -1;
    for (int i = 0; i < kFeatures; ++i) {
        mean_[i] = s.mean[i];
        scale_[i] = s.scale[i];
    }
    // The weights are stored row-major by hidden unit, so unit 2's weight for feature 1 sits at 2
    // * kFeatures + 1.
    for (int j = 0; j < hidden; ++j) {
        for (int i = 0; i < kFeatures; ++i)
            w1_[j][i] = s.w1[j * kFeatures + i];
        b1_[j] = s.b1[j];
    }
    for (int k = 0; k < kClasses; ++k) {
        for (int j = 0; j < hidden; ++j)
            w2_[k][j] = s.w2[k * hidden + j];
        b2_[k] = s.b2[k];
    }
    smoothing = smooth;
    // hidden_ is set last, and classify treats zero as no model.
    hidden_ = hidden;
    return 0;
}
