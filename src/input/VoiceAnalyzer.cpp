/*
 * Turns one buffer of samples into a normalised spectrum and hands it to the vowel classifier.
 * analyze runs transform in place, reads the outputs back through bitReverse, takes a fourth root
 * of each magnitude, divides by the peak and calls classify. value reads mouthopen or the
 * classifier's accumulators.
 */
#include "input/VoiceAnalyzer.h"

#include <cmath>

#include "base/TextHelpers.h"

// Doubles 1 << stages until it reaches n. n & (n - 1) is zero only for powers of two, so 8 gives 3
// and 6 gives -1.
int VoiceAnalyzer::stagesOf(int n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int stages = 0;
    while ((1 << stages) < n)
        ++stages;
    return stages;
}

// Peels bits off i from the top (d = n/2, n/4, ...) and sets them from the bottom of result; for n
// = 8, i = 6 (110) gives 3 (011).
int VoiceAnalyzer::bitReverse(int i, int n) {
    const int bits = stagesOf(n);
    int result = 0;
    int d = n;
    for (int b = 0; b < bits; ++b) {
        d /= 2;
        if (i >= d) {
            result += 1 << b;
            i -= d;
        }
    }
    return result;
}

void VoiceAnalyzer::transform(float* x, int n) {
    const int stages = stagesOf(n);
    if (stages < 0) return;
    const float scale = static_cast<float>(n);
    for (int j = 0; j < n; ++j)
        x[j] /= scale;
    int span = n / 2;
    int groups = 1;
    const float w = 6.28318f / static_cast<float>(n);
    for (int stage = 0; stage < stages; ++stage) {
        int start = 0, end = span;
        for (int g = 0; g < groups; ++g) {
            // start / span is the even group index 2g, so with n = 8 the second stage's two groups
            // use k = 0 and k = 2.
            const int k = bitReverse(start / span, n);
            // Only the cosine of the twiddle factor takes part.
            const float cosine = std::cos(static_cast<float>(k) * w);
            for (int j = start; j < end; ++j) {
                const float a = x[j];
                const float t = x[j + span] * cosine;
                x[j] = a + t;
                x[j + span] = a - t;
            }
            start += 2 * span;
            end += 2 * span;
        }
        span /= 2;
        groups *= 2;
    }
}

int VoiceAnalyzer::analyze(float* samples, int n, float upper, float level) {
    // The level is stored before the size checks, so a refused buffer still updates mouthopen.
    mouthopen = level;
    if (n > kMaxSamples) return -1;
    if (!samples || stagesOf(n) < 1) return -1;
    binCount = n / 2;
    upperFrequency = upper;
    transform(samples, n);
    // Output m sits at bitReverse(m); the spectrum reads the outputs from the
    // top down.
    float peak = 0.0f;
    for (int k = 0; k < binCount; ++k) {
        const float magnitude = std::fabs(samples[bitReverse(n - 1 - k, n)]);
        spectrum[k] = std::sqrt(std::sqrt(magnitude));
        if (spectrum[k] > peak) peak = spectrum[k];
    }
    // An all-zero spectrum is left unscaled rather than divided by zero.
    if (peak > 0.0f)
        for (int k = 0; k < binCount; ++k)
            spectrum[k] /= peak;
    classifier.classify(spectrum, binCount, upperFrequency);
    return 0;
}

float VoiceAnalyzer::value(const char* name) const {
    if (!name) return 0.0f;
    if (compareNoCase(name, "mouthopen") == 0) return mouthopen;
    // Only the first three classes can be read.
    for (int i = 0; i < 3 && i < classifier.count; ++i)
        if (compareNoCase(name, classifier.classes[i].name) == 0) return classifier.classes[i].accumulator;
    return 0.0f;
}
