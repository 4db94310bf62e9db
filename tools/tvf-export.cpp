// tvf-export: writes a TVF scene as glTF 2.0 (.gltf with its buffer, or a
// single .glb) so that other tools can open it, its textures as PNG files
// beside the output.
#include <cstdio>
#include <string>

#include "base/CommandLine.h"
#include "convert/SceneExporter.h"

namespace {

// The usage line and help text behind the standard options; the exit statuses it lists are the
// values run returns, 1 from its own checks and whatever usageError gives for usage errors.
const CommandLine kCommandLine{
    "tvf-export", "tvf-export IN.tvf -o OUT.gltf|OUT.glb [--fps N]",
    "Writes a TVF scene as glTF 2.0: the tree, meshes, materials with textures\n"
    "(PNG files beside OUT), skins, morph targets, cameras, lights and keys.\n"
    "  --fps N   rate at which rotation keys are resampled (default 30)\n"
    "Exit status: 0 written, 1 the input is not a readable TVF file or OUT cannot\n"
    "be written, 64 usage error."};

int run(int argc, char** argv) {
    // A non-negative answer means the common options were handled and that value is the exit
    // status; a negative one means parsing goes on below.
    const int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    const char* input = nullptr;
    std::string output;
    ExportOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // After a "--" every argument is a file name, so an input named "-x.tvf" can be given as
        // "-- -x.tvf".
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "-o") {
            if (i + 1 >= argc) return kCommandLine.usageError("-o needs a file name");
            output = argv[++i];
        } else if (!optionsEnded && a == "--fps") {
            if (i + 1 >= argc) return kCommandLine.usageError("--fps needs a number");
            char* end = nullptr;
            const double v = std::strtod(argv[++i], &end);
            // The whole argument must be a number: "30fps" leaves end on "f" and is refused, an
            // empty argument parses as 0, and !(v > 0.0) also refuses zero, negatives and NaN,
            // while "29.97" passes.
            if (*end != '\0' || !(v > 0.0) || v > 1000.0)
                return kCommandLine.usageError("--fps needs a number of frames per second from 0 to 1000");
            options.fps = static_cast<float>(v);
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return kCommandLine.usageError(("unknown option " + a).c_str());
        } else if (!input) {
            // A lone "-" fails the size test above and lands here as the input name.
            input = argv[i];
        } else {
            return kCommandLine.usageError("only one input file at a time");
        }
    }
    if (!input) return kCommandLine.usageError("no input file");
    if (output.empty()) return kCommandLine.usageError("no output file (-o OUT.gltf or -o OUT.glb)");
    // Only an all-lower or all-upper suffix passes: for "a.glb" the five-character tail is
    // "a.glb", which fails the first test, and the four-character tail ".glb" then passes, while
    // "scene.Gltf" is refused.
    const std::string ext = output.size() >= 5 ? output.substr(output.size() - 5) : output;
    if (ext != ".gltf" && ext != ".GLTF" &&
        (output.size() < 4 ||
         (output.substr(output.size() - 4) != ".glb" && output.substr(output.size() - 4) != ".GLB")))
        return kCommandLine.usageError("the output must end in .gltf or .glb");
    if (!kCommandLine.checkReadableFile(input)) return 1;
    ImportReport report;
    const int rc = exportTvfScene(input, output, options, &report);
    // Warnings are printed before the result is checked, so they appear even when the export
    // failed.
    for (const std::string& w : report.warnings)
        std::fprintf(stderr, "tvf-export: warning: %s\n", w.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "tvf-export: %s\n", report.error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", output.c_str());
    for (const std::string& s : report.summary)
        std::printf("  %s\n", s.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
