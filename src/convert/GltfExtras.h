#pragma once
// What Assimp's glTF exporter leaves out, added to the file it wrote:
// cameras, point lights (KHR_lights_punctual), the names of morph targets and
// the morph weight animation. Works on .gltf and .glb files alike; the added
// binary data travels in a buffer of its own, embedded as a data URI.
#include <string>
#include <vector>

struct GltfCameraExtra {
    std::string node;
    double yfov = 0.8; // radians
    double aspect = 4.0 / 3.0;
    double znear = 1.0, zfar = 300000.0;
};

struct GltfLightExtra {
    std::string node;
    float colour[3] = {1.0f, 1.0f, 1.0f};
};

struct GltfMorphExtra {
    std::string node; // the node that carries the mesh
    std::vector<std::string> targetNames;
    std::vector<float> times;   // seconds
    std::vector<float> weights; // times.size() x targetNames.size(), 0..1
};

struct GltfExtras {
    std::vector<GltfCameraExtra> cameras;
    std::vector<GltfLightExtra> lights;
    std::vector<GltfMorphExtra> morphs;
};

// Rewrites the file with the extras; 0, or -1 with *why set.
int addGltfExtras(const std::string& path, const GltfExtras& extras, std::string* why);
