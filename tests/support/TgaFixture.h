#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds TGA file images for tests. Pixels are given as the file stores them
// (B, G, R[, A]), rows in file order.
struct TgaFixture {
    int imageType = 2;
    int colourMapType = 0;
    int width = 0, height = 0;
    int depth = 24;
    std::vector<uint8_t> id;     // image ID bytes after the header
    std::vector<uint8_t> pixels; // file-order pixel bytes

    std::vector<uint8_t> bytes() const;
    // Writes the file; returns its path.
    std::string writeTo(const std::string& path) const;
};

// A temporary folder removed when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};
