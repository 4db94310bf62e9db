/*
 * Fills a fresh temporary folder with the demo puppet, a performance script and an optional take,
 * and holds two script snippets that tests combine into performances.
 */
#include "support/PuppetShow.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tvf/DemoScene.h"

const char* const kLoadPuppet = "sub OnLoad\n  loadtvf('puppet.tvf');\nendsub\n";
const char* const kSpaceBarPose = "onevent KBD 0 press KEY_SPACE\n"
                                  "  poseToFrame('puppet', 0, 110, '', 0);\n"
                                  "  showobject('floor', 0, 0);\nendonevent\n";

PuppetShow::PuppetShow(const std::string& pdeName, const std::string& script, const std::string& take) {
    EXPECT_EQ(writeDemoScene(dir.path), 0);
    std::ofstream(dir.file(pdeName)) << script;
    // An empty take writes no take.txt at all rather than an empty file.
    if (!take.empty()) std::ofstream(dir.file("take.txt")) << take;
}
