/*
 * Writes small scripts into a temporary folder per test, runs the tovrel-check program on them
 * through the shell and compares its standard output exactly with the expected text. That text has
 * a "# code" section of numbered instructions, a "# subs" table and a "# log" of compiler
 * messages, then the compiler trace with --listing and a "# warnings" section with --warnings. The
 * exit status tells the case: 0 compiled, 1 compile errors, 2 an unreadable script or scene, 64 a
 * usage error. SetUp makes the folder and TearDown removes it, so files written by one test never
 * reach another.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tvf/DemoScene.h"

namespace fs = std::filesystem;

namespace {

// status stays -1 when popen fails or the program does not exit normally.
struct RunResult {
    int status;
    std::string out;
};

class TovrelCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and test name keep concurrent runs and separate tests out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("tovrel-check-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error_code form keeps a failed removal from throwing in TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // Binary mode writes \r\n as given, which the CRLF test relies on.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    RunResult run(const std::string& args) {
        // args are spliced into the shell command as they stand, and stderr goes to /dev/null, so
        // only stdout is compared.
        std::string cmd = std::string(TOVREL_BIN_DIR) + "/tovrel-check " + args + " 2>/dev/null";
        RunResult r{-1, ""};
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int status = ::pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    fs::path dir;
};

const char* kWorkedExample = "sub OnLoad\nx = 1;\nendsub\nonevent KBD 0 press KEY_SPACE\nif (x == 1)\n"
                             "x = x + 1;\nendif\nendonevent\n";

// Worked trace: x == 1 pushes x and 1, applies '==', pops into the accumulator, and IF 17 jumps to
// ENDIF at 17 when false; the onevent block has no entry under "# subs".
const char* kWorkedListing =
    "# code\n"
    "0\tSUB OnLoad\n1\tPUSHVAL INT 1\n2\tPOPACC\n3\tACCTO x\n4\tRETURN\n5\tENDSUB\n"
    "6\tONEVENT\n7\tPUSHVAL IDENT x\n8\tPUSHVAL INT 1\n9\tSTACKOP2 '=='\n10\tPOPACC\n"
    "11\tIF 17\n12\tPUSHVAL IDENT x\n13\tPUSHVAL INT 1\n14\tSTACKOP2 +\n15\tPOPACC\n"
    "16\tACCTO x\n17\tENDIF\n18\tRETURN\n19\tENDONEVENT\n"
    "# subs\nOnLoad\t1\n# log\n";

TEST_F(TovrelCheck, PrintsCodeSubsAndEmptyLogForACleanScript) {
    RunResult r = run(write("clean.pde", kWorkedExample));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kWorkedListing);
}

TEST_F(TovrelCheck, CrLfLinesCompileAsLf) {
    std::string text = kWorkedExample;
    std::string crlf;
    // Every \n becomes \r\n, and the output must equal the LF listing byte for byte.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    RunResult r = run(write("crlf.pde", crlf));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kWorkedListing);
}

TEST_F(TovrelCheck, CompileErrorsExitWithOneAndPrintMessagesAsLogged) {
    // An unknown function still compiles to a CALLFUNC; the error appears in the log and sets the
    // exit status to 1.
    RunResult r = run(write("bad.pde", "sub Go\nloadtvf(\"x.tvf\");\nnope(1);\nendsub\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "# code\n0\tSUB Go\n1\tPUSHVAL STRING \"x.tvf\"\n2\tCALLFUNC loadtvf\n3\tPOP 1\n"
                     "4\tPUSHVAL INT 1\n5\tCALLFUNC nope\n6\tPOP 1\n7\tRETURN\n8\tENDSUB\n"
                     "# subs\nGo\t1\n# log\n"
                     "[20.1] nope not a function in line 3:nope(1);\n\n"
                     "NumCompileErrors= 1\nTopStack = -1\n");
}

TEST_F(TovrelCheck, ListingOnlyWithTheSwitch) {
    std::string path = write("l.pde", "sub A\nendsub\n");
    RunResult plain = run(path);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "# code\n0\tSUB A\n1\tRETURN\n2\tENDSUB\n# subs\nA\t1\n# log\n");
    // --listing appends the compiler's trace after the log: a COMP line per instruction and the
    // source line each came from.
    RunResult listed = run("--listing " + path);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "# code\n0\tSUB A\n1\tRETURN\n2\tENDSUB\n# subs\nA\t1\n# log\n"
              "COMP    0:SUB A\nLine 1 (sub A\n)\nCOMP    1:RETURN\nCOMP    2:ENDSUB\nLine 2 (endsub\n)\n");
}

TEST_F(TovrelCheck, AbortedCompileKeepsItsCodeAndOpenConstruct) {
    // The script stops mid-expression inside an unclosed if: the code so far is printed, IF keeps
    // target 0 since no endif came, and TopStack is 0 rather than the -1 of a finished compile.
    RunResult r = run(write("abort.pde", "sub A\nif (1)\nx = * 2;\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("3\tIF 0\n4\tPUSHVAL INT 2\n# subs\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[10.2]Expression Error in '*', line 3 col 9 (x = * 2;\n)\nNumCompileErrors= 1\n"
                         "TopStack = 0\n"),
              std::string::npos)
        << r.out;
}

TEST_F(TovrelCheck, UnreadableFileExitsWithTwo) {
    EXPECT_EQ(run((dir / "missing.pde").string()).status, 2);
    // run("") gives no script argument at all.
    EXPECT_EQ(run("").status, 64);          // no file at all is a usage error
    EXPECT_EQ(run(dir.string()).status, 2); // a folder is not a script
}

TEST_F(TovrelCheck, EmptyFileCompilesToNothing) {
    RunResult r = run(write("empty.pde", ""));
    EXPECT_EQ(r.status, 0);
    // An empty script prints just the three section headings.
    EXPECT_EQ(r.out, "# code\n# subs\n# log\n");
}

} // namespace

namespace {
const char* kSlips = "sub OnLoad\n"
                     "x = 1\n"
                     "setCamera(\"camSide\");\n"
                     "endsub\n"
                     "onevent KBD 0 press KEY_SPCE\n"
                     "setCamera('camTop');\n"
                     "MorphToShape('head', 'Frown', 100, '', 0);\n"
                     "showobject('nohat', 0, 0);\n"
                     "poseToFrame('puppet', 0, 5, '', 0);\n"
                     "y = 2 +\n"
                     "3;\n"
                     "endonevent\n"
                     "onevent KBD 0 press KEY_SPACE\n"
                     "MorphToShape('HEAD', 'mouthopen', 100, '', 0);\n"
                     "endonevent\n";
} // namespace

TEST_F(TovrelCheck, WarningsNameSlipsThatCompile) {
    ASSERT_EQ(writeDemoScene(dir.string()), 0);
    const std::string pde = write("slips.pde", kSlips);
    // Without the switch the output is as it always was.
    RunResult plain = run(pde);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.find("# warnings"), std::string::npos) << plain.out;

    RunResult r = run("--warnings " + pde);
    EXPECT_EQ(r.status, 0);
    const size_t at = r.out.find("# warnings\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The warnings section is only appended: everything before it equals the plain output.
    EXPECT_EQ(r.out.substr(0, at), plain.out);
    EXPECT_EQ(r.out.substr(at),
              "# warnings\n"
              "line 2: the expression has no \";\" and runs on into line 3\n"
              "line 5: KEY_SPCE is not a key name; the binding takes its first character K\n");

    // --scene adds checks against the named scene file after the script-only warnings, in line
    // order.
    RunResult scene = run("--warnings --scene " + (dir / "puppet.tvf").string() + " " + pde);
    EXPECT_EQ(scene.status, 0);
    const size_t sceneAt = scene.out.find("# warnings\n");
    ASSERT_NE(sceneAt, std::string::npos) << scene.out;
    EXPECT_EQ(scene.out.substr(sceneAt), "# warnings\n"
                                         "line 2: the expression has no \";\" and runs on into line 3\n"
                                         "line 5: KEY_SPCE is not a key name; the binding takes its first "
                                         "character K\n"
                                         "line 6: puppet.tvf has no camera \"camTop\"\n"
                                         "line 7: puppet.tvf has no morph shape \"Frown\"\n"
                                         "line 8: puppet.tvf has no object \"nohat\"\n");
}

TEST_F(TovrelCheck, SceneNeedsWarningsAndAReadableScene) {
    const std::string pde = write("ok.pde", kWorkedExample);
    // --scene without --warnings is a usage error even for a scene file that exists, while an
    // unreadable scene gives 2 and a --scene with no value gives 64.
    EXPECT_EQ(run("--scene " + write("x.tvf", "") + " " + pde).status, 64);
    EXPECT_EQ(run("--warnings --scene " + write("bad.tvf", "not a scene") + " " + pde).status, 2);
    EXPECT_EQ(run("--warnings --scene").status, 64);
}
