#pragma once
// Writes a TVF scene as glTF 2.0 (.gltf with its buffer, or .glb) through
// Assimp's exporter: the node tree, meshes with materials and textures (as
// PNG files beside the output), skins, morph targets, cameras, lights and the
// keys, sampled so that other tools play them as the player does.
#include <string>

#include "convert/ImportReport.h"

struct ExportOptions {
    float fps = 30.0f; // keys per second where the player's Euler keys are resampled
};

// 0 on success; 1 when the input is not a readable TVF file; 2 when the
// output cannot be written (report->error says why in both cases).
int exportTvfScene(const std::string& inputPath, const std::string& outputPath, const ExportOptions& options,
                   ImportReport* report);
