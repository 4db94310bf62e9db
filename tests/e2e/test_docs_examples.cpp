// Every performance-language example in the documentation compiles without a
// message, so the guides cannot drift from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ImageFixtures.h"
#include "support/Process.h"
#include "support/TgaFixture.h"

namespace {
struct Example {
    std::string file;
    int line = 0; // where the block starts in the file
    std::string text;
};

// The fenced blocks marked "pde" in a Markdown file.
std::vector<Example> examplesIn(const std::string& path) {
    std::vector<Example> out;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    Example* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (!open && line == "```pde") {
            out.push_back({path, number, ""});
            open = &out.back();
        } else if (open && line == "```") {
            open = nullptr;
        } else if (open) {
            open->text += line + "\n";
        }
    }
    EXPECT_EQ(open, nullptr) << path << ": a pde block is not closed";
    return out;
}
} // namespace

TEST(DocsExamples, EveryPdeBlockCompilesCleanly) {
    const std::string docs = std::string(TOVREL_SOURCE_DIR) + "/docs";
    std::vector<Example> examples;
    for (const char* name : {"first-performance.md", "performance-language.md"}) {
        std::vector<Example> found = examplesIn(docs + "/" + name);
        EXPECT_FALSE(found.empty()) << name << " has no pde examples";
        examples.insert(examples.end(), found.begin(), found.end());
    }
    TempDir dir;
    for (const Example& e : examples) {
        SCOPED_TRACE(e.file + ":" + std::to_string(e.line));
        const std::string path = dir.file("example.pde");
        ASSERT_TRUE(writeText(path, e.text));
        ProcessResult r =
            runProcess({std::string(TOVREL_BIN_DIR) + "/tovrel-check", path}, 20000, {"DISPLAY="});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The log section is empty: no message at all, not even one that lets the compile go on.
        const size_t log = r.out.find("# log\n");
        ASSERT_NE(log, std::string::npos) << r.out;
        std::string rest = r.out.substr(log + 6);
        EXPECT_EQ(rest.find('['), std::string::npos) << rest;
    }
}

TEST(DocsExamples, DemoPerformanceCompilesCleanly) {
    const std::string demo = std::string(TOVREL_SOURCE_DIR) + "/demo/show.pde";
    ProcessResult r = runProcess({std::string(TOVREL_BIN_DIR) + "/tovrel-check", demo}, 20000, {"DISPLAY="});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const size_t log = r.out.find("# log\n");
    ASSERT_NE(log, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(log + 6), "") << r.out.substr(log);
}
