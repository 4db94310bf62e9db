// The same command-line manners in the program and every tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
// Builds the path of a built program from the build-time TOVREL_BIN_DIR; bin("tvf-info") gives
// that folder, a slash and "tvf-info".
std::string bin(const std::string& name) {
    return std::string(TOVREL_BIN_DIR) + "/" + name;
}

// No display: whatever is asked must be answered before any window is needed.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};

// The programs the first test loops over; a name added here has to meet the same --help, --version
// and unknown-option checks.
const char* const kPrograms[] = {"tovrel",    "tovrel-check", "tvf-info",  "tvf-samples",
                                 "make-demo", "image_seeds",  "make-fonts"};
} // namespace

// Each program must print its usage to standard output and exit 0 on --help, print exactly its
// name and " 0.1" on --version, and on an unknown option exit 64 with the complaint and its usage
// on standard error and nothing on standard output.
TEST(CommandLine, HelpVersionAndUsageErrorsInEveryProgram) {
    for (const char* name : kPrograms) {
        SCOPED_TRACE(name);
        ProcessResult help = runProcess({bin(name), "--help"}, 20000, kNoDisplay);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        // rfind with position 0 can only match at the very start, so this checks that the output
        // begins with "usage: " and the program's name rather than merely containing it.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + name, 0), 0u) << help.out;

        ProcessResult version = runProcess({bin(name), "--version"}, 20000, kNoDisplay);
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, std::string(name) + " 0.1\n");

        ProcessResult bogus = runProcess({bin(name), "--bogus"}, 20000, kNoDisplay);
        EXPECT_EQ(bogus.exitCode, 64);
        EXPECT_NE(bogus.err.find("unknown option --bogus"), std::string::npos) << bogus.err;
        EXPECT_NE(bogus.err.find(std::string("usage: ") + name), std::string::npos) << bogus.err;
        EXPECT_TRUE(bogus.out.empty()) << bogus.out;
    }
}

// Each case pairs an argument list with the exit status and a phrase the error output must hold:
// tovrel-check reports unreadable input with status 2 where the other programs use 1, and a folder
// given to tovrel is a usage error, 64, because it has no known extension.
TEST(CommandLine, MissingInputIsNamedInPlainWords) {
    TempDir dir;
    const std::string missing = dir.file("nosuch");
    const struct {
        std::vector<std::string> argv;
        int status;
        std::string says;
    } cases[] = {
        {{bin("tovrel"), missing + ".pde"}, 1, "cannot read " + missing + ".pde: no such file"},
        {{bin("tovrel"), missing + ".TVF"}, 1, "cannot read " + missing + ".TVF: no such file"},
        {{bin("tovrel"), dir.path}, 64, "unknown kind of file"},
        {{bin("tovrel-check"), missing + ".pde"}, 2, "cannot read " + missing + ".pde: no such file"},
        {{bin("tovrel-check"), dir.path + "/"}, 2, "it is a folder"},
        {{bin("tvf-info"), missing + ".tvf"}, 1, "cannot read " + missing + ".tvf: no such file"},
        {{bin("tvf-samples"), missing}, 1, "cannot use " + missing + ": no such folder"},
        {{bin("make-fonts"), "bitmap", missing + ".ttf", "12"}, 1, "cannot read " + missing + ".ttf"},
        {{bin("image_seeds"), missing, missing}, 1, "no such folder"},
    };
    for (const auto& c : cases) {
        // The trace names the program and its first argument, so a failure shows which case it
        // was.
        SCOPED_TRACE(c.argv[0] + " " + c.argv[1]);
        ProcessResult r = runProcess(c.argv, 20000, kNoDisplay);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One plain line, not one per file.
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

// The .txt file holds script text yet is refused with status 64, so tovrel picks the kind by the
// name's extension and not by the content; the refusal names the file.
TEST(CommandLine, TovrelDecidesByTheExtensionAndNamesAnUnknownKind) {
    TempDir dir;
    writeText(dir.file("notes.txt"), "sub OnLoad\nendsub\n");
    ProcessResult r = runProcess({bin("tovrel"), dir.file("notes.txt")}, 20000, kNoDisplay);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find(dir.file("notes.txt") + ": unknown kind of file"), std::string::npos) << r.err;
    // Known kinds in any case go on to open the window (and here find no display).
    for (const char* name : {"show.PDE", "scene.Tvf", "take.pde.txt"}) {
        SCOPED_TRACE(name);
        // The one-byte content does not matter here: the expected failure is the missing display,
        // which shows the name passed the kind check whatever the extension's case, and that a
        // name ending in .pde.txt counts as known.
        writeText(dir.file(name), "x");
        ProcessResult known = runProcess({bin("tovrel"), dir.file(name)}, 20000, kNoDisplay);
        EXPECT_EQ(known.exitCode, 1);
        EXPECT_NE(known.err.find("no display"), std::string::npos) << known.err;
    }
    // Two input files, even of known kinds, are a usage error: status 64 and the usage line on
    // standard error.
    ProcessResult two =
        runProcess({bin("tovrel"), dir.file("show.PDE"), dir.file("scene.Tvf")}, 20000, kNoDisplay);
    EXPECT_EQ(two.exitCode, 64);
    EXPECT_NE(two.err.find("usage: tovrel"), std::string::npos) << two.err;
}
