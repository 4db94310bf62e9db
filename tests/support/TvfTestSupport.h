#pragma once
// Loads TVF bytes made with TvfWriter into a fresh scene container and
// material table, keeping the reader's log lines.
#include <memory>
#include <string>
#include <vector>

#include "media/TextureLibrary.h"
#include "scene/SceneSet.h"
#include "tvf/TvfReader.h"
#include "tvf/TvfWriter.h"

struct LoadedTvf {
    std::unique_ptr<SceneSet> scene = std::make_unique<SceneSet>();
    std::unique_ptr<TextureLibrary> library = std::make_unique<TextureLibrary>();
    TvfReader reader;
    std::vector<std::string> log;
    SceneObject* root = nullptr;

    LoadedTvf() = default;
    LoadedTvf(const LoadedTvf&) = delete;
    ~LoadedTvf() {
        // The scene goes before the library that owns the materials it points to.
        scene.reset();
        library.reset();
    }
    // Loads the bytes; the file root is added to the scene's root as the loader does.
    SceneObject* load(const std::vector<unsigned char>& bytes, const char* name = "test.tvf");
    SceneObject* load(const TvfWriter& w, const char* name = "test.tvf") { return load(w.bytes(), name); }
    SceneObject* find(const char* path) const { return findObject(root, path); }
    // True when some log line equals `line` (without its "\n").
    bool logged(const std::string& line) const;
};

// A unique empty directory under the system's temporary directory.
std::string makeTempDir(const char* tag);
