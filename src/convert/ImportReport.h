#pragma once
// What a conversion did: lines that sum up what was written, a warning for
// everything that could not be carried over, and the reason when it failed.
#include <string>
#include <vector>

struct ImportReport {
    std::vector<std::string> summary;
    std::vector<std::string> warnings;
    std::string error;

    void warn(const std::string& text) { warnings.push_back(text); }
    void note(const std::string& text) { summary.push_back(text); }
};
