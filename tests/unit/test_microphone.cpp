/*
 * Tests the microphone from the level an event sees down to the vowel analysis. MicSource turns
 * each buffer's peak into an opening value through a threshold, a maximum and an averaging ring,
 * and raises volchange bindings when that value changes. MicInput keeps the device list and
 * measures each buffer; it hands the peak to the source and the filtered value to its
 * VoiceAnalyzer. VoiceAnalyzer transforms the samples and lets a VowelClassifier vote into
 * per-class accumulators. Every processBuffer call here first needs analyzer.setUp() and a source
 * pointer, and the Engine tests drive buffers directly so no capture device is opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "input/MicInput.h"
#include "input/MicSource.h"
#include "input/VoiceAnalyzer.h"
#include "platform/Modal.h"
#include "scripting/ScriptManager.h"
#include "support/LiveEngine.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"

using scripttest::caseName;

namespace {

// ---------------------------------------------------------------------------
// Level tracking

struct LevelCase {
    // Threshold and maximum map a peak into 0..1, so 0.2 and 0.6 turn a peak of 0.4 into (0.4 -
    // 0.2) / (0.6 - 0.2) = 0.5; filterLength is the number of ring entries averaged.
    const char* description;
    float threshold, maximum;
    int filterLength;
    std::vector<float> peaks;
    std::vector<float> expected; // current after each peak
    // 1 when the current level moved, 0 when it stayed: a second 0.5 after 0.5 answers 0.
    std::vector<int> changed;    // what updateLevel answered
};

// The ring starts at zero, so a filter of 3 given 0.3, 0.6, 0.9 and 0.0 reads 0.3/3 = 0.1, 0.9/3 =
// 0.3, 1.8/3 = 0.6, then (0.6 + 0.9 + 0) / 3 = 0.5. A threshold of 0.8 over a maximum of 0.4 maps
// 0.6 to -0.2 / -0.4 = 0.5, and 0.2 to 1.5, held at 1.
const LevelCase kLevelCases[] = {
    {"default range follows each buffer", 0.0f, 1.0f, 1, {0.25f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f}, {1, 1, 0}},
    {"threshold equal to maximum gives zero whatever the input",
     0.5f,
     0.5f,
     1,
     {0.1f, 0.5f, 1.0f},
     {0.0f, 0.0f, 0.0f},
     {0, 0, 0}},
    {"below the threshold gives zero, above the maximum one",
     0.2f,
     0.6f,
     1,
     {0.1f, 0.9f, 0.4f},
     {0.0f, 1.0f, 0.5f},
     {0, 1, 1}},
    {"filter length zero passes the raw peak, ignoring the range",
     0.5f,
     0.6f,
     0,
     {0.25f, 0.9f},
     {0.25f, 0.9f},
     {1, 1}},
    {"a longer filter averages the last values",
     0.0f,
     1.0f,
     3,
     {0.3f, 0.6f, 0.9f, 0.0f},
     {0.1f, 0.3f, 0.6f, 0.5f},
     {1, 1, 1, 1}},
    {"silence held at zero raises nothing", 0.0f, 1.0f, 1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"a threshold above the maximum maps with the values unchanged",
     0.8f,
     0.4f,
     1,
     {0.6f, 0.2f},
     {0.5f, 1.0f},
     {1, 1}},
};

// Each case runs on a fresh MicSource, so no ring entries carry over between cases.
class LevelTracking : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTracking, OpeningValueFollowsThePeak) {
    const LevelCase& c = GetParam();
    MicSource s;
    s.setThreshold(c.threshold);
    s.setMaximum(c.maximum);
    // An accepted length answers 0; a refused one would leave the default length in place and make
    // every later expectation meaningless.
    ASSERT_EQ(s.setFilterLength(c.filterLength), 0);
    for (size_t i = 0; i < c.peaks.size(); ++i) {
        EXPECT_EQ(s.updateLevel(c.peaks[i]), c.changed[i]) << "buffer " << i;
        EXPECT_NEAR(s.currentLevel(), c.expected[i], 1e-6f) << "buffer " << i;
    }
}

// The case name is built from the description and its index, so two descriptions that reduce to
// the same text still get distinct names.
INSTANTIATE_TEST_SUITE_P(Microphone, LevelTracking, testing::ValuesIn(kLevelCases),
                         [](const testing::TestParamInfo<LevelCase>& i) {
                             return caseName(i.param.description, i.index);
                         });

TEST(Microphone, FilterLengthIsRefusedOutsideZeroToThirty) {
    struct {
        int n;
        int result;
        int kept;
    } cases[] = {{30, 0, 30}, {31, -1, 30}, {-1, -1, 30}, {0, 0, 0}, {5, 0, 5}};
    MicSource s;
    for (const auto& c : cases) {
        EXPECT_EQ(s.setFilterLength(c.n), c.result) << c.n;
        EXPECT_EQ(s.filterLength, c.kept) << c.n;
    }
}

TEST(Microphone, OlderRingEntriesCountAfterTheLengthGrows) {
    MicSource s;
    ASSERT_EQ(s.setFilterLength(3), 0);
    s.updateLevel(0.3f); // ring 0.3 0 0
    s.updateLevel(0.6f); // ring 0.3 0.6 0, position 2
    ASSERT_EQ(s.setFilterLength(4), 0);
    s.updateLevel(0.9f); // ring 0.3 0.6 0.9 0, position 3
    // The sum is divided by the new length 4, even though only three slots were ever written; the
    // fourth is still zero.
    EXPECT_NEAR(s.currentLevel(), (0.3f + 0.6f + 0.9f) / 4.0f, 1e-6f);
    // Shrunk: the position wraps at the new length and old entries stay.
    ASSERT_EQ(s.setFilterLength(2), 0);
    s.updateLevel(0.1f); // ring[3] = 0.1, position 0
    // Only the first two slots are averaged at length 2, so the 0.1 just written to slot 3 does
    // not count yet.
    EXPECT_NEAR(s.currentLevel(), (0.3f + 0.6f) / 2.0f, 1e-6f);
    EXPECT_EQ(s.ringPos, 0);
}

// Only the first word is compared, in any case, against volchange; an empty word answers 0 but
// adds nothing, and any other word answers -1.
TEST(Microphone, BindingsTakeOnlyVolchange) {
    MicSource s;
    EXPECT_EQ(s.bind(0, "volchange", nullptr, 1), 0);
    EXPECT_EQ(s.bind(7, "VolChange extra words", nullptr, 2), 0);
    EXPECT_EQ(s.bind(0, "", nullptr, 3), 0); // no word: nothing added
    EXPECT_EQ(s.bind(0, "volume", nullptr, 4), -1);
    EXPECT_EQ(s.bindingCount(), 2);
    // Fills the table to kMaxBindings, so the next bind must be refused and the count must stay at
    // the maximum.
    for (int i = s.bindingCount(); i < MicSource::kMaxBindings; ++i)
        ASSERT_EQ(s.bind(0, "volchange", nullptr, i), 0);
    EXPECT_EQ(s.bind(0, "volchange", nullptr, 0), -1);
    EXPECT_EQ(s.bindingCount(), MicSource::kMaxBindings);
    s.clearBindings();
    EXPECT_EQ(s.bindingCount(), 0);
}

TEST(Microphone, SourceWithoutAnEngineRaisesNothing) {
    MicSource s;
    // With no engine there is nothing to run handlers in, so raising answers -1.
    EXPECT_EQ(s.raiseVolChange(), -1);
    // The level is still tracked.
    EXPECT_EQ(s.updateLevel(0.5f), 1);
    EXPECT_FLOAT_EQ(s.currentLevel(), 0.5f);
}

// ---------------------------------------------------------------------------
// Device list

TEST(Microphone, DeviceListHoldsTheDefaultThenUpToSevenDevices) {
    // Entry 0 is always the default device with id -1, and entry n is device n - 1. With 10
    // devices only 7 fit, giving 8 entries.
    struct {
        int devices;
        int listed;
    } cases[] = {{0, 1}, {1, 2}, {7, 8}, {10, 8}};
    for (const auto& c : cases) {
        MicInput mic;
        std::vector<std::string> names;
        for (int i = 0; i < c.devices; ++i)
            names.push_back("device " + std::to_string(i));
        EXPECT_EQ(mic.setDeviceNames(names), c.listed) << c.devices;
        EXPECT_EQ(mic.deviceCount(), c.listed);
        EXPECT_STREQ(mic.deviceName(0), MicInput::kDefaultDeviceName);
        EXPECT_EQ(mic.deviceId(0), -1);
        if (c.listed > 1) {
            EXPECT_STREQ(mic.deviceName(1), "device 0");
            EXPECT_EQ(mic.deviceId(1), 0);
            // The last entry holds device listed - 2, because the default takes slot 0.
            EXPECT_STREQ(mic.deviceName(c.listed - 1), ("device " + std::to_string(c.listed - 2)).c_str());
        }
        // Indexes outside the list give nullptr at both ends rather than clamping.
        EXPECT_EQ(mic.deviceName(-1), nullptr);
        EXPECT_EQ(mic.deviceName(c.listed), nullptr);
    }
}

TEST(Microphone, LongDeviceNamesAreCutToNinetyNineCharacters) {
    MicInput mic;
    mic.setDeviceNames({std::string(150, 'x')});
    // 150 characters are cut to 99 when stored.
    EXPECT_EQ(std::string(mic.deviceName(1)), std::string(99, 'x'));
}

TEST(Microphone, SelectingWhileDisabledOnlyRecordsTheChoice) {
    MicInput mic;
    mic.setDeviceNames({"one", "two"});
    // Index 2 names the second device, since slot 0 is the default; while disabled the choice is
    // only stored.
    EXPECT_EQ(mic.selectDevice(2), 0);
    EXPECT_EQ(mic.deviceIndex, 2);
    EXPECT_FALSE(mic.captureOpen());
}

// ---------------------------------------------------------------------------
// Per-buffer work

TEST(Microphone, PeakIsTheLargestMagnitudeOverFullScale) {
    struct {
        std::vector<int16_t> samples;
        float peak;
    } cases[] = {
        {{0, 0, 0}, 0.0f},
        {{100, -16384, 200}, 16384.0f / 32767.0f},
        {{32767, 5}, 1.0f},
        {{-32768, 0}, 32768.0f / 32767.0f}, // the most negative sample reads a hair over 1
    };
    // -32768 is divided by 32767 like every other sample, so its magnitude reads slightly above 1.
    for (const auto& c : cases) {
        MicInput mic;
        MicSource s;
        // processBuffer hands the peak to the source and the filtered value to the analyzer, so
        // both must be in place before the call.
        mic.analyzer.setUp();
        mic.source = &s;
        int16_t buffer[MicInput::kSamples] = {};
        for (size_t i = 0; i < c.samples.size(); ++i)
            buffer[i] = c.samples[i];
        mic.processBuffer(buffer, MicInput::kSamples);
        EXPECT_FLOAT_EQ(mic.peakLevel, c.peak);
        // The analysis gets the filtered opening value.
        EXPECT_FLOAT_EQ(mic.analyzer.value("mouthopen"), s.currentLevel());
    }
}

// ---------------------------------------------------------------------------
// Voice analysis

TEST(VoiceAnalysis, BitReverseReversesTheLowBits) {
    // The low log2(n) bits are mirrored: 3 of 8 is 011, giving 110 = 6, and 5 of 16 is 0101,
    // giving 1010 = 10.
    struct {
        int i, n, reversed;
    } cases[] = {{0, 512, 0}, {1, 512, 256},   {2, 512, 128}, {3, 8, 6},
                 {6, 8, 3},   {511, 512, 511}, {5, 16, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(VoiceAnalyzer::bitReverse(c.i, c.n), c.reversed) << c.i << " of " << c.n;
}

TEST(VoiceAnalysis, TransformScalesAndKeepsOnlyTheCosineProducts) {
    // A constant puts everything into output 0 (at position 0).
    std::vector<float> x(8, 1.0f);
    // Outputs come in bit-reversed order, each scaled by 1/n, so eight ones sum to 8 and are
    // scaled to 1 in slot 0.
    VoiceAnalyzer::transform(x.data(), 8);
    EXPECT_FLOAT_EQ(x[0], 1.0f);
    for (int m = 1; m < 8; ++m)
        EXPECT_NEAR(x[VoiceAnalyzer::bitReverse(m, 8)], 0.0f, 1e-7f) << m;
    // An impulse spreads evenly: every output is 1/n.
    std::vector<float> y(8, 0.0f);
    y[0] = 1.0f;
    VoiceAnalyzer::transform(y.data(), 8);
    for (int m = 0; m < 8; ++m)
        EXPECT_FLOAT_EQ(y[m], 0.125f) << m;
    // n = 4, samples 0 1 0 0: the first stage's twiddle is cos(0); the second
    // stage's groups take k = bitReverse(0) = 0 and k = bitReverse(2) = 1,
    // cos(6.28318 / 4): the sine half of a true transform is missing.
    std::vector<float> z{0.0f, 1.0f, 0.0f, 0.0f};
    VoiceAnalyzer::transform(z.data(), 4);
    const float c1 = std::cos(6.28318f / 4.0f);
    EXPECT_FLOAT_EQ(z[0], 0.25f);
    EXPECT_FLOAT_EQ(z[1], -0.25f);
    EXPECT_NEAR(z[2], 0.25f * c1, 1e-7f);
    EXPECT_NEAR(z[3], -0.25f * c1, 1e-7f);
}

TEST(VoiceAnalysis, ValueNamesAnyCaseOnlyTheFirstThreeClasses) {
    VoiceAnalyzer a;
    a.setUp();
    a.classifier.classes[0].accumulator = 1.5f; // Oo
    a.classifier.classes[1].accumulator = 2.5f; // Ee
    a.classifier.classes[3].accumulator = 9.0f; // I
    a.classifier.classes[5].accumulator = 9.0f; // A
    std::vector<float> silence(512, 0.0f);
    a.analyze(silence.data(), 512, 5512.5f, 0.75f);
    struct {
        const char* name;
        float value;
    } cases[] = {{"mouthopen", 0.75f}, {"MOUTHOPEN", 0.75f}, {"Oo", 1.5f}, {"oo", 1.5f}, {"EE", 2.5f},
                 {"S", 0.0f},          {"I", 0.0f},          {"A", 0.0f},  {"", 0.0f},   {"vol", 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(a.value(c.name), c.value) << c.name;
}

// The bin index of a frequency in a 256-bin spectrum reaching 5512.5 Hz, half the 11025 Hz sample
// rate; it is used to place spikes.
float binOf(float f) {
    return static_cast<float>(VowelClassifier::bin(f, 256, 5512.5f));
}

// One classify pass over spikes at 2250 and 2900 Hz adds 0.1 to Ee and nothing to Oo or to any
// later class.
TEST(VoiceAnalysis, HighFormantSpectrumVotesEe) {
    VowelClassifier c;
    c.setUp();
    float s[256] = {};
    s[static_cast<int>(binOf(2250))] = 1.0f;
    s[static_cast<int>(binOf(2900))] = 1.0f;
    c.classify(s, 256, 5512.5f);
    EXPECT_NEAR(c.A1, 0.245f, 1e-6f);
    EXPECT_NEAR(c.A0, 0.0321f, 1e-4f);
    EXPECT_FLOAT_EQ(c.classes[1].accumulator, 0.1f);
    EXPECT_FLOAT_EQ(c.classes[0].accumulator, 0.0f);
    // "S" is not scored; only "Oo" and "Ee" ever count.
    EXPECT_FLOAT_EQ(c.classes[2].score, 0.0f);
    for (int i = 2; i < c.count; ++i)
        EXPECT_FLOAT_EQ(c.classes[i].accumulator, 0.0f) << i;
    EXPECT_FLOAT_EQ(c.classes[1].score, 0.75f);
}

TEST(VoiceAnalysis, SilenceChangesNoAccumulator) {
    VoiceAnalyzer a;
    a.setUp();
    std::vector<float> silence(512, 0.0f);
    // An all-zero buffer still succeeds, and it leaves A0, A1, every bin and both voting classes
    // at zero.
    ASSERT_EQ(a.analyze(silence.data(), 512, 5512.5f, 0.0f), 0);
    EXPECT_EQ(a.classifier.A0, 0.0f);
    EXPECT_EQ(a.classifier.A1, 0.0f);
    EXPECT_EQ(a.value("Oo"), 0.0f);
    EXPECT_EQ(a.value("Ee"), 0.0f);
    for (int k = 0; k < a.binCount; ++k)
        ASSERT_EQ(a.spectrum[k], 0.0f) << k;
}

TEST(VoiceAnalysis, BandsAreClampedToTheSpectrum) {
    // Bin k holds k/255, so a band's expected peak and mean show which bins it covered.
    float s[256];
    for (int k = 0; k < 256; ++k)
        s[k] = static_cast<float>(k) / 255.0f;
    struct {
        float lo, hi, peak, mean;
    } cases[] = {
        {-300.0f, -100.0f, 0.0f, 0.0f},                              // below 0 Hz: empty
        {-100.0f, 0.0f, 0.0f, 0.0f},                                 // first raised to bin 0
        {5400.0f, 9000.0f, 1.0f, (250.0f + 255.0f) / 2.0f / 255.0f}, // last lowered to the top bin
        {2000.0f, 1000.0f, 0.0f, 0.0f},                              // reversed: empty
        {21.6f, 43.1f, 2.0f / 255.0f, 1.5f / 255.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VowelClassifier::bandPeak(s, 256, 5512.5f, c.lo, c.hi), c.peak, 1e-6f)
            << c.lo << ".." << c.hi;
        EXPECT_NEAR(VowelClassifier::bandMean(s, 256, 5512.5f, c.lo, c.hi), c.mean, 1e-6f)
            << c.lo << ".." << c.hi;
    }
}

TEST(VoiceAnalysis, AccumulatorsStayWithinZeroAndTheLimit) {
    VowelClassifier c;
    c.setUp();
    float s[256] = {};
    s[static_cast<int>(binOf(2250))] = 1.0f;
    s[static_cast<int>(binOf(2900))] = 1.0f;
    // The out-of-range accumulators are set first; after the pass the large one reads 999999
    // unchanged and the negative one is raised to 0.
    c.classes[1].accumulator = 999999.0f;
    c.classes[4].accumulator = -5.0f;
    c.classify(s, 256, 5512.5f);
    EXPECT_EQ(c.classes[1].accumulator, 999999.0f);
    EXPECT_EQ(c.classes[4].accumulator, 0.0f);
}

TEST(VoiceAnalysis, OverlongBuffersAreRefusedAfterTheLevelIsKept) {
    VoiceAnalyzer a;
    a.setUp();
    std::vector<float> big(4096, 0.5f);
    // A 4096-sample buffer is refused with -1, but only after the opening value is stored; the
    // input and the bin count are left alone.
    EXPECT_EQ(a.analyze(big.data(), 4096, 5512.5f, 0.4f), -1);
    EXPECT_FLOAT_EQ(a.value("mouthopen"), 0.4f);
    EXPECT_FLOAT_EQ(big[0], 0.5f); // untouched
    EXPECT_EQ(a.binCount, 0);
    std::vector<float> most(2048, 0.0f);
    // 2048 samples are accepted and give 1024 bins, half the samples.
    EXPECT_EQ(a.analyze(most.data(), 2048, 5512.5f, 0.1f), 0);
    EXPECT_EQ(a.binCount, 1024);
}

// Sines made the way the microphone hands them over: 16-bit samples / 32767.
std::vector<float> sines(std::initializer_list<float> frequencies, float amplitude, int offset) {
    // The offset carries the phase across buffers, so buffer b starts at sample b * 512. Rounding
    // through int16 and dividing by 32767 copies the microphone's quantization.
    std::vector<float> x(512, 0.0f);
    for (int i = 0; i < 512; ++i) {
        double v = 0.0;
        for (float f : frequencies)
            v += amplitude * std::sin(2.0 * M_PI * f * (i + offset) / 11025.0);
        x[i] = static_cast<float>(static_cast<int16_t>(std::lround(v * 32767.0))) / 32767.0f;
    }
    return x;
}

TEST(VoiceAnalysis, SinesVoteForTheirGroup) {
    // Consecutive buffers of equal sines, as a tone held into the microphone
    // gives them. The cosine-only transform depends on where each buffer
    // catches the waves, so a few buffers may vote the other way.
    struct {
        const char* what;
        std::initializer_list<float> frequencies;
        const char* grows;
        const char* stays;
        float least; // of the 2.0 that 20 buffers can vote
        float most;  // for the other group
    } cases[] = {
        {"440 Hz", {440.0f}, "Oo", "Ee", 2.0f, 0.0f},
        {"280, 2250 and 2900 Hz", {280.0f, 2250.0f, 2900.0f}, "Ee", "Oo", 1.6f, 0.4f},
    };
    // Each classify pass adds at most 0.1 to a class, as the Ee spike test shows, so 20 buffers
    // can vote at most 2.0.
    for (const auto& c : cases) {
        VoiceAnalyzer a;
        a.setUp();
        for (int buffer = 0; buffer < 20; ++buffer) {
            std::vector<float> x = sines(c.frequencies, 1.0f / 3.0f, buffer * 512);
            ASSERT_EQ(a.analyze(x.data(), 512, 5512.5f, 0.5f), 0);
        }
        EXPECT_GE(a.value(c.grows), c.least - 1e-4f) << c.what;
        EXPECT_LE(a.value(c.stays), c.most + 1e-4f) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Through the Engine

struct MicEngine : scripttest::LiveEngine {
    // One buffer of constant magnitude through the microphone's own work.
    void buffer(int16_t level) {
        // Alternating signs give a peak equal to the level's magnitude; the samples go straight to
        // processBuffer and no device is involved.
        int16_t samples[MicInput::kSamples];
        for (int i = 0; i < MicInput::kSamples; ++i)
            samples[i] = (i % 2) ? level : static_cast<int16_t>(-level);
        e.micInput.processBuffer(samples, MicInput::kSamples);
    }
};

using Notes = std::vector<std::string>;

TEST(Microphone, StartsClosedRegisteredBetweenMouseAndTimer) {
    MicEngine m;
    EventDispatcher& d = m.e.eventDispatcher;
    // The mic source sits at dispatcher index 2, starts disabled and has an info panel, which
    // index 0 lacks.
    ASSERT_EQ(d.findSource("mic"), 2);
    EXPECT_STREQ(d.sourceAt(2)->name(), "MIC");
    EXPECT_EQ(d.sourceAt(2)->isEnabled(), 0);
    EXPECT_EQ(d.sourceAt(2)->hasInfoPanel(), 1);
    EXPECT_EQ(d.sourceAt(0)->hasInfoPanel(), 0);
    EXPECT_FALSE(m.e.micInput.captureOpen());
    EXPECT_GE(m.e.micInput.deviceCount(), 1);
    char sig[FunctionProvider::kSignatureSize] = "MIC";
    // The query writes the builtin's argument signature over the name held in the buffer.
    ASSERT_EQ(m.e.scriptManager.querySignature("MIC", sig), 0);
    EXPECT_STREQ(sig, "IS");
}

TEST(Microphone, VolchangeRunsEveryBindingOnlyWhenTheValueChanges) {
    MicEngine m;
    // Source names and event words match in any case, and both bindings run in the order they were
    // loaded.
    ASSERT_TRUE(m.load("onevent MIC 0 volchange\nnoteF(mic(0, 'vol'));\nendonevent\n"
                       "onevent mic 1 VOLCHANGE\nnote('second');\nendonevent\n"));
    // Disabled: nothing runs, though the level is tracked.
    m.buffer(16384);
    EXPECT_EQ(m.take(), Notes{});
    // The flags alone, as enabling does, but without opening a device.
    m.e.micSource.EventSource::enable(1);
    m.e.micSource.on = 1;
    m.buffer(16384); // same value: no event
    EXPECT_EQ(m.take(), Notes{});
    m.buffer(0);
    // 0 after 16384 is a change, so every binding runs once and the handler reads the new vol.
    EXPECT_EQ(m.take(), (Notes{"noteF(0)", "note(second)"}));
    m.buffer(0); // silence held
    EXPECT_EQ(m.take(), Notes{});
    m.buffer(32767);
    EXPECT_EQ(m.take(), (Notes{"noteF(1)", "note(second)"}));
    // A cleared performance leaves no binding.
    m.e.clearAll();
    m.buffer(0);
    EXPECT_EQ(m.take(), Notes{});
}

TEST(Microphone, VolchangeHandlersReadTheBufferThatRaisedThem) {
    // Speech then digital silence: each handler must see the level and the
    // mouth opening of the buffer that changed the value, not the one before.
    MicEngine m;
    ASSERT_TRUE(
        m.load("onevent MIC 0 volchange\nnoteF(mic(0, 'mouthopen'));\nnoteF(mic(0, 'vol'));\nendonevent\n"));
    m.e.micSource.EventSource::enable(1);
    m.e.micSource.on = 1;
    m.buffer(16384);
    // Only the first four characters of the formatted level ("0.50") are compared as a prefix,
    // because the note's precision is not fixed here.
    const std::string half = "noteF(" + std::to_string(16384.0f / 32767.0f).substr(0, 4);
    Notes loud = m.take();
    ASSERT_EQ(loud.size(), 2u);
    EXPECT_EQ(loud[0], loud[1]) << "mouthopen and vol disagree inside the handler";
    EXPECT_EQ(loud[0].rfind(half, 0), 0u) << loud[0];
    m.buffer(0);
    EXPECT_EQ(m.take(), (Notes{"noteF(0)", "noteF(0)"}));
}

TEST(Microphone, MicBuiltinWords) {
    MicEngine m;
    m.e.micSource.EventSource::enable(1);
    m.e.micSource.on = 1;
    m.buffer(16384);
    m.e.micInput.analyzer.classifier.classes[0].accumulator = 0.3f;
    m.e.micInput.analyzer.classifier.classes[1].accumulator = 0.7f;
    const float level = 16384.0f / 32767.0f;
    ASSERT_TRUE(m.load("sub OnLoad\n"
                       "a = mic(0, 'vol');\n"
                       "b = mic(0, 'off');\n"
                       "c = mic(0, 'vol');\n"
                       "d = mic(0, 'mouthopen');\n"
                       "e = mic(0, 'oo');\n"
                       "f = mic(0, 'Ee');\n"
                       "g = mic(0, 's');\n"
                       "h = mic(0, 'loudness');\n"
                       "i = mic(0, 'on');\n"
                       "j = mic(0, 'vol');\n"
                       "k = mic(0, '');\n"
                       "endsub\n"));
    // The calls run in order: after 'off' (an int) vol reads 0, and after 'on' it reads the
    // earlier level again. Unknown words such as 's', 'loudness' and '' give float 0.
    struct {
        const char* var;
        int kind;
        float value;
    } cases[] = {
        {"a", SV_FLOAT, level}, {"b", SV_INT, 0.0f},    {"c", SV_FLOAT, 0.0f}, {"d", SV_FLOAT, level},
        {"e", SV_FLOAT, 0.3f},  {"f", SV_FLOAT, 0.7f},  {"g", SV_FLOAT, 0.0f}, {"h", SV_FLOAT, 0.0f},
        {"i", SV_FLOAT, 0.0f},  {"j", SV_FLOAT, level}, {"k", SV_FLOAT, 0.0f},
    };
    for (const auto& c : cases) {
        const ScriptValue* v = m.var(c.var);
        ASSERT_NE(v, nullptr) << c.var;
        EXPECT_EQ(v->kind, c.kind) << c.var;
        if (c.kind == SV_FLOAT) {
            EXPECT_FLOAT_EQ(v->floatValue, c.value) << c.var;
        }
    }
}

TEST(Microphone, AnotherNameIsLeftToTheOtherProviders) {
    MicSource s;
    char text[FunctionProvider::kSignatureSize] = "microphone";
    // Only mic in any case is claimed; for it the answer is 1 and the buffer is rewritten with the
    // signature, while other names answer 0 and stay unchanged.
    EXPECT_EQ(s.tryCommand(nullptr, text, 1, nullptr), 0);
    char empty[FunctionProvider::kSignatureSize] = "";
    EXPECT_EQ(s.tryCommand(nullptr, empty, 1, nullptr), 0);
    char mine[FunctionProvider::kSignatureSize] = "Mic";
    EXPECT_EQ(s.tryCommand(nullptr, mine, 1, nullptr), 1);
    EXPECT_STREQ(mine, "IS");
}

TEST(Microphone, EnablingTheSourceSwitchesCaptureAndVol) {
    MicEngine m;
    MicSource& s = m.e.micSource;
    s.on = 0;
    // enable sets both the source's on flag and MicInput's enabled; disabling clears both and
    // leaves no capture open.
    s.enable(1);
    EXPECT_EQ(s.on, 1);
    EXPECT_EQ(m.e.micInput.enabled, 1);
    s.enable(0);
    EXPECT_EQ(s.on, 0);
    EXPECT_EQ(m.e.micInput.enabled, 0);
    EXPECT_FALSE(m.e.micInput.captureOpen());
}

} // namespace
