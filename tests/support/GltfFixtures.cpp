/*
 * Writes small glTF 2.0 files into a folder: a textured cube with a PNG beside it, a two-joint
 * skinned and animated strip with a morph target, and a camera, light and triangle scene. Each
 * writer passes its arrays to a BufferBuilder. The builder appends each array to one byte buffer
 * with its own view and accessor, and returns the accessor index the JSON refers to. into then
 * embeds the buffer as a base64 data URI, so each .gltf carries its geometry inline. save writes
 * the JSON and returns its path.
 */
#include "GltfFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

using nlohmann::json;

namespace {

// Builds the one buffer of a fixture and its views and accessors.
struct BufferBuilder {
    // views and accessors stay index-aligned, since each add pushes one of each.
    std::vector<unsigned char> data;
    json views = json::array();
    json accessors = json::array();

    // Returns the new accessor's index, which equals its view's index. min and max are written
    // only when given.
    int add(const void* bytes, size_t size, int componentType, const char* type, size_t count,
            const json& min = nullptr, const json& max = nullptr) {
        // Pads so each view starts on a 4-byte boundary. After three uint16 indices, 6 bytes, two
        // zero bytes make the next offset 8.
        while (data.size() % 4)
            data.push_back(0);
        const size_t offset = data.size();
        data.insert(data.end(), static_cast<const unsigned char*>(bytes),
                    static_cast<const unsigned char*>(bytes) + size);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        json a = {{"bufferView", views.size() - 1},
                  {"componentType", componentType},
                  {"count", count},
                  {"type", type}};
        if (!min.is_null()) a["min"] = min;
        if (!max.is_null()) a["max"] = max;
        accessors.push_back(a);
        return static_cast<int>(accessors.size()) - 1;
    }
    // Count is v.size() / per: 18 floats with per 3 give 6 VEC3. With range, component c is read
    // at c, c+per, c+2*per and so on. glTF requires min and max on POSITION accessors and
    // animation inputs, which is where callers pass true.
    int floats(const std::vector<float>& v, const char* type, int per, bool range = false) {
        json mn = nullptr, mx = nullptr;
        if (range) {
            mn = json::array();
            mx = json::array();
            for (int c = 0; c < per; ++c) {
                float lo = 1e30f, hi = -1e30f;
                for (size_t i = static_cast<size_t>(c); i < v.size(); i += static_cast<size_t>(per)) {
                    lo = std::min(lo, v[i]);
                    hi = std::max(hi, v[i]);
                }
                mn.push_back(lo);
                mx.push_back(hi);
            }
        }
        // 5126 is glTF's float component type, 4 bytes each.
        return add(v.data(), v.size() * 4, 5126, type, v.size() / static_cast<size_t>(per), mn, mx);
    }
    int indices(const std::vector<uint16_t>& v) {
        // 5123 is glTF's unsigned short component type, 2 bytes each.
        return add(v.data(), v.size() * 2, 5123, "SCALAR", v.size());
    }

    // Each 3 bytes become 4 characters. A final group of 1 or 2 bytes is padded with '=', so a
    // 4-byte buffer gives 8 characters ending in "==".
    std::string uri() const {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out = "data:application/octet-stream;base64,";
        for (size_t i = 0; i < data.size(); i += 3) {
            uint32_t b = static_cast<uint32_t>(data[i]) << 16 | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                         (i + 2 < data.size() ? data[i + 2] : 0);
            out += digits[(b >> 18) & 63];
            out += digits[(b >> 12) & 63];
            out += i + 1 < data.size() ? digits[(b >> 6) & 63] : '=';
            out += i + 2 < data.size() ? digits[b & 63] : '=';
        }
        return out;
    }
    void into(json& doc) const {
        // byteLength is the data size without trailing padding, which matches what the URI decodes
        // to.
        doc["buffers"] = json::array({{{"byteLength", data.size()}, {"uri", uri()}}});
        doc["bufferViews"] = views;
        doc["accessors"] = accessors;
    }
};

json header() {
    return {{"asset", {{"version", "2.0"}, {"generator", "tovrel tests"}}}, {"scene", 0}};
}

std::string save(const std::string& folder, const char* name, const json& doc) {
    const std::string path = folder + "/" + name;
    // dump(1) indents nested JSON by one space.
    std::ofstream(path) << doc.dump(1);
    return path;
}

} // namespace

std::string writeTexturedCubeGltf(const std::string& folder) {
    // A 4 x 4 checker of red and white, top-left red.
    unsigned char px[4 * 4 * 3];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // A cell is red when x + y is even, so (0,0) is red and (1,0) is white. Each row is 4
            // pixels of 3 bytes, which is the stride of 12 passed below.
            const bool red = (x + y) % 2 == 0;
            unsigned char* p = px + (y * 4 + x) * 3;
            p[0] = 255;
            p[1] = red ? 0 : 255;
            p[2] = red ? 0 : 255;
        }
    stbi_write_png((folder + "/cube-checker.png").c_str(), 4, 4, 3, px, 12);

    std::vector<float> pos, uv, normals;
    std::vector<uint16_t> idx;
    // Six sides: normal axis, and two axes spanning the side.
    const int sides[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    for (int s = 0; s < 6; ++s) {
        // Even rows of sides are the +1 face on their normal axis and odd rows the -1 face. For s
        // = 0, the face is x = +1, with its corners running over y and z from -1 to 1.
        const float sign = s % 2 == 0 ? 1.0f : -1.0f;
        const int n = sides[s][0], a = sides[s][1], b = sides[s][2];
        // Four vertices per side, 24 in all, so the indices fit in uint16.
        const uint16_t base = static_cast<uint16_t>(pos.size() / 3);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            float p[3];
            p[n] = sign;
            p[a] = c[0];
            p[b] = c[1];
            pos.insert(pos.end(), p, p + 3);
            float nrm[3] = {0, 0, 0};
            nrm[n] = sign;
            normals.insert(normals.end(), nrm, nrm + 3);
            // Corner coordinates -1 and 1 map to UV 0 and 1.
            uv.push_back((c[0] + 1) / 2);
            uv.push_back((c[1] + 1) / 2);
        }
        // Wind outward whichever way the axes run.
        const bool flip = sign < 0;
        const uint16_t t[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            idx.push_back(static_cast<uint16_t>(base + (flip ? t[5 - i] : t[i])));
    }
    BufferBuilder buf;
    const int p = buf.floats(pos, "VEC3", 3, true);
    const int t = buf.floats(uv, "VEC2", 2);
    const int nm = buf.floats(normals, "VEC3", 3);
    const int i = buf.indices(idx);
    json doc = header();
    doc["scenes"] = {{{"nodes", {0}}}};
    doc["nodes"] = {{{"name", "cube"}, {"mesh", 0}, {"translation", {0, 1, 0}}}};
    json prim = {{"attributes", {{"POSITION", p}, {"NORMAL", nm}, {"TEXCOORD_0", t}}},
                 {"indices", i},
                 {"material", 0}};
    doc["meshes"] = json::array({json{{"name", "cubeMesh"}, {"primitives", json::array({prim})}}});
    json pbr = {{"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0.0}};
    doc["materials"] = json::array({json{{"name", "checker"}, {"pbrMetallicRoughness", pbr}}});
    doc["textures"] = {{{"source", 0}}};
    doc["images"] = {{{"uri", "cube-checker.png"}}};
    buf.into(doc);
    return save(folder, "cube.gltf", doc);
}

std::string writeSkinnedArmGltf(const std::string& folder) {
    // Six vertices in pairs at y = 0, 1 and 2 and x = ±0.1 form a 0.2-wide strip two units tall,
    // made of two quads.
    const std::vector<float> pos = {-0.1f, 0, 0, 0.1f,  0, 0, -0.1f, 1, 0,
                                    0.1f,  1, 0, -0.1f, 2, 0, 0.1f,  2, 0};
    const std::vector<uint16_t> idx = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    // Per vertex, four joints and four weights. The bottom pair follows joint 0 only, the middle
    // pair follows joints 0 and 1 at 0.5 each, and the top pair follows joint 1 only. The skin's
    // joint list maps joint 0 to node "upper" and joint 1 to node "lower".
    const std::vector<uint16_t> joints = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,
                                          0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<float> weights = {1,    0,    0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0,
                                        0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1,    0,    0, 0};
    // The morph target moves only the top two vertices, by +0.5 in x.
    const std::vector<float> bend = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0};
    // Inverse bind matrices (column-major): upper at the origin, lower at y = 1.
    const std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                                    1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    const std::vector<float> times = {0.0f, 1.0f};
    const float h = std::sqrt(0.5f);
    // Quaternions are x, y, z, w. The lower joint's rotation goes from identity to (0, 0, h, h),
    // which is 90 degrees about z.
    const std::vector<float> lowerRot = {0, 0, 0, 1, 0, 0, h, h};
    const std::vector<float> morphWeights = {0.0f, 1.0f};
    std::vector<float> spinTimes, spinRot;
    for (int k = 0; k <= 8; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 4.0f; // 45 degrees a key
        spinTimes.push_back(static_cast<float>(k) / 8.0f);
        // Nine keys at k/8 seconds, each a turn of k times 45 degrees about y. At k = 2 the key is
        // (0, sin 45°, 0, cos 45°), and at k = 8 (a full 360 degrees) it is about (0, 0, 0, -1).
        spinRot.insert(spinRot.end(), {0.0f, std::sin(a / 2), 0.0f, std::cos(a / 2)});
    }
    BufferBuilder buf;
    const int p = buf.floats(pos, "VEC3", 3, true);
    const int i = buf.indices(idx);
    // Joint indices are unsigned shorts rather than floats, so they go through add directly: 24
    // values as 6 VEC4.
    const int j = buf.add(joints.data(), joints.size() * 2, 5123, "VEC4", 6);
    const int w = buf.floats(weights, "VEC4", 4);
    const int b = buf.floats(bend, "VEC3", 3, true);
    // 32 floats as MAT4 give two inverse bind matrices, one per joint.
    const int m = buf.floats(ibm, "MAT4", 16);
    const int tIn = buf.floats(times, "SCALAR", 1, true);
    const int rOut = buf.floats(lowerRot, "VEC4", 4);
    const int wOut = buf.floats(morphWeights, "SCALAR", 1);
    const int sIn = buf.floats(spinTimes, "SCALAR", 1, true);
    const int sOut = buf.floats(spinRot, "VEC4", 4);
    json doc = header();
    doc["scenes"] = {{{"nodes", {0}}}};
    // The mesh node (3) is a sibling of the joint chain under "armature", not a child of it.
    // "lower" sits at y = 1 under "upper".
    doc["nodes"] = {{{"name", "armature"}, {"children", {1, 3}}},
                    {{"name", "upper"}, {"children", {2}}},
                    {{"name", "lower"}, {"translation", {0, 1, 0}}},
                    {{"name", "armMesh"}, {"mesh", 0}, {"skin", 0}}};
    doc["skins"] = {{{"joints", {1, 2}}, {"inverseBindMatrices", m}}};
    doc["meshes"] = {{{"name", "armMesh"},
                      {"primitives",
                       {{{"attributes", {{"POSITION", p}, {"JOINTS_0", j}, {"WEIGHTS_0", w}}},
                         {"indices", i},
                         {"targets", {{{"POSITION", b}}}}}}},
                      {"weights", {0.0}},
                      {"extras", {{"targetNames", {"Bend"}}}}}};
    // Samplers 0 and 1 share the two-key input times. Channel 0 turns "lower", channel 1 drives
    // the mesh node's morph weight from 0 to 1, and channel 2 spins "upper".
    doc["animations"] = {{{"name", "Wave"},
                          {"samplers",
                           {{{"input", tIn}, {"output", rOut}, {"interpolation", "LINEAR"}},
                            {{"input", tIn}, {"output", wOut}, {"interpolation", "LINEAR"}},
                            {{"input", sIn}, {"output", sOut}, {"interpolation", "LINEAR"}}}},
                          {"channels",
                           {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
                            {{"sampler", 1}, {"target", {{"node", 3}, {"path", "weights"}}}},
                            {{"sampler", 2}, {"target", {{"node", 1}, {"path", "rotation"}}}}}}}};
    buf.into(doc);
    return save(folder, "arm.gltf", doc);
}

std::string writeCameraLightGltf(const std::string& folder) {
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<uint16_t> idx = {0, 1, 2};
    BufferBuilder buf;
    const int p = buf.floats(pos, "VEC3", 3, true);
    const int i = buf.indices(idx);
    json doc = header();
    // The light is declared in the file-level extension and listed in extensionsUsed. The "lamp"
    // node refers to it by index 0.
    doc["extensionsUsed"] = {"KHR_lights_punctual"};
    doc["extensions"] = {
        {"KHR_lights_punctual",
         {{"lights",
           {{{"type", "point"}, {"name", "lampLight"}, {"color", {1.0, 0.5, 0.25}}, {"intensity", 1.0}}}}}}};
    doc["scenes"] = {{{"nodes", {0, 1, 2}}}};
    doc["nodes"] = {{{"name", "cam"}, {"camera", 0}, {"translation", {0, 1, 5}}},
                    {{"name", "lamp"},
                     {"translation", {2, 3, 4}},
                     {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}},
                    {{"name", "marker"}, {"mesh", 0}}};
    doc["cameras"] = {
        {{"name", "camLens"},
         {"type", "perspective"},
         {"perspective", {{"yfov", 0.6}, {"aspectRatio", 1.5}, {"znear", 0.1}, {"zfar", 100.0}}}}};
    json prim = {{"attributes", {{"POSITION", p}}}, {"indices", i}};
    doc["meshes"] = json::array({json{{"name", "markerMesh"}, {"primitives", json::array({prim})}}});
    buf.into(doc);
    return save(folder, "camlight.gltf", doc);
}
