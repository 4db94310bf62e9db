#pragma once
// A small look at the frequency content of each microphone buffer: a radix-2
// butterfly transform that keeps only the cosine part of each twiddle product,
// a fourth-root spectrum normalised to its peak, and a vote between the "Oo"
// and "Ee" groups of vowels. Single precision throughout; nothing allocated.
#include "input/VowelClassifier.h"

class VoiceAnalyzer {
  public:
    static constexpr int kMaxSamples = 2048;

    // Sets up the vowel table. Called once, when the microphone starts up.
    void setUp() { classifier.setUp(); }

    // samples: n floats in -1..1, transformed in place. level: the opening
    // value that came with the buffer. 0, or -1 when n is over 2048 (or not
    // a power of two, which the transform cannot take).
    int analyze(float* samples, int n, float upperFrequency, float level);

    // "mouthopen", or the accumulator of "Oo", "Ee" or "S"; any case. 0 for
    // any other name.
    float value(const char* name) const;

    // The transform on its own: x becomes the outputs in bit-reversed order.
    static void transform(float* x, int n);
    // The low log2(n) bits of i in reverse order.
    static int bitReverse(int i, int n);
    // log2(n) for a power of two; -1 otherwise.
    static int stagesOf(int n);

    float mouthopen = 0.0f;
    float spectrum[kMaxSamples] = {};
    int binCount = 0;
    float upperFrequency = 0.0f;
    VowelClassifier classifier;
};
