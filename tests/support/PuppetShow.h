#pragma once
// The demo puppet and a performance of it in a folder of their own, as a
// batch run reads them: puppet.tvf, the performance definition and, when
// given, a take.
#include <string>

#include "support/TgaFixture.h"

// The performance's "OnLoad": the puppet from the performance's own folder.
extern const char* const kLoadPuppet;
// A handler that raises the puppet's arm and hides the floor on the space bar.
extern const char* const kSpaceBarPose;

struct PuppetShow {
    TempDir dir;
    // Writes the puppet, script as the file pdeName and, unless it is empty,
    // take as take.txt.
    PuppetShow(const std::string& pdeName, const std::string& script, const std::string& take = "");
    std::string file(const std::string& name) const { return dir.file(name); }
};
