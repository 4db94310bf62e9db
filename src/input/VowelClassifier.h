#pragma once
// Ten vowel classes, each described by three formant frequencies, in two
// groups: vowels whose second formant lies low ("Oo", "A", "O", ...) and those
// whose second formant lies high ("Ee", "I", "E"). Each spectrum votes for one
// group; the votes add up in the accumulators of the classes "Oo" and "Ee".
// All arithmetic is single precision, as the analysis has always been done.

struct VowelClass {
    char name[8] = {};
    float F1 = 0.0f, F2 = 0.0f, F3 = 0.0f;
    int skip = 0;  // 1: not scored
    int group = 0; // 0 low second formant, 1 high
    // The last spectrum's peaks near each formant, mean levels between the
    // formant bands, and the score made from them.
    float P1 = 0.0f, P2 = 0.0f, P3 = 0.0f;
    float V12 = 0.0f, V23 = 0.0f;
    float score = 0.0f;
    float accumulator = 0.0f; // 0..999999, never reset
};

class VowelClassifier {
  public:
    static constexpr int kCapacity = 32;
    static constexpr float kAccumulatorLimit = 999999.0f;
    static constexpr float kVote = 0.1f;

    // Fills the class table (ten classes).
    void setUp();

    // Scores every class against the spectrum (binCount levels from 0 Hz up
    // to upperFrequency) and adds one vote to the winning group's total.
    void classify(const float* spectrum, int binCount, float upperFrequency);

    // The bin that holds frequency f, truncated toward zero.
    static int bin(float f, int binCount, float upperFrequency);
    // The highest level in the band lo..hi Hz (0 for an empty band).
    static float bandPeak(const float* spectrum, int binCount, float upperFrequency, float lo, float hi);
    // The mean level in the band lo..hi Hz (0 for an empty band).
    static float bandMean(const float* spectrum, int binCount, float upperFrequency, float lo, float hi);

    int count = 0;
    VowelClass classes[kCapacity];
    // The two group means of the last spectrum.
    float A0 = 0.0f, A1 = 0.0f;
};
