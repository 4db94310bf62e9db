#include "support/MediaReport.h"

#include <regex>

#include "support/Process.h"

std::string MediaReport::field(const std::string& name) const {
    std::smatch m;
    std::regex re(name + ": ([^\\n]*)");
    return std::regex_search(text, m, re) ? m[1].str() : std::string();
}

MediaReport discoverMedia(const std::string& path) {
    MediaReport report;
    if (!haveProgram("gst-discoverer-1.0")) {
        report.text = "gst-discoverer-1.0 is not installed (scripts/install-deps.sh installs it)";
        return report;
    }
    ProcessResult r = runProcess({"gst-discoverer-1.0", "-v", path}, 60000);
    report.ran = r.exitCode == 0;
    report.text = r.out + r.err;
    return report;
}
