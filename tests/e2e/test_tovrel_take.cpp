// The take tool on real files: what it writes and how it ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/Process.h"
#include "support/TgaFixture.h"

namespace {
const std::string kTake = std::string(TOVREL_BIN_DIR) + "/tovrel-take";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TakeFiles {
    TempDir dir;
    TakeFiles() {
        // A take written by hand, with a comment, CR LF line ends and a line
        // of another kind; and a second take to merge.
        writeFile(dir.file("one.txt"), "# the first pass\r\n"
                                       "0 0.5 KBD 0 1 32 0\r\n"
                                       "1 2.0 KBD 0 2 32 -1073741823\r\n"
                                       "2 1.0 JOY 1 2 3\r\n");
        writeFile(dir.file("two.txt"), "    0    0.25  MOUSE  0 1   0.500   0.250 76\n"
                                       "    1    2.00  KBD  0 1 65 0\n");
    }
    std::string file(const char* name) const { return dir.file(name); }
};
} // namespace

TEST(TakeTool, WritesTheTakeAsTheRecorderSavesIt) {
    TakeFiles f;
    ProcessResult r = runProcess({kTake, f.file("one.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "    0    0.50  KBD  0 1 32 0\n"
                     "    1    2.00  KBD  0 2 32 -1073741823\n");
}

TEST(TakeTool, MergesInterleaveByTimeInTheOrderGiven) {
    TakeFiles f;
    ProcessResult r = runProcess({kTake, f.file("one.txt"), "--merge", f.file("two.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // At equal times the events already in the take come first.
    EXPECT_EQ(r.out, "    0    0.25  MOUSE  0 1   0.500   0.250 76\n"
                     "    1    0.50  KBD  0 1 32 0\n"
                     "    2    2.00  KBD  0 2 32 -1073741823\n"
                     "    3    2.00  KBD  0 1 65 0\n");
    // Merging the same take twice doubles every event.
    r = runProcess({kTake, f.file("two.txt"), "--merge", f.file("two.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "    0    0.25  MOUSE  0 1   0.500   0.250 76\n"
                     "    1    0.25  MOUSE  0 1   0.500   0.250 76\n"
                     "    2    2.00  KBD  0 1 65 0\n"
                     "    3    2.00  KBD  0 1 65 0\n");
}

TEST(TakeTool, WritesToAFileWithOAndTheFileMatchesStandardOutput) {
    TakeFiles f;
    ProcessResult shown = runProcess({kTake, f.file("one.txt"), "--merge", f.file("two.txt")});
    ASSERT_EQ(shown.exitCode, 0);
    writeFile(f.file("out.txt"), "an older take, longer than the new one, that must go entirely\n");
    ProcessResult r =
        runProcess({kTake, f.file("one.txt"), "--merge", f.file("two.txt"), "-o", f.file("out.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(f.file("out.txt")), shown.out);
}

TEST(TakeTool, TheFirstTakesVoiceGoesWithTheResult) {
    TakeFiles f;
    // A voice beside the first take: a second of a tone, made with sox.
    ProcessResult made = runHelper({"sox", "-D", "-n", "-r", "11025", "-c", "1", "-b", "16",
                                    f.file("one.wav"), "synth", "1", "sine", "440"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // An old voice of the second take, and one at the output's name.
    writeFile(f.file("two.wav"), readFile(f.file("one.wav")));
    writeFile(f.file("out.wav"), "stale");
    ProcessResult r =
        runProcess({kTake, f.file("one.txt"), "--merge", f.file("two.txt"), "-o", f.file("out.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string voice = readFile(f.file("out.wav"));
    EXPECT_EQ(voice.size(), 44u + 2 * 11025) << "the first take's second of voice";
    EXPECT_EQ(voice.substr(44), readFile(f.file("one.wav")).substr(44));
    // A take without a voice, written over the output, takes the old voice away.
    writeFile(f.file("three.txt"), readFile(f.file("two.txt")));
    r = runProcess({kTake, f.file("three.txt"), "-o", f.file("out.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(std::ifstream(f.file("out.wav")).good()) << "the earlier voice stayed beside the new take";
    // On standard output there is no room for the voice: said, not dropped silently.
    r = runProcess({kTake, f.file("one.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("give -o"), std::string::npos) << r.err;
}

TEST(TakeTool, FailuresEndAsDocumented) {
    TakeFiles f;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;         // exact standard output
        std::string errContains; // part of standard error
    };
    const std::string one = f.file("one.txt"), missing = f.file("missing.txt");
    // A performance definition given as a take, and an empty file.
    writeFile(f.file("show.pde"), "sub OnLoad\n  loadtvf('puppet.tvf');\nendsub\n");
    writeFile(f.file("empty.txt"), "");
    const Case cases[] = {
        {"a script given as the take", {f.file("show.pde")}, 1, "", "show.pde has no take lines"},
        {"an empty take", {f.file("empty.txt")}, 1, "", "has no take lines"},
        {"a merge file without take lines",
         {one, "--merge", f.file("show.pde")},
         0,
         "    0    0.50  KBD  0 1 32 0\n    1    2.00  KBD  0 2 32 -1073741823\n",
         "show.pde has no take lines"},
        {"the take cannot be read", {missing}, 1, "", "cannot read"},
        {"the take is a folder", {f.dir.path}, 1, "", "folder"},
        {"a merge file cannot be read",
         {one, "--merge", missing},
         0,
         "    0    0.50  KBD  0 1 32 0\n    1    2.00  KBD  0 2 32 -1073741823\n",
         "not merged"},
        {"the output cannot be written", {one, "-o", f.file("no/such/out.txt")}, 1, "", "cannot write"},
        {"no take", {}, 64, "", "usage"},
        {"an unknown option", {one, "--fast"}, 64, "", "unknown option"},
        {"--merge without a file", {one, "--merge"}, 64, "", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {kTake};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = runProcess(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
}
