/*
 * Loads writer-made TVF bytes into the fixture's scene while collecting the reader's log lines,
 * and makes uniquely named temporary folders.
 */
#include "TvfTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

SceneObject* LoadedTvf::load(const std::vector<unsigned char>& bytes, const char* name) {
    reader.setLogCollector(&log);
    root = reader.readSceneFromMemory(&scene->root, name, bytes.data(), bytes.size(), library.get(), nullptr);
    if (root) scene->addObject(root);
    return root;
}

bool LoadedTvf::logged(const std::string& line) const {
    // Log entries keep their trailing line feed, so one is appended to the wanted line before
    // comparing.
    for (const std::string& l : log)
        if (l == line + "\n") return true;
    return false;
}

std::string makeTempDir(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("tovrel-") + tag + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* dir = mkdtemp(buf.data());
    // An empty string means mkdtemp failed.
    return dir ? std::string(dir) : std::string();
}
