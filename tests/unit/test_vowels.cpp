// The vowel recognizer: its model files, features, smoothing and silence, and
// the `mic` words that read it. How well it names real vowels is tested end
// to end on spoken recordings (tests/e2e/test_vowels.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "input/MicInput.h"
#include "input/VowelRecognizer.h"
#include "scripting/ScriptValue.h"
#include "support/LiveEngine.h"
#include "support/TgaFixture.h"

namespace {

using Vr = VowelRecognizer;

// A valid model whose network always favours one class by a wide margin
// (all weights zero, that class's output bias 12): a loud buffer gives it a
// probability of about 0.99997.
std::string fixedModel(int winner, int hidden = 2, const char* smoothing = "0.5") {
    std::ostringstream m;
    m << "# a test model\ntovrel-vowels " << Vr::kModelVersion << "\nfeatures " << Vr::kFeatures
      << "\nclasses " << Vr::kClasses << "\nhidden " << hidden << "\nsmoothing " << smoothing << "\nmean";
    for (int i = 0; i < Vr::kFeatures; ++i)
        m << " 0";
    m << "\nscale";
    for (int i = 0; i < Vr::kFeatures; ++i)
        m << " 1";
    m << "\nhidden-weights";
    for (int i = 0; i < hidden * Vr::kFeatures; ++i)
        m << " 0";
    m << "\nhidden-bias";
    for (int i = 0; i < hidden; ++i)
        m << " 0";
    m << "\noutput-weights";
    for (int i = 0; i < Vr::kClasses * hidden; ++i)
        m << " 0";
    m << "\noutput-bias";
    for (int k = 0; k < Vr::kClasses; ++k)
        m << (k == winner ? " 12" : " 0");
    m << "\nend\n";
    return m.str();
}

bool parse(Vr& r, const std::string& text) {
    return r.parseModel(text.data(), text.size()) == 0;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A voiced-sounding buffer: a 150 Hz pulse train's first harmonics, loud.
std::vector<int16_t> loudBuffer(double gain = 0.3) {
    std::vector<int16_t> s(Vr::kSamples);
    for (int i = 0; i < Vr::kSamples; ++i) {
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin(2.0 * M_PI * 150.0 * h * i / 11025.0) / h;
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(gain * 16000.0 * v));
    }
    return s;
}

std::vector<int16_t> sine(double hz, double amplitude, int offset = 0) {
    std::vector<int16_t> s(Vr::kSamples);
    for (int i = 0; i < Vr::kSamples; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::lround(offset + amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / 11025.0)));
    return s;
}

TEST(VowelModel, TextsThatAreNoModelAreRefusedWhole) {
    const std::string good = fixedModel(1);
    const struct {
        const char* description;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another kind of file", replaced(good, "tovrel-vowels", "tovrel-colours")},
        {"a later version", replaced(good, "tovrel-vowels " + std::to_string(Vr::kModelVersion),
                                     "tovrel-vowels " + std::to_string(Vr::kModelVersion + 1))},
        // The first version's features were the bare spectrum's: its weights
        // would judge the envelope's features wrongly.
        {"an earlier version", replaced(good, "tovrel-vowels " + std::to_string(Vr::kModelVersion),
                                        "tovrel-vowels " + std::to_string(Vr::kModelVersion - 1))},
        {"other features", replaced(good, "features 13", "features 12")},
        {"other classes", replaced(good, "classes 6", "classes 7")},
        {"no hidden units", fixedModel(1, 0)},
        {"more hidden units than fit", fixedModel(1, Vr::kMaxHidden + 1)},
        {"a fractional count", replaced(good, "hidden 2", "hidden 2.5")},
        {"no smoothing", fixedModel(1, 2, "0")},
        {"smoothing above one", fixedModel(1, 2, "1.5")},
        {"a weight that is no number", replaced(good, "hidden-bias 0", "hidden-bias x")},
        {"a weight that is not finite", replaced(good, "hidden-bias 0", "hidden-bias nan")},
        {"a weight out of range", replaced(good, "hidden-bias 0", "hidden-bias 1e999")},
        {"a weight with trailing letters", replaced(good, "hidden-bias 0", "hidden-bias 0abc")},
        {"a word too long", replaced(good, "hidden-bias 0", "hidden-bias " + std::string(200, '1'))},
        {"cut short", good.substr(0, good.size() / 2)},
        {"without its end", replaced(good, "end\n", "")},
        {"something after the end", good + "1\n"},
        {"sections out of order", replaced(replaced(good, "mean", "MEAN"), "scale", "mean")},
    };
    for (const auto& c : cases) {
        Vr r;
        ASSERT_TRUE(parse(r, good)) << "the good model itself";
        EXPECT_FALSE(parse(r, c.text)) << c.description;
        EXPECT_FALSE(r.hasModel()) << c.description << ": no half model is kept";
        // Without a model every loud buffer is silence.
        const std::vector<int16_t> loud = loudBuffer();
        r.analyze(loud.data(), Vr::kSamples, 1.0f);
        EXPECT_EQ(r.vowel(), -1) << c.description;
    }
}

TEST(VowelModel, FilesAreReadWithinALimit) {
    TempDir dir;
    Vr r;
    EXPECT_EQ(r.loadModel(dir.file("missing.txt").c_str()), -1);
    EXPECT_EQ(r.loadModel(nullptr), -1);
    const std::string good = fixedModel(2);
    std::ofstream(dir.file("good.txt"), std::ios::binary) << good;
    EXPECT_EQ(r.loadModel(dir.file("good.txt").c_str()), 0);
    EXPECT_TRUE(r.hasModel());
    // A valid model followed by more than a mebibyte of blanks: refused unread.
    {
        std::ofstream big(dir.file("big.txt"), std::ios::binary);
        big << replaced(good, "end\n", "");
        big << std::string(static_cast<size_t>(Vr::kMaxModelBytes), ' ') << "end\n";
    }
    EXPECT_EQ(r.loadModel(dir.file("big.txt").c_str()), -1);
    EXPECT_FALSE(r.hasModel());
    // A folder is no model.
    EXPECT_EQ(r.loadModel(dir.file("").c_str()), -1);
}

TEST(VowelModel, TheShippedModelLoadsFromTheDataDirectory) {
    MicInput mic;
    EXPECT_EQ(mic.loadVowelModel(), 0) << "the build copies voice/vowels.txt into the data directory";
    EXPECT_TRUE(mic.vowels.hasModel());
    EXPECT_GT(mic.vowels.smoothing, 0.0f);
    EXPECT_LE(mic.vowels.smoothing, 1.0f);
}

TEST(VowelFeatures, QuietAndBadBuffersAreNotJudged) {
    Vr r;
    float f[Vr::kFeatures];
    const std::vector<int16_t> zero(Vr::kSamples, 0);
    EXPECT_EQ(r.features(zero.data(), Vr::kSamples, f), 0);
    for (float v : f)
        EXPECT_EQ(v, 0.0f);
    // Just under the quiet level (a sine's RMS is its amplitude / sqrt 2).
    const std::vector<int16_t> hush = sine(440.0, Vr::kQuietLevel * 1.41421356 * 0.9);
    EXPECT_EQ(r.features(hush.data(), Vr::kSamples, f), 0);
    const std::vector<int16_t> soft = sine(440.0, Vr::kQuietLevel * 1.41421356 * 1.2);
    EXPECT_EQ(r.features(soft.data(), Vr::kSamples, f), 1);
    EXPECT_EQ(r.features(zero.data(), 0, f), -1);
    EXPECT_EQ(r.features(zero.data(), Vr::kSamples + 1, f), -1);
    EXPECT_EQ(r.features(nullptr, Vr::kSamples, f), -1);
    EXPECT_EQ(r.features(zero.data(), Vr::kSamples, nullptr), -1);
}

TEST(VowelFeatures, LevelAndOffsetDoNotChangeTheShape) {
    // The cepstrum leaves out the overall level (c0) and the buffer's mean is
    // taken away, so a louder voice or a microphone with a DC offset gives
    // the same features.
    Vr r;
    float base[Vr::kFeatures], louder[Vr::kFeatures], offset[Vr::kFeatures];
    // Every sample doubled (so rounding adds nothing of its own), and moved.
    const std::vector<int16_t> a = loudBuffer(0.2);
    std::vector<int16_t> b = a, c = a;
    for (int16_t& s : b)
        s = static_cast<int16_t>(s * 2);
    for (int16_t& s : c)
        s = static_cast<int16_t>(s + 3000);
    ASSERT_EQ(r.features(a.data(), Vr::kSamples, base), 1);
    ASSERT_EQ(r.features(b.data(), Vr::kSamples, louder), 1);
    ASSERT_EQ(r.features(c.data(), Vr::kSamples, offset), 1);
    for (int i = 0; i < Vr::kFeatures; ++i) {
        EXPECT_NEAR(louder[i], base[i], 0.01f) << i;
        EXPECT_NEAR(offset[i], base[i], 0.01f) << i;
    }
}

TEST(VowelFeatures, ShortBuffersArePaddedWithSilence) {
    Vr r;
    const std::vector<int16_t> full = loudBuffer();
    std::vector<int16_t> padded = full;
    for (int i = 300; i < Vr::kSamples; ++i)
        padded[static_cast<size_t>(i)] = 0;
    float a[Vr::kFeatures], b[Vr::kFeatures];
    ASSERT_EQ(r.features(full.data(), 300, a), 1);
    ASSERT_EQ(r.features(padded.data(), Vr::kSamples, b), 1);
    for (int i = 0; i < Vr::kFeatures; ++i)
        EXPECT_FLOAT_EQ(a[i], b[i]) << i;
}

TEST(VowelFeatures, TheSpectrumTellsLowFromHigh) {
    // The first cepstral coefficient weighs the lower bands against the
    // upper ones: a low tone and a high tone fall on opposite sides, and the
    // zero-crossing rate follows the frequency.
    Vr r;
    float low[Vr::kFeatures], high[Vr::kFeatures];
    const std::vector<int16_t> a = sine(300.0, 0.3), b = sine(3500.0, 0.3);
    ASSERT_EQ(r.features(a.data(), Vr::kSamples, low), 1);
    ASSERT_EQ(r.features(b.data(), Vr::kSamples, high), 1);
    EXPECT_GT(low[0], 0.0f);
    EXPECT_LT(high[0], 0.0f);
    EXPECT_NEAR(low[Vr::kCepstra], 2.0f * 300.0f / 11025.0f, 0.01f);
    EXPECT_NEAR(high[Vr::kCepstra], 2.0f * 3500.0f / 11025.0f, 0.01f);
}

TEST(VowelWeights, BlendTowardsTheHeardVowelAndBackToSilence) {
    Vr r;
    ASSERT_TRUE(parse(r, fixedModel(3, 2, "0.5"))); // U
    const std::vector<int16_t> loud = loudBuffer(), zero(Vr::kSamples, 0);
    EXPECT_EQ(r.vowel(), -1);
    // Each buffer moves the weights half way to what it heard.
    const float expected[] = {0.5f, 0.75f, 0.875f};
    for (float w : expected) {
        ASSERT_EQ(r.analyze(loud.data(), Vr::kSamples, 1.0f), 0);
        EXPECT_EQ(r.lastClass, 3);
        EXPECT_NEAR(r.weight(2), w, 1e-3f);
        EXPECT_NEAR(r.silenceWeight(), 1.0f - w, 1e-3f);
        // Half way the vowel ties with silence, which keeps the name.
        EXPECT_EQ(r.vowel(), w > 0.6f ? 2 : -1) << w;
        for (int v : {0, 1, 3, 4})
            EXPECT_LT(r.weight(v), 1e-3f) << v;
    }
    EXPECT_FLOAT_EQ(r.value("u"), r.weight(2));
    EXPECT_FLOAT_EQ(r.value("vowel"), 2.0f);
    ASSERT_EQ(r.analyze(zero.data(), Vr::kSamples, 1.0f), 0);
    EXPECT_EQ(r.lastClass, 0);
    EXPECT_NEAR(r.weight(2), 0.4375f, 1e-3f);
    EXPECT_EQ(r.vowel(), -1);
    ASSERT_EQ(r.analyze(zero.data(), Vr::kSamples, 1.0f), 0);
    EXPECT_NEAR(r.weight(2), 0.21875f, 1e-3f);
    EXPECT_FLOAT_EQ(r.value("vowel"), -1.0f);
    r.reset();
    EXPECT_EQ(r.weight(2), 0.0f);
    EXPECT_EQ(r.silenceWeight(), 1.0f);
}

TEST(VowelWeights, ClosedMouthAndBadBuffersHearNoVowel) {
    Vr r;
    ASSERT_TRUE(parse(r, fixedModel(1, 2, "1"))); // A, following each buffer
    const std::vector<int16_t> loud = loudBuffer();
    // The opening value at 0 (below the microphone's threshold) is silence.
    ASSERT_EQ(r.analyze(loud.data(), Vr::kSamples, 0.0f), 0);
    EXPECT_EQ(r.vowel(), -1);
    ASSERT_EQ(r.analyze(loud.data(), Vr::kSamples, 0.2f), 0);
    EXPECT_EQ(r.vowel(), 0);
    EXPECT_GT(r.weight(0), 0.99f);
    // A bad buffer changes nothing.
    EXPECT_EQ(r.analyze(loud.data(), 0, 1.0f), -1);
    EXPECT_EQ(r.analyze(loud.data(), Vr::kSamples + 1, 1.0f), -1);
    EXPECT_EQ(r.analyze(nullptr, Vr::kSamples, 1.0f), -1);
    EXPECT_EQ(r.vowel(), 0);
    EXPECT_GT(r.weight(0), 0.99f);
    // Names outside the five give 0.
    for (const char* name : {"Oo", "Ee", "S", "AI", "", "vowels"})
        EXPECT_EQ(r.value(name), 0.0f) << name;
    EXPECT_EQ(r.value(nullptr), 0.0f);
}

// ---------------------------------------------------------------------------
// The `mic` words

struct VowelEngine : scripttest::LiveEngine {
    void buffers(const std::vector<int16_t>& s, int count) {
        for (int i = 0; i < count; ++i)
            e.micInput.processBuffer(s.data(), Vr::kSamples);
    }
};

TEST(VowelWords, MicReadsTheWeightsAndTheStrongestVowel) {
    VowelEngine m;
    const std::string model = fixedModel(5, 2, "1"); // O
    ASSERT_EQ(m.e.micInput.vowels.parseModel(model.data(), model.size()), 0);
    m.e.micSource.EventSource::enable(1);
    m.e.micSource.on = 1;
    m.buffers(loudBuffer(), 2);
    m.e.micInput.analyzer.classifier.classes[0].accumulator = 0.3f;
    ASSERT_TRUE(m.load("sub OnLoad\n"
                       "a = mic(0, 'A');\n"
                       "i = mic(0, 'i');\n"
                       "u = mic(0, 'U');\n"
                       "e = mic(0, 'E');\n"
                       "o = mic(0, 'o');\n"
                       "v = mic(0, 'VOWEL');\n"
                       "oo = mic(0, 'Oo');\n"
                       "ee = mic(0, 'ee');\n"
                       "endsub\n"));
    const float o = m.e.micInput.vowels.weight(4);
    EXPECT_GT(o, 0.99f);
    const struct {
        const char* var;
        int kind;
        float value;
    } cases[] = {
        {"a", SV_FLOAT, 0.0f}, {"i", SV_FLOAT, 0.0f}, {"u", SV_FLOAT, 0.0f},  {"e", SV_FLOAT, 0.0f},
        {"o", SV_FLOAT, o},    {"v", SV_INT, 4.0f},   {"oo", SV_FLOAT, 0.3f}, {"ee", SV_FLOAT, 0.0f},
    };
    for (const auto& c : cases) {
        const ScriptValue* v = m.var(c.var);
        ASSERT_NE(v, nullptr) << c.var;
        EXPECT_EQ(v->kind, c.kind) << c.var;
        if (c.kind == SV_FLOAT)
            EXPECT_NEAR(v->floatValue, c.value, 1e-4f) << c.var;
        else
            EXPECT_EQ(v->intValue, static_cast<int>(c.value)) << c.var;
    }
    // Silence: the weights fall and "vowel" answers -1.
    m.buffers(std::vector<int16_t>(Vr::kSamples, 0), 1);
    ASSERT_TRUE(m.load("sub OnLoad\nv = mic(0, 'vowel');\no = mic(0, 'O');\nendsub\n"));
    ASSERT_NE(m.var("v"), nullptr);
    EXPECT_EQ(m.var("v")->intValue, -1);
    EXPECT_NEAR(m.var("o")->floatValue, 0.0f, 1e-4f);
}

TEST(VowelWords, OldWordsKeepTheirValuesWhileVowelsAreHeard) {
    // The same buffers through two microphones, one of them recognizing
    // vowels: the level, the opening value and the Oo/Ee totals agree.
    VowelEngine with, without;
    const std::string model = fixedModel(2, 2, "0.6");
    ASSERT_EQ(with.e.micInput.vowels.parseModel(model.data(), model.size()), 0);
    without.e.micInput.vowels.clearModel();
    for (VowelEngine* m : {&with, &without}) {
        m->e.micSource.EventSource::enable(1);
        for (double hz : {200.0, 700.0, 2500.0, 900.0})
            m->buffers(sine(hz, 0.4), 3);
    }
    EXPECT_GT(with.e.micInput.vowels.weight(1), 0.9f);
    EXPECT_EQ(without.e.micInput.vowels.vowel(), -1);
    for (const char* word : {"mouthopen", "Oo", "Ee", "S"})
        EXPECT_EQ(with.e.micInput.analyzer.value(word), without.e.micInput.analyzer.value(word)) << word;
    EXPECT_EQ(with.e.micSource.current, without.e.micSource.current);
    EXPECT_EQ(with.e.micInput.peakLevel, without.e.micInput.peakLevel);
}

} // namespace
