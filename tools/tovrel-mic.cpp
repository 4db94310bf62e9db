// tovrel-mic FILE [--threshold T] [--maximum M] [--filter N] [--vowels [--model FILE]]
// Runs a voice recording (WAV, FLAC, Ogg or MP3 decoded to 11025 Hz mono, or
// raw signed 16-bit little-endian mono at 11025 Hz), read as a stream,
// through the microphone's per-buffer work, buffer by buffer, as live capture
// does with the "MIC" source on, and prints one JSON object per buffer: the
// peak, the opening value, whether "volchange" would be raised, the level
// handed to the voice analysis, the "Oo", "Ee" and "S" totals and the two
// group means; with --vowels also the vowel recognizer's smoothed weights of
// A, I, U, E and O and the strongest vowel. Performers tune their settings
// with it.
// Exit status: 0 done, 1 the file (or the vowel model) cannot be read or holds
// no sound, 64 usage error.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/CommandLine.h"
#include "input/MicInput.h"
#include "input/MicRecording.h"
#include "input/MicSource.h"

namespace {

const CommandLine kCommandLine{
    "tovrel-mic", "tovrel-mic FILE [--threshold T] [--maximum M] [--filter N] [--vowels [--model FILE]]",
    "Runs a recording through the microphone's level tracking and voice analysis,\n"
    "512 samples at a time (a final partial buffer is dropped), and prints one\n"
    "JSON object per buffer with buffer, peak, current, volchange, mouthopen, Oo,\n"
    "Ee, S, A0 and A1. The recording is a WAV, FLAC, Ogg or MP3 file (decoded and\n"
    "resampled to 11025 Hz mono) or raw samples (signed 16-bit little-endian\n"
    "mono, 11025 Hz; named .raw, or in no format the decoder knows).\n"
    "--vowels adds the vowel recognizer's weights A, I, U, E, O (0..1) and vowel\n"
    "(0 A, 1 I, 2 U, 3 E, 4 O, -1 silence); --model FILE reads its model from\n"
    "FILE instead of the program's data folder.\n"
    "Defaults: threshold 0, maximum 1, filter 1 (0..30).\n"
    "Exit status: 0 done, 1 the file (or the vowel model) cannot be read or holds\n"
    "no sound, 64 usage error."};

// The shortest decimal form that reads back as the same 32-bit float.
void printFloat(float f) {
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    std::fputs(buf, stdout);
}

bool parseFloat(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseInt(const char* text, int* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

int run(int argc, char** argv) {
    const int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    const char* path = nullptr;
    float threshold = 0.0f, maximum = 1.0f;
    int filter = 1;
    bool vowels = false;
    const char* model = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--vowels") == 0) {
            vowels = true;
            continue;
        }
        if (std::strcmp(a, "--model") == 0) {
            if (i + 1 >= argc) return kCommandLine.usageError("--model needs a value");
            model = argv[++i];
            continue;
        }
        const bool valued = std::strcmp(a, "--threshold") == 0 || std::strcmp(a, "--maximum") == 0 ||
                            std::strcmp(a, "--filter") == 0;
        if (valued) {
            if (i + 1 >= argc) return kCommandLine.usageError((std::string(a) + " needs a value").c_str());
            const char* v = argv[++i];
            bool ok;
            if (std::strcmp(a, "--filter") == 0)
                ok = parseInt(v, &filter) && filter >= 0 && filter <= MicSource::kFilterCapacity;
            else
                ok = parseFloat(v, std::strcmp(a, "--threshold") == 0 ? &threshold : &maximum);
            if (!ok) {
                const std::string why = std::string("bad value for ") + a + ": " + v +
                                        (std::strcmp(a, "--filter") == 0 ? " (0 to 30)" : "");
                return kCommandLine.usageError(why.c_str());
            }
        } else if (a[0] == '-' && a[1]) {
            return kCommandLine.usageError((std::string("unknown option ") + a).c_str());
        } else if (!path) {
            path = a;
        } else {
            return kCommandLine.usageError("only one recording at a time");
        }
    }
    if (!path) return kCommandLine.usageError("no recording given");
    if (model && !vowels) return kCommandLine.usageError("--model goes with --vowels");
    if (!kCommandLine.checkReadableFile(path)) return 1;
    static MicRecording recording;
    if (recording.open(path) != 0) {
        std::fprintf(stderr, "tovrel-mic: cannot read %s: %s\n", path, recording.error().c_str());
        return 1;
    }

    // Statics: the microphone's buffers are large for a stack.
    static MicInput mic;
    static MicSource source;
    mic.analyzer.setUp();
    if (vowels && mic.loadVowelModel(model) != 0) return 1;
    mic.source = &source;
    // The source on, as live capture has it, but without opening a device:
    // the base flag alone.
    source.EventSource::enable(1);
    source.setThreshold(threshold);
    source.setMaximum(maximum);
    source.setFilterLength(filter);

    int16_t samples[MicInput::kSamples];
    for (int buffer = 0;; ++buffer) {
        const int got = recording.read(samples, MicInput::kSamples);
        if (got < 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "tovrel-mic: cannot read %s: %s\n", path, recording.error().c_str());
            return 1;
        }
        if (got < MicInput::kSamples) break; // a final partial buffer is dropped
        const int changed = mic.processBuffer(samples, MicInput::kSamples);
        const VowelClassifier& c = mic.analyzer.classifier;
        std::printf("{\"buffer\":%d,\"peak\":", buffer);
        printFloat(mic.peakLevel);
        std::fputs(",\"current\":", stdout);
        printFloat(source.current);
        std::printf(",\"volchange\":%d,\"mouthopen\":", changed == 1 ? 1 : 0);
        printFloat(mic.analyzer.value("mouthopen"));
        std::fputs(",\"Oo\":", stdout);
        printFloat(mic.analyzer.value("Oo"));
        std::fputs(",\"Ee\":", stdout);
        printFloat(mic.analyzer.value("Ee"));
        std::fputs(",\"S\":", stdout);
        printFloat(mic.analyzer.value("S"));
        std::fputs(",\"A0\":", stdout);
        printFloat(c.A0);
        std::fputs(",\"A1\":", stdout);
        printFloat(c.A1);
        if (vowels) {
            for (int v = 0; v < VowelRecognizer::kVowels; ++v) {
                std::printf(",\"%s\":", VowelRecognizer::kVowelNames[v]);
                printFloat(mic.vowels.weight(v));
            }
            std::printf(",\"vowel\":%d", mic.vowels.vowel());
        }
        std::fputs("}\n", stdout);
    }
    std::fflush(stdout);
    if (recording.samplesRead() == 0) {
        std::fprintf(stderr, "tovrel-mic: cannot read %s: it holds no sound\n", path);
        return 1;
    }
    if (!recording.warning().empty())
        std::fprintf(stderr, "tovrel-mic: %s: %s\n", path, recording.warning().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
