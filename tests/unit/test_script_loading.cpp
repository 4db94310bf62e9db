/*
 * Exercises ScriptManager::loadScript against real files in a temporary directory per test, which
 * the fixture creates in SetUp, fills through write and removes in TearDown. The tests check the
 * conditions under which a load returns null. They check that a new load clears the error log and
 * the variable table. They also check that CR LF and LF sources compile to the same instruction
 * texts and line numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"

namespace fs = std::filesystem;

namespace {

class ScriptLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name joins the run's random seed with the test name, so tests in one run,
        // and runs with different seeds, do not share files.
        dir = fs::temp_directory_path() /
              ("tovrel-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal in ec instead of throwing out of
        // TearDown.
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // Binary mode writes the text byte for byte, so the CR LF source really holds carriage
        // returns on every platform.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path dir;
};

TEST_F(ScriptLoading, NeedsAnAttachedEngineAPathAndAReadableFile) {
    std::string path = write("ok.pde", "sub OnLoad\nendsub\n");
    ScriptManager manager;
    // Before init the manager has no engine, so even a readable file is refused.
    EXPECT_EQ(manager.loadScript("mainScript", path.c_str()), nullptr);
    Engine engine;
    manager.init(&engine);
    EXPECT_EQ(manager.loadScript("mainScript", ""), nullptr);
    EXPECT_EQ(manager.loadScript("mainScript", nullptr), nullptr);
    EXPECT_EQ(manager.loadScript("mainScript", (dir / "missing.pde").string().c_str()), nullptr);
    // None of the refused loads took a slot in the script table.
    EXPECT_EQ(manager.scriptCount(), 0);
    Script* s = manager.loadScript("mainScript", path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name(), "mainScript");
    // The sub that opens the file is found at 1.
    EXPECT_EQ(s->findSub("OnLoad"), 1);
    EXPECT_EQ(manager.scriptAt(0), s);
}

TEST_F(ScriptLoading, LoadingClearsTheLogAndResetsVariables) {
    Engine engine;
    ScriptManager& manager = engine.scriptManager;
    manager.init(&engine);
    Script* bad = manager.loadScript("mainScript", write("bad.pde", "3;\n").c_str());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(manager.errorCount(), 1);
    // The single bad statement leaves one error among three log entries; the next load must bring
    // both counts back to zero.
    EXPECT_EQ(manager.logCount(), 3);
    // Created after the bad load, this variable must not survive the next load.
    manager.createVariable("leftover", 0, 0);
    manager.unloadScript(bad);
    Script* good = manager.loadScript("mainScript", write("good.pde", "sub A\nendsub\n").c_str());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(manager.errorCount(), 0);
    EXPECT_EQ(manager.logCount(), 0);
    EXPECT_EQ(manager.findVariable("leftover"), nullptr);
    EXPECT_EQ(manager.variableCount(), 2); // NODE and BRANCH
}

TEST_F(ScriptLoading, CrLfAndLfFilesCompileAlike) {
    Engine engine;
    ScriptManager& manager = engine.scriptManager;
    manager.init(&engine);
    Script* lf = manager.loadScript("a", write("lf.pde", "sub A\nx = 'q';\nendsub\n").c_str());
    Script* crlf = manager.loadScript("b", write("crlf.pde", "sub A\r\nx = 'q';\r\nendsub\r\n").c_str());
    ASSERT_NE(lf, nullptr);
    ASSERT_NE(crlf, nullptr);
    // Same instruction count is required first, so the loop below can compare index by index.
    ASSERT_EQ(lf->codeSize(), crlf->codeSize());
    for (int i = 0; i < lf->codeSize(); ++i) {
        EXPECT_STREQ(lf->text(i), crlf->text(i));
        EXPECT_EQ(lf->lineOf(i), crlf->lineOf(i));
    }
}

} // namespace
