/*
 * Serialises a TGA header, image ID and raw pixel bytes, and manages a temporary folder that is
 * removed on destruction.
 */
#include "support/TgaFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Header bytes not set here stay zero; a width of 300 is stored little-endian as bytes 44 and 1.
std::vector<uint8_t> TgaFixture::bytes() const {
    std::vector<uint8_t> b(18, 0);
    b[0] = static_cast<uint8_t>(id.size());
    b[1] = static_cast<uint8_t>(colourMapType);
    b[2] = static_cast<uint8_t>(imageType);
    b[12] = static_cast<uint8_t>(width & 0xFF);
    b[13] = static_cast<uint8_t>(width >> 8);
    b[14] = static_cast<uint8_t>(height & 0xFF);
    b[15] = static_cast<uint8_t>(height >> 8);
    b[16] = static_cast<uint8_t>(depth);
    b.insert(b.end(), id.begin(), id.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::string TgaFixture::writeTo(const std::string& path) const {
    std::vector<uint8_t> b = bytes();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A file that fails to open is skipped without notice, and the path is still returned.
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/tovrel-test-XXXXXX";
    char* p = mkdtemp(tmpl);
    // If mkdtemp fails, the object falls back to /tmp itself, which the destructor then leaves in
    // place.
    path = p ? p : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (path != "/tmp") std::filesystem::remove_all(path, ec);
}
