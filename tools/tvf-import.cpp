// tvf-import: converts a scene of another format (glTF 2.0 .gltf/.glb, FBX,
// COLLADA, OBJ and whatever else Assimp reads) into a TVF scene, with its
// textures as TGA files beside it. Prints what was written, and a warning for
// everything that could not be carried over.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "convert/ImportSandbox.h"

namespace {

const CommandLine kCommandLine{
    "tvf-import", "tvf-import IN [-o OUT.tvf] [--fps N] [--scale S] [--up y|z]",
    "Converts a scene that Assimp reads (glTF 2.0, FBX, COLLADA, OBJ, ...) into a TVF scene.\n"
    "Textures are written beside OUT as TGA files named after it.\n"
    "  -o OUT.tvf    the scene to write (default: IN with the extension .tvf)\n"
    "  --fps N       keys per second of the sampled animation (default 30)\n"
    "  --scale S     multiplies every length (default 1)\n"
    "  --up y|z      the source's up axis (default: as the file says, else y)\n"
    "  --memory MB   memory the conversion may use (default 2048)\n"
    "  --time S      seconds the conversion may take (default 120)\n"
    "The conversion runs in a child process: a file that crashes the reader or\n"
    "exceeds a limit ends it with a message, never this tool.\n"
    "Exit status: 0 written, 1 the input cannot be read or converted (a crash or a\n"
    "limit included) or OUT cannot be written, 64 usage error."};

// Accepts only text that is wholly a number above 0 and at most 1e6. errno is cleared first
// because strtod sets it only on failure, so an overflowing "1e400" is caught by ERANGE; end ==
// text refuses an empty or non-numeric string, and the !(v > 0.0) form also refuses NaN. On
// failure *out is left as it was.
bool parseNumber(const char* text, float* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v > 0.0) || v > 1e6) return false;
    *out = static_cast<float>(v);
    return true;
}

// Returns 0 only when every byte went out and fclose succeeded; fclose flushes buffered data, so a
// full disk may show only there. On -1 the caller reports strerror(errno).
int writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written ? 0 : -1;
}

int run(int argc, char** argv) {
    const int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    const char* input = nullptr;
    std::string output;
    ImportOptions options;
    SandboxLimits limits;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value by advancing the loop's own index, so the value is not read
        // again as an argument; gives nullptr when the option is the last argument. The name
        // passed in is not used.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "-o") {
            const char* v = value("-o");
            if (!v) return kCommandLine.usageError("-o needs a file name");
            output = v;
        } else if (!optionsEnded && a == "--fps") {
            const char* v = value("--fps");
            // parseNumber already caps at 1e6; the further test narrows --fps to above 0 and up to
            // 1000.
            if (!v || !parseNumber(v, &options.fps) || options.fps > 1000.0f)
                return kCommandLine.usageError("--fps needs a number of frames per second from 0 to 1000");
        } else if (!optionsEnded && a == "--scale") {
            const char* v = value("--scale");
            if (!v || !parseNumber(v, &options.scale))
                return kCommandLine.usageError("--scale needs a positive number");
        } else if (!optionsEnded && a == "--up") {
            const char* v = value("--up");
            if (!v || (std::strcmp(v, "y") != 0 && std::strcmp(v, "z") != 0))
                return kCommandLine.usageError("--up takes y or z");
            options.upAxis = v[0];
        } else if (!optionsEnded && a == "--memory") {
            const char* v = value("--memory");
            float mb = 0.0f;
            if (!v || !parseNumber(v, &mb) || mb < 16.0f)
                return kCommandLine.usageError("--memory needs a number of megabytes from 16 up");
            // The megabytes are truncated to a whole number and shifted by 20, that is multiplied
            // by 1048576: --memory 16.9 gives 16777216 bytes, and the 1e6 cap keeps the product
            // well inside 64 bits.
            limits.memoryBytes = static_cast<uint64_t>(mb) << 20;
        } else if (!optionsEnded && a == "--time") {
            const char* v = value("--time");
            float seconds = 0.0f;
            if (!v || !parseNumber(v, &seconds))
                return kCommandLine.usageError("--time needs a positive number of seconds");
            limits.seconds = seconds;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return kCommandLine.usageError(("unknown option " + a).c_str());
        } else if (!input) {
            input = argv[i];
        } else {
            return kCommandLine.usageError("only one input file at a time");
        }
    }
    if (!input) return kCommandLine.usageError("no input file");
    if (!kCommandLine.checkReadableFile(input)) return 1;
    std::filesystem::path in(input);
    // Without -o the output is the input with its extension replaced: "models/car.fbx" gives
    // "models/car.tvf", and a name without an extension gets ".tvf" appended.
    if (output.empty()) output = std::filesystem::path(in).replace_extension(".tvf").string();
    std::filesystem::path out(output);
    std::error_code ec;
    // equivalent catches the same file under another spelling or through a link, as when "car.tvf"
    // itself is given as input without -o. If OUT does not exist yet, ec is set and the result is
    // false, so the import goes on.
    if (std::filesystem::equivalent(in, out, ec)) {
        std::fprintf(stderr, "tvf-import: %s: the output would overwrite the input\n", output.c_str());
        return 1;
    }
    // Textures go beside OUT and take its stem: for "out/car.tvf" the folder is "out" and the stem
    // "car"; a bare file name uses the current folder.
    options.textureFolder = out.has_parent_path() ? out.parent_path().string() : std::string(".");
    options.textureStem = out.stem().string();

    SandboxOutcome report;
    // The conversion runs in a child of this same program, which main hands to runImportChild;
    // warnings, the error text, the summary and the TVF bytes come back in report, and OUT is
    // written below only after rc is 0.
    const int rc = importInSandbox(selfProgram(), input, options, limits, &report);
    // Warnings are shown even when the import then failed.
    for (const std::string& w : report.warnings)
        std::fprintf(stderr, "tvf-import: warning: %s\n", w.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "tvf-import: could not import %s: %s\n", input, report.error.c_str());
        return 1;
    }
    if (writeFile(output, report.tvf) != 0) {
        std::fprintf(stderr, "tvf-import: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("wrote %s\n", output.c_str());
    for (const std::string& s : report.summary)
        std::printf("  %s\n", s.c_str());
    // The warnings were already printed to stderr; this repeats only their count after the
    // summary.
    if (!report.warnings.empty()) std::printf("  %zu warnings\n", report.warnings.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The same executable is also the sandbox child; that case is recognised first so the child's
    // own arguments never reach run's option parser.
    if (isImportChild(argc, argv)) return runImportChild(argc, argv);
    return run(argc, argv);
}
