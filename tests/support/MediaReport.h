#pragma once
// What gst-discoverer-1.0 says of a media file: its streams' sizes, rates and
// the duration, as a user checking a rendered video would see them.
#include <string>

struct MediaReport {
    // The tool was there and read the file; else text says why not.
    bool ran = false;
    std::string text;
    // One "Name: value" of the report; empty when it has none.
    std::string field(const std::string& name) const;
};

MediaReport discoverMedia(const std::string& path);
