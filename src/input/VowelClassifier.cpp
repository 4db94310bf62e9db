/*
 * Scores each non-skipped vowel class by how far its three formant bands stand above the valleys
 * between them. It averages the scores per group and adds a fixed vote to class 0 or class 1,
 * whichever group scored higher. bin maps a frequency to a spectrum index, bandBins turns a
 * frequency range into clamped bin limits, and bandPeak and bandMean read the spectrum through
 * them. setUp must run first, since classify loops over count classes.
 */
#include "input/VowelClassifier.h"

#include "base/TextHelpers.h"

namespace {
struct ClassRow {
    const char* name;
    float F1, F2, F3;
    int skip, group;
};
// Formant frequencies in Hz. "S" is a hiss, kept in the table but not scored.
const ClassRow kTable[] = {
    {"Oo", 310, 870, 2250, 0, 0},  {"Ee", 280, 2250, 2900, 0, 1},  {"S", 2000, 3000, 4000, 1, 1},
    {"I", 400, 1900, 2250, 0, 1},  {"E", 550, 1770, 2490, 0, 1},   {"A", 690, 1660, 2490, 0, 0},
    {"O", 640, 1190, 2390, 0, 0},  {"Oo2", 450, 1030, 2380, 0, 0}, {"A2", 500, 1500, 2500, 0, 0},
    {"A3", 710, 1100, 2640, 0, 0},
};
constexpr int kTableSize = sizeof kTable / sizeof kTable[0];

// Keeps an accumulator within 0..kAccumulatorLimit after each vote.
float clampAccumulator(float a) {
    if (a > VowelClassifier::kAccumulatorLimit) return VowelClassifier::kAccumulatorLimit;
    if (a < 0.0f) return 0.0f;
    return a;
}

// The bins first..last of a band; first is kept inside the spectrum, last
// only lowered to its end, so a band below 0 Hz is empty.
void bandBins(int binCount, float upperFrequency, float lo, float hi, int* first, int* last) {
    // The first bin is clamped to 0..binCount-1, so a band wholly above upperFrequency reads just
    // the last bin.
    int a = VowelClassifier::bin(lo, binCount, upperFrequency);
    if (a < 0) a = 0;
    if (a > binCount - 1) a = binCount - 1;
    int b = VowelClassifier::bin(hi, binCount, upperFrequency);
    if (b > binCount - 1) b = binCount - 1;
    *first = a;
    *last = b;
}
} // namespace

void VowelClassifier::setUp() {
    count = kTableSize;
    for (int i = 0; i < kTableSize; ++i) {
        VowelClass& c = classes[i];
        // Each class is reset before it is filled, which also zeroes its accumulator.
        c = VowelClass();
        copyText(c.name, sizeof c.name, kTable[i].name);
        c.F1 = kTable[i].F1;
        c.F2 = kTable[i].F2;
        c.F3 = kTable[i].F3;
        c.skip = kTable[i].skip;
        c.group = kTable[i].group;
    }
}

// Scales f by binCount / upperFrequency. For example, 870 Hz with 1024 bins up to 11025 Hz is
// 80.8, giving bin 80. A zero upperFrequency maps every frequency to bin 0.
int VowelClassifier::bin(float f, int binCount, float upperFrequency) {
    if (upperFrequency == 0.0f) return 0;
    return static_cast<int>(f / upperFrequency * static_cast<float>(binCount));
}

float VowelClassifier::bandPeak(const float* spectrum, int binCount, float upperFrequency, float lo,
                                float hi) {
    int first, last;
    bandBins(binCount, upperFrequency, lo, hi, &first, &last);
    float peak = 0.0f;
    for (int k = first; k <= last; ++k)
        if (spectrum[k] > peak) peak = spectrum[k];
    return peak;
}

float VowelClassifier::bandMean(const float* spectrum, int binCount, float upperFrequency, float lo,
                                float hi) {
    int first, last;
    bandBins(binCount, upperFrequency, lo, hi, &first, &last);
    // Guards the division; an inverted band would otherwise give a bin count of zero or less.
    if (last < first) return 0.0f;
    float sum = 0.0f;
    for (int k = first; k <= last; ++k)
        sum += spectrum[k];
    return sum / static_cast<float>(last - first + 1);
}

void VowelClassifier::classify(const float* spectrum, int binCount, float upperFrequency) {
    if (!spectrum || binCount <= 0) return;
    float sum[2] = {0.0f, 0.0f};
    int scored[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        VowelClass& c = classes[i];
        if (c.skip) continue;
        c.P1 = bandPeak(spectrum, binCount, upperFrequency, c.F1 - 100.0f, c.F1 + 100.0f);
        c.P2 = bandPeak(spectrum, binCount, upperFrequency, c.F2 - 100.0f, c.F2 + 100.0f);
        c.P3 = bandPeak(spectrum, binCount, upperFrequency, c.F3 - 100.0f, c.F3 + 100.0f);
        c.V12 = bandMean(spectrum, binCount, upperFrequency, c.F1 + 100.0f, c.F2 - 100.0f);
        c.V23 = bandMean(spectrum, binCount, upperFrequency, c.F2 + 100.0f, c.F3 - 100.0f);
        // The mean of the two peak pairs less the valleys, halved. P1 .8, P2 .6, P3 .4, V12 .2 and
        // V23 .1 give ((.7 - .2) + (.5 - .1)) / 2 = 0.45.
        c.score = ((c.P1 + c.P2) / 2.0f - c.V12 + (c.P2 + c.P3) / 2.0f - c.V23) / 2.0f;
        const int g = c.group == 0 ? 0 : 1;
        sum[g] += c.score;
        ++scored[g];
    }
    // The high group's mean has always been taken over one more than its
    // scored classes; the votes people tuned their scripts to depend on it.
    A0 = scored[0] > 0 ? sum[0] / static_cast<float>(scored[0]) : 0.0f;
    // With this table three high classes are scored (S is skipped), so their sum is divided by
    // four.
    A1 = sum[1] / static_cast<float>(scored[1] + 1);
    // In table order class 0 is Oo and class 1 is Ee; a tie adds no vote.
    if (count > 1) {
        if (A0 > A1)
            classes[0].accumulator += kVote;
        else if (A1 > A0)
            classes[1].accumulator += kVote;
    }
    for (int i = 0; i < count; ++i)
        classes[i].accumulator = clampAccumulator(classes[i].accumulator);
}
