// The parent's side of imports in a sandbox, against stand-in children: small
// shell scripts started in the converter's place that crash, hang, eat memory,
// answer garbage or answer properly. The real child (the program's import
// mode) is exercised end to end by tvf-import and File > Import.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/ImportSandbox.h"
#include "support/TvfTestSupport.h"

namespace {

class ImportSandbox : public ::testing::Test {
  protected:
    void SetUp() override { dir = makeTempDir("sandbox"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A stand-in child: a shell script with the given body.
    std::string child(const std::string& body) {
        const std::string path = dir + "/child.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    int run(const std::string& program, SandboxLimits limits = SandboxLimits(),
            const SandboxProgress& progress = {}) {
        ImportOptions options;
        options.textureFolder = dir;
        return importInSandbox(program, dir + "/scene.glb", options, limits, &outcome, progress);
    }

    std::string dir;
    SandboxOutcome outcome;
};

// Records as the child writes them: kind, 4-byte little-endian length, bytes.
const char* kAnswer = "printf 'W\\005\\000\\000\\000hello' >&3; printf 'T\\003\\000\\000\\000TVF' >&3; "
                      "printf 'D\\000\\000\\000\\000' >&3; exit 0";

TEST_F(ImportSandbox, AProperAnswerGivesTheSceneAndItsWarnings) {
    ASSERT_EQ(run(child(kAnswer)), 0) << outcome.error;
    EXPECT_EQ(std::string(outcome.tvf.begin(), outcome.tvf.end()), "TVF");
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0], "hello");
    EXPECT_FALSE(outcome.cancelled);
}

TEST_F(ImportSandbox, ChildrenThatFailAreReportedAndGiveNoScene) {
    struct Case {
        const char* name;
        std::string body;
        const char* error; // a part of the message
    };
    const Case cases[] = {
        {"crash", "kill -SEGV $$", "crashed"},
        {"abort", "kill -ABRT $$", "crashed"},
        {"refusal", "printf 'E\\004\\000\\000\\000nope' >&3; printf 'D\\000\\000\\000\\000' >&3; exit 1",
         "nope"},
        // A scene followed by a crash is no scene.
        {"scene then crash", "printf 'T\\003\\000\\000\\000TVF' >&3; kill -SEGV $$", "crashed"},
        // The end mark is missing: the answer is unfinished.
        {"unfinished", "printf 'T\\003\\000\\000\\000TVF' >&3; exit 0", "without an answer"},
        // A length that runs past the end of what was written.
        {"bad length", "printf 'T\\377\\377\\000\\000TVF' >&3; printf 'D\\000\\000\\000\\000' >&3; exit 0",
         "without an answer"},
        {"unknown record", "printf 'Q\\000\\000\\000\\000' >&3; printf 'D\\000\\000\\000\\000' >&3; exit 0",
         "without an answer"},
        {"silent exit", "exit 3", "exit status 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(child(c.body)), -1);
        EXPECT_TRUE(outcome.tvf.empty());
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    }
}

TEST_F(ImportSandbox, AChildThatNeverEndsIsStoppedAtTheTimeLimit) {
    SandboxLimits limits;
    limits.seconds = 0.5;
    EXPECT_EQ(run(child("exec sleep 60"), limits), -1);
    EXPECT_NE(outcome.error.find("takes longer than 0.5 s"), std::string::npos) << outcome.error;
}

TEST_F(ImportSandbox, AChildThatClosesItsAnswerButHangsIsStoppedToo) {
    SandboxLimits limits;
    limits.seconds = 0.5;
    EXPECT_EQ(run(child("exec 3>&-; exec sleep 60"), limits), -1);
    EXPECT_NE(outcome.error.find("takes longer"), std::string::npos) << outcome.error;
}

TEST_F(ImportSandbox, AChildOverTheMemoryLimitIsStopped) {
    // A stand-in holds 300 MB it wrote to: over a limit of 64 MB, and
    // the parent's watch of the resident size sees it whatever the child does
    // with its own limits.
    SandboxLimits limits;
    limits.memoryBytes = 64ull << 20;
    limits.seconds = 60;
    const std::string body =
        "cd / && exec /usr/bin/python3 -c 'import time; b = bytes([7]) * (300 << 20); time.sleep(60)'";
    EXPECT_EQ(run(child(body), limits), -1);
    EXPECT_NE(outcome.error.find("more than 64 MB of memory"), std::string::npos) << outcome.error;
}

TEST_F(ImportSandbox, ProgressIsAskedAndCancelStopsTheChild) {
    int asked = 0;
    EXPECT_EQ(run(child("exec sleep 60"), SandboxLimits(),
                  [&](double seconds) {
                      EXPECT_GE(seconds, 0.0);
                      return ++asked < 3;
                  }),
              -1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(outcome.tvf.empty());
}

TEST_F(ImportSandbox, AProgramThatCannotStartIsReported) {
    EXPECT_EQ(run(dir + "/no-such-program"), -1);
    EXPECT_NE(outcome.error.find("could not be started"), std::string::npos) << outcome.error;
}

TEST_F(ImportSandbox, TheChildIsToldWhatToConvertAndItsLimits) {
    // The child's command line, echoed back as a warning.
    SandboxLimits limits;
    limits.memoryBytes = 512ull << 20;
    limits.seconds = 30;
    const std::string body =
        "args=\"$*\"; n=$(printf %s \"$args\" | wc -c); "
        "printf 'W' >&3; printf \"\\\\$(printf %03o $((n & 255)))\" >&3; "
        "printf \"\\\\$(printf %03o $((n >> 8)))\\\\000\\\\000\" >&3; printf %s \"$args\" >&3; "
        "printf 'D\\000\\000\\000\\000' >&3; exit 1";
    EXPECT_EQ(run(child(body), limits), -1);
    ASSERT_EQ(outcome.warnings.size(), 1u) << outcome.error;
    EXPECT_EQ(outcome.warnings[0], "--import-child " + dir + "/scene.glb " + dir + "  30 1 - 512 30");
}

} // namespace
