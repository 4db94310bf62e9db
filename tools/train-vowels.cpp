// train-vowels [-o MODEL] [--work DIR]
// Trains the microphone's vowel recognizer. It makes its own recordings: held
// vowels A, I, U, E, O spoken by espeak-ng in several of its voices and in
// voices the tool draws itself (variants of random formants and voice
// quality), at several pitches and speeds, and sounds that are no vowel
// (hiss, hum, nasals, noise), converted by sox to the microphone's format
// (16-bit mono at 11025 Hz). The vowels are also copied at higher formants
// and through random spectral tilts. Every buffer is
// turned into the recognizer's own features, a small network (one hidden
// layer) is trained on them, and the model is written for the program
// (resources/data/voice/vowels.txt in the source tree). Then recordings of
// voices and pitches kept out of training go through the recognizer buffer by
// buffer, as the microphone hears them, and the confusion table is printed;
// a second table does the same for other voices that are neither trained on
// nor held out, for judging changes without tuning to the first.
// Seeded: the same espeak-ng and sox give the same model.
// Exit status: 0 done, 1 a helper failed or the model cannot be written, 64
// usage error.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "input/VowelRecognizer.h"

extern char** environ;

namespace {

const CommandLine kCommandLine{
    "train-vowels", "train-vowels [-o MODEL] [--work DIR]",
    "Makes recordings with espeak-ng and sox, trains the vowel recognizer on\n"
    "them and writes its model (default vowels.txt), then prints how it names\n"
    "the vowels of voices and pitches it was not trained on.\n"
    "--work DIR keeps the recordings in DIR (default: a temporary folder).\n"
    "Exit status: 0 done, 1 a helper failed or the model cannot be written, 64 usage error."};

using Vr = VowelRecognizer;
constexpr int kF = Vr::kFeatures;
constexpr int kC = Vr::kClasses;
constexpr int kHidden = 24;
// Training frames step by half a buffer; the evaluation steps by whole
// buffers, as the microphone does.
constexpr int kTrainHop = 256;
// A buffer of a held vowel is labelled with it when it is at least this
// loud relative to the recording's loudest buffer; quieter ones (the onset
// and the fade) are left out of training.
constexpr double kVoicedShare = 0.3;

// Languages whose five vowels are plain a, e, i, o, u.
const char* const kLanguages[] = {"es", "it"};
// The vowels in the recognizer's order, as espeak-ng phonemes.
const char* const kVowelPhonemes[Vr::kVowels] = {"a", "i", "u", "e", "o"};

const char* const kTrainVoices[] = {"m1",      "m3",    "m5",    "m7",       "f1",    "f3",     "f5",
                                    "adam",    "Andy",  "Annie", "benjamin", "david", "linda",  "max",
                                    "Michael", "steph", "klatt", "klatt3",   "paul",  "robert", "quincy"};
const int kTrainPitches[] = {10, 35, 60, 85};
const int kTrainSpeeds[] = {100, 160};

const char* const kTestVoices[] = {"m2",    "m4",      "m6",   "f2",     "f4",     "Alicia",
                                   "aunty", "belinda", "john", "klatt2", "edward", "Mike"};
const int kTestPitches[] = {22, 48, 72};
const int kTestSpeed = 130;

// Voices neither trained on nor held out, at pitches of their own: the place
// to judge changes to the features, the training and its voices, so that the
// held-out table stays a fair test. Left out: variants that put a formant
// where no vocal tract does (a third or fourth formant at 60 % of its place
// or lower, down among the first two, or a first formant at half its place):
// Jacky, Lee, boris, gustave, marcelo, Marco, travis; the whispering,
// croaking and robotic ones; and edward2, a sibling of the held-out edward.
const char* const kCheckVoices[] = {"Andrea",   "antonio", "caleb",   "Denis",  "Diogo",  "ed",     "Gene",
                                    "Henrique", "Hugo",    "iven",    "Mario",  "michel", "miguel", "Nguyen",
                                    "pablo",    "pedro",   "rob",     "steph2", "zac",    "anika",  "m8",
                                    "grandma",  "grandpa", "norbert", "sandro", "shelby", "victor", "klatt4"};
const int kCheckPitches[] = {30, 66};
const int kCheckSpeed = 140;

int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool readRaw(const std::string& path, std::vector<int16_t>* out) {
    out->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char b[2];
    while (std::fread(b, 1, 2, f) == 2)
        out->push_back(static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8))));
    std::fclose(f);
    return true;
}

const char* const kRawFormat[] = {"-r", "11025", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw"};

// espeak-ng speaks the phonemes into a WAV file; sox converts it to the
// microphone's raw format. A voice of our own (see madeVoices) is found in
// the work folder's copy of espeak-ng's data, given as dataPath.
bool speak(const std::string& dir, const std::string& voice, int pitch, int speed,
           const std::string& phonemes, std::vector<int16_t>* out, const std::string& dataPath = "") {
    // Each recording is kept in the work folder under a name of its own, so
    // a second run with the same folder only trains.
    std::string name = voice + "_" + std::to_string(pitch) + "_" + std::to_string(speed) + "_";
    for (char c : phonemes)
        name += c == ':' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (char c : phonemes)
        if (c >= 'A' && c <= 'Z') name += 'X'; // s and S must not share a file
    const std::string wav = dir + "/speech.wav", raw = dir + "/" + name + ".raw";
    if (readRaw(raw, out) && !out->empty()) return true;
    std::vector<std::string> espeak{"espeak-ng"};
    if (!dataPath.empty()) espeak.push_back("--path=" + dataPath);
    for (const std::string& a :
         {std::string("-v"), voice, std::string("-p"), std::to_string(pitch), std::string("-s"),
          std::to_string(speed), std::string("-w"), wav, "[[" + phonemes + "]]"})
        espeak.push_back(a);
    if (run(espeak) != 0) return false;
    std::vector<std::string> sox{"sox", "-D", wav};
    for (const char* a : kRawFormat)
        sox.push_back(a);
    sox.push_back(raw);
    return run(sox) == 0 && readRaw(raw, out);
}

// sox's synthesiser: noise of a colour and a level, or a hum.
bool synth(const std::string& dir, const std::vector<std::string>& effect, std::vector<int16_t>* out) {
    const std::string raw = dir + "/synth.raw";
    std::vector<std::string> sox{"sox", "-R", "-D", "-n"}; // -R: the same noise on every run
    for (const char* a : kRawFormat)
        sox.push_back(a);
    sox.push_back(raw);
    sox.insert(sox.end(), effect.begin(), effect.end());
    return run(sox) == 0 && readRaw(raw, out);
}

// espeak-ng's data folder, from what `espeak-ng --version` says; empty when
// it does not say.
std::string espeakDataFolder() {
    std::FILE* p = popen("espeak-ng --version 2>/dev/null", "r");
    if (!p) return "";
    std::string text;
    char chunk[512];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, p)) > 0)
        text.append(chunk, got);
    pclose(p);
    const std::string key = "Data at: ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    return text.substr(at + key.size(), end - at - key.size());
}

// Voices of our own: espeak-ng voice variants whose formant frequencies,
// heights and widths, pitch and voice quality are drawn at random (seeded).
// The named variants are a few dozen fixed vocal tracts; these fill the
// space between and around them, so the network learns the vowels from
// their formants' pattern rather than from the speakers it has heard. Each
// formant moves with a common tract length and on its own, as people's do.
struct MadeVoice {
    std::string name, text;
};

std::vector<MadeVoice> madeVoices(int count) {
    std::mt19937 rng(2612);
    auto between = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967295.0); };
    std::vector<MadeVoice> voices;
    for (int n = 0; n < count; ++n) {
        std::string text = "language variant\n";
        const double low = between(75.0, 230.0);
        text += "pitch " + std::to_string(std::lround(low)) + " " +
                std::to_string(std::lround(low * between(1.15, 1.6))) + "\n";
        const double tract = between(0.9, 1.35);
        for (int f = 0; f <= 8; ++f) {
            const double own = f >= 1 && f <= 3 ? between(0.9, 1.12) : between(0.96, 1.04);
            text += "formant " + std::to_string(f) + " " + std::to_string(std::lround(100.0 * tract * own)) +
                    " " + std::to_string(std::lround(between(50.0, 200.0))) + " " +
                    std::to_string(std::lround(between(60.0, 170.0)));
            // The first two formants may also move by a fixed step, which
            // changes their spacing as well as their place.
            if (f == 1) text += " " + std::to_string(std::lround(between(-50.0, 30.0)));
            if (f == 2) text += " " + std::to_string(std::lround(between(-300.0, 100.0)));
            text += "\n";
        }
        text += "flutter " + std::to_string(std::lround(between(0.0, 12.0))) + "\n";
        text += "roughness " + std::to_string(std::lround(between(0.0, 4.0))) + "\n";
        // Breathy voices: noise in the formants beside a weaker voicing.
        if (rng() % 2 == 0) {
            text += "breath";
            for (int f = 1; f <= 8; ++f)
                text += " " + std::to_string(std::lround(between(0.0, f >= 5 ? 14.0 : 6.0)));
            text += "\nvoicing " + std::to_string(std::lround(between(35.0, 100.0))) + "\n";
        }
        if (rng() % 2 == 0)
            text += "echo " + std::to_string(std::lround(between(20.0, 150.0))) + " " +
                    std::to_string(std::lround(between(5.0, 50.0))) + "\n";
        // The name tells the drawn voice, so recordings kept in a work folder
        // are never those of another draw.
        uint32_t hash = 2166136261u;
        for (char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char name[32];
        std::snprintf(name, sizeof name, "tv%02d%08x", n, hash);
        voices.push_back({name, "name " + std::string(name) + "\n" + text});
    }
    return voices;
}

// A copy of espeak-ng's data folder in dir, the system's files linked, with
// the made voices as its only variants. The path for espeak-ng --path, or
// empty when it cannot be made.
std::string madeVoiceFolder(const std::string& dir, const std::vector<MadeVoice>& voices) {
    const std::string system = espeakDataFolder();
    if (system.empty()) return "";
    const std::string root = dir + "/espeak", data = root + "/espeak-ng-data";
    const std::string variants = data + "/voices/!v";
    for (const std::string& d : {root, data, data + "/voices", variants})
        if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return "";
    DIR* folder = opendir(system.c_str());
    if (!folder) return "";
    while (const dirent* e = readdir(folder)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "voices") continue;
        const std::string link = data + "/" + name;
        if (symlink((system + "/" + name).c_str(), link.c_str()) != 0 && errno != EEXIST) {
            closedir(folder);
            return "";
        }
    }
    closedir(folder);
    // Voices of an earlier draw go: espeak-ng lists only a few hundred.
    if (DIR* old = opendir(variants.c_str())) {
        while (const dirent* e = readdir(old)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") unlink((variants + "/" + name).c_str());
        }
        closedir(old);
    }
    for (const MadeVoice& v : voices) {
        std::FILE* f = std::fopen((variants + "/" + v.name).c_str(), "w");
        if (!f) return "";
        std::fputs(v.text.c_str(), f);
        if (std::fclose(f) != 0) return "";
    }
    return root;
}

double rmsOf(const int16_t* s, int n) {
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e += (s[i] / 32768.0) * (s[i] / 32768.0);
    return std::sqrt(e / n);
}

// The recording played faster by factor: every frequency, the formants as
// well as the pitch, rises by it, as from a shorter vocal tract. Training on
// such copies covers voices whose formants lie higher than espeak-ng's.
std::vector<int16_t> warped(const std::vector<int16_t>& s, double factor) {
    std::vector<int16_t> out;
    for (double at = 0.0; at + 1.0 < static_cast<double>(s.size()); at += factor) {
        const size_t i = static_cast<size_t>(at);
        const double f = at - static_cast<double>(i);
        out.push_back(static_cast<int16_t>(std::lround(s[i] * (1.0 - f) + s[i + 1] * f)));
    }
    return out;
}
const double kWarps[] = {1.0, 1.15, 1.3, 1.45};

// The recording through a first-order filter, x[n] + tilt * x[n-1]: a
// positive tilt lowers the upper frequencies, a negative one lifts them, as
// microphones and rooms do and as voices differ in their spectral slope.
std::vector<int16_t> tilted(const std::vector<int16_t>& s, double tilt) {
    std::vector<int16_t> out(s.size());
    double prev = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double y = s[i] + tilt * prev;
        prev = s[i];
        out[i] = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0, 32767.0)));
    }
    return out;
}
const double kTiltLimit = 0.6;
// How many voices of its own training makes. espeak-ng lists at most 349
// languages and variants together, and its data has some 130 languages.
const int kMadeVoices = 200;

struct Example {
    float x[kF];
    int label;
};

// The recording's buffers, a hop apart, that the recognizer would judge;
// with vowel >= 1 only those loud enough to be the held vowel.
void addExamples(Vr& r, const std::vector<int16_t>& s, int label, std::vector<Example>* out) {
    const int n = static_cast<int>(s.size());
    if (n < Vr::kSamples) return;
    double loudest = 0.0;
    for (int at = 0; at + Vr::kSamples <= n; at += kTrainHop)
        loudest = std::max(loudest, rmsOf(&s[static_cast<size_t>(at)], Vr::kSamples));
    for (int at = 0; at + Vr::kSamples <= n; at += kTrainHop) {
        const int16_t* b = &s[static_cast<size_t>(at)];
        if (label > 0 && rmsOf(b, Vr::kSamples) < kVoicedShare * loudest) continue;
        Example e;
        if (r.features(b, Vr::kSamples, e.x) != 1) continue;
        e.label = label;
        out->push_back(e);
    }
}

struct Net {
    double mean[kF], scale[kF];
    double w1[kHidden][kF], b1[kHidden];
    double w2[kC][kHidden], b2[kC];
};

void train(const std::vector<Example>& data, Net* net) {
    const size_t n = data.size();
    for (int i = 0; i < kF; ++i) {
        double m = 0.0, v = 0.0;
        for (const Example& e : data)
            m += e.x[i];
        m /= static_cast<double>(n);
        for (const Example& e : data)
            v += (e.x[i] - m) * (e.x[i] - m);
        v /= static_cast<double>(n);
        net->mean[i] = m;
        net->scale[i] = v > 1e-12 ? 1.0 / std::sqrt(v) : 1.0;
    }
    std::mt19937 rng(20261214);
    auto uniform = [&](double limit) { return (rng() / 4294967295.0 * 2.0 - 1.0) * limit; };
    const double l1 = std::sqrt(6.0 / (kF + kHidden)), l2 = std::sqrt(6.0 / (kHidden + kC));
    for (int j = 0; j < kHidden; ++j) {
        for (int i = 0; i < kF; ++i)
            net->w1[j][i] = uniform(l1);
        net->b1[j] = 0.0;
    }
    for (int k = 0; k < kC; ++k) {
        for (int j = 0; j < kHidden; ++j)
            net->w2[k][j] = uniform(l2);
        net->b2[k] = 0.0;
    }
    // Each class weighs the same in the loss, however many examples it has.
    int perClass[kC] = {};
    for (const Example& e : data)
        ++perClass[e.label];
    double classWeight[kC];
    for (int k = 0; k < kC; ++k)
        classWeight[k] = perClass[k] ? static_cast<double>(n) / (kC * perClass[k]) : 0.0;

    std::vector<double> xs(n * kF);
    for (size_t s = 0; s < n; ++s)
        for (int i = 0; i < kF; ++i)
            xs[s * kF + i] = (data[s].x[i] - net->mean[i]) * net->scale[i];

    // Adam on shuffled batches, with a little weight decay.
    constexpr int kParams = kHidden * kF + kHidden + kC * kHidden + kC;
    std::vector<double> m(kParams, 0.0), v(kParams, 0.0), g(kParams);
    double* params[kParams];
    {
        int p = 0;
        for (int j = 0; j < kHidden; ++j)
            for (int i = 0; i < kF; ++i)
                params[p++] = &net->w1[j][i];
        for (int j = 0; j < kHidden; ++j)
            params[p++] = &net->b1[j];
        for (int k = 0; k < kC; ++k)
            for (int j = 0; j < kHidden; ++j)
                params[p++] = &net->w2[k][j];
        for (int k = 0; k < kC; ++k)
            params[p++] = &net->b2[k];
    }
    const double beta1 = 0.9, beta2 = 0.999, decay = 1e-4;
    const int epochs = 60;
    const size_t batch = 256;
    std::vector<size_t> order(n);
    for (size_t s = 0; s < n; ++s)
        order[s] = s;
    long step = 0;
    for (int epoch = 1; epoch <= epochs; ++epoch) {
        // The rate falls over the last half so the weights settle.
        const double rate = epoch <= epochs / 2 ? 0.01 : 0.01 * (epochs - epoch + 1) / (epochs / 2);
        for (size_t s = n - 1; s > 0; --s)
            std::swap(order[s], order[rng() % (s + 1)]);
        double loss = 0.0;
        for (size_t first = 0; first < n; first += batch) {
            const size_t last = std::min(n, first + batch);
            std::fill(g.begin(), g.end(), 0.0);
            double total = 0.0;
            for (size_t q = first; q < last; ++q)
                total += classWeight[data[order[q]].label];
            for (size_t q = first; q < last; ++q) {
                const size_t s = order[q];
                const double* x = &xs[s * kF];
                double h[kHidden], logit[kC];
                for (int j = 0; j < kHidden; ++j) {
                    double a = net->b1[j];
                    for (int i = 0; i < kF; ++i)
                        a += net->w1[j][i] * x[i];
                    h[j] = std::tanh(a);
                }
                double top = -1e300;
                for (int k = 0; k < kC; ++k) {
                    double a = net->b2[k];
                    for (int j = 0; j < kHidden; ++j)
                        a += net->w2[k][j] * h[j];
                    logit[k] = a;
                    top = std::max(top, a);
                }
                double sum = 0.0;
                for (int k = 0; k < kC; ++k)
                    sum += std::exp(logit[k] - top);
                const int y = data[s].label;
                const double cw = classWeight[y] / total;
                loss -= classWeight[y] * (logit[y] - top - std::log(sum)) / static_cast<double>(n);
                double dh[kHidden] = {};
                for (int k = 0; k < kC; ++k) {
                    const double p = std::exp(logit[k] - top) / sum;
                    const double d = cw * (p - (k == y ? 1.0 : 0.0));
                    double* gw2 = &g[kHidden * kF + kHidden + k * kHidden];
                    for (int j = 0; j < kHidden; ++j) {
                        gw2[j] += d * h[j];
                        dh[j] += d * net->w2[k][j];
                    }
                    g[kHidden * kF + kHidden + kC * kHidden + k] += d;
                }
                for (int j = 0; j < kHidden; ++j) {
                    const double da = dh[j] * (1.0 - h[j] * h[j]);
                    double* gw1 = &g[j * kF];
                    for (int i = 0; i < kF; ++i)
                        gw1[i] += da * x[i];
                    g[kHidden * kF + j] += da;
                }
            }
            ++step;
            const double c1 = 1.0 - std::pow(beta1, static_cast<double>(step));
            const double c2 = 1.0 - std::pow(beta2, static_cast<double>(step));
            for (int q = 0; q < kParams; ++q) {
                const double grad = g[q] + decay * *params[q];
                m[q] = beta1 * m[q] + (1.0 - beta1) * grad;
                v[q] = beta2 * v[q] + (1.0 - beta2) * grad * grad;
                *params[q] -= rate * (m[q] / c1) / (std::sqrt(v[q] / c2) + 1e-8);
            }
        }
        if (epoch % 10 == 0) std::fprintf(stderr, "train-vowels: epoch %d, loss %.4f\n", epoch, loss);
    }
}

void writeNumbers(std::FILE* f, const char* name, const double* v, int count, int perLine) {
    std::fprintf(f, "%s\n", name);
    for (int i = 0; i < count; ++i)
        std::fprintf(f, "%.7g%s", v[i], (i + 1) % perLine == 0 || i + 1 == count ? "\n" : " ");
}

bool writeModel(const char* path, const Net& net, float smoothing) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "# The microphone's vowel recognizer: silence, A, I, U, E, O from the\n"
                    "# cepstrum of each buffer. Written by tools/train-vowels; do not edit.\n");
    std::fprintf(f, "tovrel-vowels %d\nfeatures %d\nclasses %d\nhidden %d\nsmoothing %g\n", Vr::kModelVersion,
                 kF, kC, kHidden, static_cast<double>(smoothing));
    writeNumbers(f, "mean", net.mean, kF, kF);
    writeNumbers(f, "scale", net.scale, kF, kF);
    writeNumbers(f, "hidden-weights", &net.w1[0][0], kHidden * kF, kF);
    writeNumbers(f, "hidden-bias", net.b1, kHidden, kHidden);
    writeNumbers(f, "output-weights", &net.w2[0][0], kC * kHidden, kHidden);
    writeNumbers(f, "output-bias", net.b2, kC, kC);
    std::fprintf(f, "end\n");
    return std::fclose(f) == 0;
}

// One recording through the recognizer buffer by buffer, as the microphone
// hears it; counts, for the buffers at least voicedShare as loud as the
// loudest, which vowel (or -1) was named.
void evaluate(Vr& r, const std::vector<int16_t>& s, double voicedShare, int named[kC], int* voiced,
              int* rawNamed = nullptr) {
    r.reset();
    const int n = static_cast<int>(s.size()) / Vr::kSamples;
    double loudest = 0.0;
    for (int b = 0; b < n; ++b)
        loudest = std::max(loudest, rmsOf(&s[static_cast<size_t>(b) * Vr::kSamples], Vr::kSamples));
    for (int b = 0; b < n; ++b) {
        const int16_t* buf = &s[static_cast<size_t>(b) * Vr::kSamples];
        r.analyze(buf, Vr::kSamples, 1.0f);
        if (voicedShare > 0.0 && rmsOf(buf, Vr::kSamples) < voicedShare * loudest) continue;
        ++named[r.vowel() + 1];
        if (rawNamed) ++rawNamed[r.lastClass];
        ++*voiced;
    }
}

// What the recognizer names in the voiced buffers of every vowel held by one
// voice at one pitch, added to a confusion table (rows by spoken vowel).
struct Tally {
    int table[Vr::kVowels][kC] = {};
    int raw[Vr::kVowels][kC] = {};
    int voiced[Vr::kVowels] = {};
};
bool tallyVowels(Vr& r, const std::string& work, const std::string& voice, int pitch, int speed, Tally* t,
                 std::vector<int16_t>* s) {
    for (int v = 0; v < Vr::kVowels; ++v) {
        const std::string phonemes = std::string(kVowelPhonemes[v]) + "::::::::";
        if (!speak(work, voice, pitch, speed, phonemes, s)) return false;
        evaluate(r, *s, kVoicedShare, t->table[v], &t->voiced[v], t->raw[v]);
    }
    return true;
}

// A confusion table: for each spoken vowel, how many voiced buffers were
// named none, A, I, U, E, O, and the share named right with and without the
// smoothing.
void printTable(const int table[Vr::kVowels][kC], const int raw[Vr::kVowels][kC],
                const int voiced[Vr::kVowels]) {
    std::printf("spoken |   none      A      I      U      E      O | right\n");
    for (int v = 0; v < Vr::kVowels; ++v) {
        std::printf("%-6s |", Vr::kVowelNames[v]);
        for (int k = 0; k < kC; ++k)
            std::printf(" %6d", table[v][k]);
        std::printf(" | %5.1f %% (unsmoothed %5.1f %%)\n", 100.0 * table[v][v + 1] / std::max(1, voiced[v]),
                    100.0 * raw[v][v + 1] / std::max(1, voiced[v]));
    }
}

int runTool(int argc, char** argv) {
    const int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    std::string out = "vowels.txt", work;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-o" || a == "--work") && i + 1 < argc) {
            (a == "-o" ? out : work) = argv[++i];
        } else {
            return kCommandLine.usageError(("unexpected argument " + a).c_str());
        }
    }
    bool temporary = false;
    if (work.empty()) {
        char tmpl[] = "/tmp/train-vowels-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::fprintf(stderr, "train-vowels: cannot make a temporary folder\n");
            return 1;
        }
        work = tmpl;
        temporary = true;
    }
    static Vr r;
    std::vector<Example> data;
    std::vector<int16_t> s;
    std::mt19937 rng(1214), tiltRng(1215);
    std::fprintf(stderr, "train-vowels: speaking the training vowels\n");
    for (const char* lang : kLanguages)
        for (const char* voice : kTrainVoices)
            for (int pitch : kTrainPitches)
                for (int v = 0; v < Vr::kVowels; ++v) {
                    const int speed = kTrainSpeeds[rng() % 2];
                    const std::string phonemes = std::string(kVowelPhonemes[v]) + "::::::::";
                    if (!speak(work, std::string(lang) + "+" + voice, pitch, speed, phonemes, &s)) {
                        std::fprintf(stderr, "train-vowels: espeak-ng or sox failed (%s+%s)\n", lang, voice);
                        return 1;
                    }
                    for (double w : kWarps) {
                        const double tilt = kTiltLimit * (2.0 * (tiltRng() / 4294967295.0) - 1.0);
                        addExamples(r, tilted(w == 1.0 ? s : warped(s, w), tilt), v + 1, &data);
                    }
                }
    // No vowel: hiss, friction, hum and closed-mouth nasals, spoken, and noise.
    const char* const kNone[] = {"s::::::", "S::::::", "f::::::", "x::::::", "T::::::", "m::::::", "n::::::"};
    std::fprintf(stderr, "train-vowels: speaking the sounds that are no vowel\n");
    for (const char* voice : kTrainVoices)
        for (const char* ph : kNone) {
            const int pitch = kTrainPitches[rng() % 4];
            if (!speak(work, std::string("es+") + voice, pitch, kTrainSpeeds[rng() % 2], ph, &s)) return 1;
            for (double w : kWarps)
                addExamples(r, w == 1.0 ? s : warped(s, w), 0, &data);
        }
    const std::vector<MadeVoice> made = madeVoices(kMadeVoices);
    const std::string madePath = madeVoiceFolder(work, made);
    if (madePath.empty()) {
        std::fprintf(stderr, "train-vowels: cannot make espeak-ng voices in %s\n", work.c_str());
        return 1;
    }
    std::fprintf(stderr, "train-vowels: speaking with %d voices of its own\n", kMadeVoices);
    for (const MadeVoice& voice : made) {
        for (const char* lang : kLanguages)
            for (int v = 0; v < Vr::kVowels; ++v) {
                const int pitch = kTrainPitches[rng() % 4];
                const std::string phonemes = std::string(kVowelPhonemes[v]) + "::::::::";
                if (!speak(work, std::string(lang) + "+" + voice.name, pitch, kTrainSpeeds[rng() % 2],
                           phonemes, &s, madePath)) {
                    std::fprintf(stderr, "train-vowels: espeak-ng or sox failed (%s+%s)\n", lang,
                                 voice.name.c_str());
                    return 1;
                }
                const double tilt = kTiltLimit * (2.0 * (tiltRng() / 4294967295.0) - 1.0);
                addExamples(r, tilted(s, tilt), v + 1, &data);
            }
        const char* ph = kNone[rng() % (sizeof kNone / sizeof *kNone)];
        if (!speak(work, "es+" + voice.name, kTrainPitches[rng() % 4], kTrainSpeeds[rng() % 2], ph, &s,
                   madePath))
            return 1;
        addExamples(r, s, 0, &data);
    }
    for (const char* colour : {"whitenoise", "pinknoise", "brownnoise"})
        for (const char* level : {"0.01", "0.03", "0.1", "0.3"}) {
            if (!synth(work, {"synth", "2", colour, "vol", level}, &s)) return 1;
            addExamples(r, s, 0, &data);
        }
    for (const char* hum : {"50", "60", "100", "120"}) {
        if (!synth(work, {"synth", "2", "sine", hum, "vol", "0.05"}, &s)) return 1;
        addExamples(r, s, 0, &data);
    }
    int perClass[kC] = {};
    for (const Example& e : data)
        ++perClass[e.label];
    std::fprintf(stderr, "train-vowels: %zu buffers (none %d, A %d, I %d, U %d, E %d, O %d)\n", data.size(),
                 perClass[0], perClass[1], perClass[2], perClass[3], perClass[4], perClass[5]);

    static Net net;
    train(data, &net);
    // From silence, one buffer of a clear vowel is enough to name it.
    const float smoothing = 0.6f;
    if (!writeModel(out.c_str(), net, smoothing) || r.loadModel(out.c_str()) != 0) {
        std::fprintf(stderr, "train-vowels: cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "train-vowels: wrote %s\n", out.c_str());

    // Voices and pitches kept out of training.
    Tally held;
    for (const char* voice : kTestVoices) {
        Tally one;
        for (const char* lang : kLanguages)
            for (int pitch : kTestPitches)
                if (!tallyVowels(r, work, std::string(lang) + "+" + voice, pitch, kTestSpeed, &one, &s))
                    return 1;
        std::fprintf(stderr, "train-vowels: %-8s right", voice);
        for (int v = 0; v < Vr::kVowels; ++v) {
            std::fprintf(stderr, "  %s %5.1f %%", Vr::kVowelNames[v],
                         100.0 * one.table[v][v + 1] / std::max(1, one.voiced[v]));
            for (int k = 0; k < kC; ++k) {
                held.table[v][k] += one.table[v][k];
                held.raw[v][k] += one.raw[v][k];
            }
            held.voiced[v] += one.voiced[v];
        }
        std::fprintf(stderr, "\n");
    }
    std::printf("Held vowels of voices and pitches not used in training (%zu voices x %zu pitches x %zu "
                "languages), voiced buffers:\n",
                sizeof kTestVoices / sizeof *kTestVoices, sizeof kTestPitches / sizeof *kTestPitches,
                sizeof kLanguages / sizeof *kLanguages);
    printTable(held.table, held.raw, held.voiced);
    int none[kC] = {}, noneTotal = 0;
    if (synth(work, {"trim", "0", "2"}, &s)) evaluate(r, s, 0.0, none, &noneTotal);
    for (const char* ph : {"s::::::", "S::::::", "f::::::"})
        for (const char* voice : kTestVoices)
            if (speak(work, std::string("it+") + voice, 48, kTestSpeed, ph, &s))
                evaluate(r, s, 0.3, none, &noneTotal);
    std::printf("silence, s, sh, f | %6d %6d %6d %6d %6d %6d | %5.1f %% none\n", none[0], none[1], none[2],
                none[3], none[4], none[5], 100.0 * none[0] / std::max(1, noneTotal));

    Tally check;
    for (const char* voice : kCheckVoices)
        for (const char* lang : kLanguages)
            for (int pitch : kCheckPitches)
                if (!tallyVowels(r, work, std::string(lang) + "+" + voice, pitch, kCheckSpeed, &check, &s))
                    return 1;
    std::printf(
        "Held vowels of other voices, neither trained on nor held out, for judging changes (%zu voices "
        "x %zu pitches x %zu languages), voiced buffers:\n",
        sizeof kCheckVoices / sizeof *kCheckVoices, sizeof kCheckPitches / sizeof *kCheckPitches,
        sizeof kLanguages / sizeof *kLanguages);
    printTable(check.table, check.raw, check.voiced);
    if (temporary) {
        run({"rm", "-rf", "--", work});
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return runTool(argc, argv);
}
