/*
 * Runs gst-discoverer-1.0 verbosely on a media file and keeps stdout and stderr together as text,
 * which field() searches for indented "Name: value" lines.
 */
#include "support/MediaReport.h"

#include "support/Process.h"

std::string MediaReport::field(const std::string& name) const {
    // The first line whose text, after its indentation, starts "name: ".
    const std::string key = name + ": ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t start = at;
        while (start > 0 && text[start - 1] == ' ')
            --start;
        // A match with anything but spaces between it and the line start sits inside other text,
        // as in "Sub Name: ", and is skipped.
        if (start != 0 && text[start - 1] != '\n') continue;
        const size_t value = at + key.size();
        const size_t end = text.find('\n', value);
        // A value on a last line without a newline runs to the end of the text.
        return text.substr(value, end == std::string::npos ? std::string::npos : end - value);
    }
    return std::string();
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
