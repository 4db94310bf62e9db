/*
 * Reopens a glTF or GLB file, parses its JSON, grafts on cameras, point lights and morph data, and
 * writes the file back in the same form. Each extra is attached to a node found by name and is
 * skipped silently when no node matches. Morph keyframes go through addAccessor into one byte
 * vector, which becomes a single new buffer appended last as a Base64 data URI. Its index is
 * therefore the buffer count taken before any accessor is made. An existing GLB binary chunk is
 * carried over unchanged, apart from padding.
 */
#include "convert/GltfExtras.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Standard Base64 with "=" padding: each 3 bytes give 4 characters, so 4 bytes give 8 characters
// ending in "==".
std::string base64(const std::vector<unsigned char>& data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t b = static_cast<uint32_t>(data[i]) << 16 |
                           (i + 1 < data.size() ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                           (i + 2 < data.size() ? static_cast<uint32_t>(data[i + 2]) : 0);
        out += digits[(b >> 18) & 63];
        out += digits[(b >> 12) & 63];
        out += i + 1 < data.size() ? digits[(b >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[b & 63] : '=';
    }
    return out;
}

// Little-endian, as GLB stores its header; the callers check the bounds.
uint32_t readU32(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void putU32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The first node with exactly that name wins; -1 when there is none or there is no nodes array.
int nodeIndex(const json& doc, const std::string& name) {
    if (!doc.contains("nodes")) return -1;
    const json& nodes = doc["nodes"];
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].value("name", std::string()) == name) return static_cast<int>(i);
    return -1;
}

// Appends floats to the extra buffer; returns the accessor's index.
int addAccessor(json& doc, std::vector<unsigned char>& data, int buffer, const std::vector<float>& values,
                bool withRange) {
    // Each view starts on a 4-byte boundary, as float accessors need. For example, with 6 bytes
    // already used, two zeros are added and the view starts at 8.
    while (data.size() % 4)
        data.push_back(0);
    const size_t offset = data.size();
    for (float f : values) {
        unsigned char b[4];
        std::memcpy(b, &f, 4);
        data.insert(data.end(), b, b + 4);
    }
    json view = {{"buffer", buffer}, {"byteOffset", offset}, {"byteLength", values.size() * 4}};
    doc["bufferViews"].push_back(view);
    json accessor = {{"bufferView", doc["bufferViews"].size() - 1},
                     {"componentType", 5126},
                     {"count", values.size()},
                     {"type", "SCALAR"}};
    // withRange is set for the sampler times, whose accessor glTF requires to carry min and max.
    if (withRange && !values.empty()) {
        accessor["min"] = {*std::min_element(values.begin(), values.end())};
        accessor["max"] = {*std::max_element(values.begin(), values.end())};
    }
    doc["accessors"].push_back(accessor);
    return static_cast<int>(doc["accessors"].size()) - 1;
}

void useExtension(json& doc, const char* name) {
    json& used = doc["extensionsUsed"];
    // A missing or non-array entry becomes an empty array, and a name already listed is not added
    // twice.
    if (!used.is_array()) used = json::array();
    for (const auto& e : used)
        if (e == name) return;
    used.push_back(name);
}

} // namespace

int addGltfExtras(const std::string& path, const GltfExtras& extras, std::string* why) {
    std::vector<unsigned char> file;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *why = "cannot read back " + path;
            return -1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // GLB is recognised by its magic in the first 4 of its 12 header bytes. Anything else,
    // including a shorter file, is parsed as JSON text.
    const bool binary = file.size() >= 12 && std::memcmp(file.data(), "glTF", 4) == 0;
    json doc;
    std::vector<unsigned char> binChunk;
    try {
        if (binary) {
            if (file.size() < 20) throw std::runtime_error("short file");
            // The JSON chunk's length sits at byte 12, right after the 12-byte header, and its
            // text starts at byte 20.
            const uint32_t jsonLength = readU32(file, 12);
            if (20 + static_cast<size_t>(jsonLength) > file.size())
                throw std::runtime_error("bad JSON chunk");
            doc = json::parse(file.begin() + 20, file.begin() + 20 + jsonLength);
            const size_t next = 20 + jsonLength;
            // A BIN chunk is read only when its 8-byte header fits. Without one, binChunk stays
            // empty and the file is written back without a BIN chunk.
            if (next + 8 <= file.size()) {
                const uint32_t binLength = readU32(file, next);
                if (next + 8 + binLength > file.size()) throw std::runtime_error("bad binary chunk");
                binChunk.assign(file.begin() + static_cast<long>(next) + 8,
                                file.begin() + static_cast<long>(next + 8 + binLength));
            }
        } else {
            doc = json::parse(file.begin(), file.end());
        }
    } catch (const std::exception& e) {
        *why = std::string("cannot parse the file Assimp wrote: ") + e.what();
        return -1;
    }

    for (const GltfCameraExtra& c : extras.cameras) {
        const int n = nodeIndex(doc, c.node);
        if (n < 0) continue;
        doc["cameras"].push_back(
            {{"type", "perspective"},
             {"name", c.node},
             {"perspective",
              {{"yfov", c.yfov}, {"aspectRatio", c.aspect}, {"znear", c.znear}, {"zfar", c.zfar}}}});
        // The node points at the camera just appended, so with two cameras already present it gets
        // index 2.
        doc["nodes"][static_cast<size_t>(n)]["camera"] = doc["cameras"].size() - 1;
    }
    for (const GltfLightExtra& l : extras.lights) {
        const int n = nodeIndex(doc, l.node);
        if (n < 0) continue;
        useExtension(doc, "KHR_lights_punctual");
        json& lights = doc["extensions"]["KHR_lights_punctual"]["lights"];
        lights.push_back({{"type", "point"},
                          {"name", l.node},
                          {"color", {l.colour[0], l.colour[1], l.colour[2]}},
                          {"intensity", 1.0}});
        doc["nodes"][static_cast<size_t>(n)]["extensions"]["KHR_lights_punctual"]["light"] =
            lights.size() - 1;
    }
    std::vector<unsigned char> data;
    // This index is valid only because the new buffer is appended after all existing ones. It is
    // appended only when some accessor was made, so an unused index does no harm.
    const int buffer = doc.contains("buffers") ? static_cast<int>(doc["buffers"].size()) : 0;
    for (const GltfMorphExtra& m : extras.morphs) {
        const int n = nodeIndex(doc, m.node);
        if (n < 0 || !doc["nodes"][static_cast<size_t>(n)].contains("mesh")) continue;
        const size_t meshIndex = doc["nodes"][static_cast<size_t>(n)]["mesh"].get<size_t>();
        if (!doc.contains("meshes") || meshIndex >= doc["meshes"].size()) continue;
        json& mesh = doc["meshes"][meshIndex];
        // The names and zero default weights are set even when the animation data does not fit.
        // The data fits only with times.size() x targetNames.size() weights, so 3 times and 2
        // targets need 6.
        mesh["extras"]["targetNames"] = m.targetNames;
        mesh["weights"] = std::vector<float>(m.targetNames.size(), 0.0f);
        if (m.times.empty() || m.weights.size() != m.times.size() * m.targetNames.size()) continue;
        const int input = addAccessor(doc, data, buffer, m.times, true);
        const int output = addAccessor(doc, data, buffer, m.weights, false);
        // Every morph channel joins the first animation, which is created as "Take" when there is
        // none, and each channel gets its own LINEAR sampler.
        json& anims = doc["animations"];
        if (!anims.is_array() || anims.empty())
            anims =
                json::array({{{"name", "Take"}, {"channels", json::array()}, {"samplers", json::array()}}});
        json& anim = anims[0];
        anim["samplers"].push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
        anim["channels"].push_back(
            {{"sampler", anim["samplers"].size() - 1}, {"target", {{"node", n}, {"path", "weights"}}}});
    }
    if (!data.empty())
        doc["buffers"].push_back(
            {{"byteLength", data.size()}, {"uri", "data:application/octet-stream;base64," + base64(data)}});

    std::string text = doc.dump();
    std::vector<unsigned char> out;
    if (binary) {
        // GLB chunks must be 4-byte aligned, so the JSON is padded with spaces and the binary data
        // with zeros.
        while (text.size() % 4)
            text += ' ';
        while (binChunk.size() % 4)
            binChunk.push_back(0);
        // 12 header bytes plus 8 per chunk header: a 101-byte JSON padded to 104 and 10 binary
        // bytes padded to 12 give 12 + 8 + 104 + 8 + 12 = 144.
        const uint32_t total =
            static_cast<uint32_t>(12 + 8 + text.size() + (binChunk.empty() ? 0 : 8 + binChunk.size()));
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        putU32(out, 2);
        putU32(out, total);
        putU32(out, static_cast<uint32_t>(text.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), text.begin(), text.end());
        if (!binChunk.empty()) {
            putU32(out, static_cast<uint32_t>(binChunk.size()));
            out.insert(out.end(), {'B', 'I', 'N', 0});
            out.insert(out.end(), binChunk.begin(), binChunk.end());
        }
    } else {
        out.assign(text.begin(), text.end());
    }
    // The file is rewritten in place with trunc; -1 when it cannot be opened or fully written.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
        *why = "cannot write " + path;
        return -1;
    }
    return 0;
}
