#pragma once
// Converts a scene Assimp has read (glTF, FBX, COLLADA, OBJ and the rest of
// its formats) into a TVF file: the node tree, triangle meshes with their
// materials and textures, skins, morph channels, cameras, lights, and the
// animation sampled into position, rotation and morph weight keys.
#include <cstddef>
#include <string>

#include "convert/ImportReport.h"

struct aiScene;
class TvfWriter;

struct ImportOptions {
    float fps = 30.0f;  // keys per second of sampled animation
    float scale = 1.0f; // applied to every length
    char upAxis = 0;    // 'y' or 'z': the source's up axis; 0 asks the file (else y)
    // Textures are written into this folder; with none, they are only named.
    std::string textureFolder;
    // Texture files are named "STEM-picture.tga".
    std::string textureStem;
    // A scene without lights gets one, so that it is not drawn dark.
    bool addLightWhenNone = true;
    // Set by the readers below for glTF input, whose cameras Assimp describes its own way.
    bool sourceIsGltf = false;
};

// The Assimp post-processing steps the conversion relies on.
unsigned importPostProcessing();

// Converts a scene; sourceFolder resolves texture files the scene names.
// 0 on success; -1 when nothing can be made of it (report->error says why).
int convertScene(const aiScene& scene, const std::string& sourceFolder, const ImportOptions& options,
                 TvfWriter* out, ImportReport* report);

// Reads a file with Assimp and converts it. 0 on success; 1 when Assimp
// refuses the file; -1 when the scene cannot be converted.
int importSceneFile(const std::string& path, const ImportOptions& options, TvfWriter* out,
                    ImportReport* report);
// The same for a file already in memory; hint is its extension ("glb", "gltf", "obj", ...).
int importSceneFromMemory(const void* data, size_t size, const char* hint, const ImportOptions& options,
                          TvfWriter* out, ImportReport* report);
