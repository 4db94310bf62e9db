#pragma once
// A file of one JSON object per line, as `tovrel --batch --dump` writes it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline std::vector<nlohmann::json> readJsonLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// A script variable of a dump's frame, 0 when the frame has none.
inline double dumpVar(const nlohmann::json& frame, const char* name) {
    const nlohmann::json& vars = frame["vars"];
    return vars.contains(name) ? vars[name].get<double>() : 0.0;
}

// The weight of a morph channel in a dump's frame; a failure (and -1) when
// the frame has no such channel.
inline double morphWeight(const nlohmann::json& frame, const char* object, const char* channel) {
    for (const nlohmann::json& m : frame["morphs"])
        if (m["object"] == object && m["channel"] == channel) return m["weight"].get<double>();
    ADD_FAILURE() << "no morph " << object << "/" << channel;
    return -1.0;
}
