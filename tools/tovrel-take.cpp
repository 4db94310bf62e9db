// tovrel-take FILE [--merge FILE2]... [-o OUT]
// Loads a take, merges further takes into it in order and writes the result
// exactly as the program's recorder saves it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "recording/Recorder.h"

namespace {

const CommandLine kCommandLine{
    "tovrel-take", "tovrel-take FILE [--merge FILE2]... [-o OUT]",
    "Loads the take FILE, merges each FILE2 into it by time, in the order given, and\n"
    "writes the result as the program's recorder saves a take: to OUT, or to\n"
    "standard output. A merge file that cannot be read is named on standard error\n"
    "and changes nothing; so is a file without take lines, and a take that passes\n"
    "the limit of 1000000 events (the events past it are left out).\n"
    "With -o, the voice beside FILE (FILE.wav) is written beside OUT as OUT.wav.\n"
    "Exit status: 0 written, 1 FILE cannot be read, has no take lines, or OUT cannot\n"
    "be written (nothing is written then), 64 usage error."};

// Says what the last load left out; false when the file held no take line.
bool reportLoad(const Recorder& recorder, const char* file) {
    const std::string warning = recorder.loadWarning(file);
    if (!warning.empty()) std::fprintf(stderr, "tovrel-take: %s\n", warning.c_str());
    // A load that left something out is still reported when it kept take lines; only a count of
    // zero take lines makes the load fail.
    if (recorder.lastLoad().takeLines > 0) return true;
    std::fprintf(stderr, "tovrel-take: %s has no take lines\n", file);
    return false;
}

int run(int argc, char** argv) {
    // A non-negative answer from the shared options is the exit status to return at once; a
    // negative one means parsing goes on.
    int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    const char* input = nullptr;
    const char* output = nullptr;
    std::vector<const char*> merges;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // After "--" every argument is a file name, so a take whose name starts with a dash can
        // still be given.
        if (!optionsEnded && std::strcmp(a, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strcmp(a, "--merge") == 0) {
            if (i + 1 >= argc) return kCommandLine.usageError("--merge needs a file");
            merges.push_back(argv[++i]);
        } else if (!optionsEnded && std::strcmp(a, "-o") == 0) {
            if (i + 1 >= argc) return kCommandLine.usageError("-o needs a file");
            // A second -o is refused rather than replacing the first.
            if (output) return kCommandLine.usageError("only one output file");
            output = argv[++i];
        } else if (!optionsEnded && a[0] == '-' && a[1]) {
            return kCommandLine.usageError((std::string("unknown option ") + a).c_str());
        } else if (!input) {
            input = a;
        } else {
            return kCommandLine.usageError("only one take to start from (merge others with --merge)");
        }
    }
    if (!input) return kCommandLine.usageError("no take given");

    Recorder recorder;
    // The first take is loaded with 0 and each merge below with 1; a failure here ends the run
    // before anything is written.
    if (!kCommandLine.checkReadableFile(input) || recorder.load(input, 0) != 0) return 1;
    if (!reportLoad(recorder, input)) return 1;
    // The first take's voice goes with the result, as the program's merge
    // keeps it; the merged takes' voices are not mixed in.
    if (recorder.voice.load(input) < 0) {
        std::fprintf(stderr, "tovrel-take: cannot read %s: %s\n", TakeVoice::fileFor(input).c_str(),
                     recorder.voice.error().c_str());
        return 1;
    }
    // A merge that fails is named and skipped; the run goes on and can still end with status 0.
    for (const char* m : merges) {
        if (!kCommandLine.checkReadableFile(m) || recorder.load(m, 1) != 0)
            std::fprintf(stderr, "tovrel-take: %s not merged\n", m);
        else
            reportLoad(recorder, m);
    }
    if (output) {
        // The take is saved before its voice, and either failure returns 1.
        if (recorder.save(output) != 0) {
            std::fprintf(stderr, "tovrel-take: cannot write %s: %s\n", output, recorder.lastError().c_str());
            return 1;
        }
        if (recorder.voice.save(output) != 0) {
            std::fprintf(stderr, "tovrel-take: cannot write %s: %s\n", TakeVoice::fileFor(output).c_str(),
                         recorder.voice.error().c_str());
            return 1;
        }
        return 0;
    }
    // Standard output carries only the take text, so a voice that exists is left out with this
    // notice and the exit status is unchanged.
    if (!recorder.voice.empty())
        std::fprintf(stderr, "tovrel-take: the voice of %s (%s) goes only to a file: give -o OUT\n", input,
                     TakeVoice::fileFor(input).c_str());
    const std::string text = recorder.text();
    // A short write and a failed flush both count, so a closed pipe or a full disk gives status 1
    // rather than a silent truncation.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tovrel-take: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Any std::exception that leaves run is printed with the tool's name and gives status 1
    // instead of ending the program uncaught.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovrel-take: %s\n", e.what());
        return 1;
    }
}
