/*
 * Compares a GL-read RGB picture with tests/golden/NAME.png under the source tree, or writes that
 * reference instead when TOVREL_UPDATE_GOLDEN is exactly "1". The rows are first reordered top
 * first so the buffer lines up byte for byte with what stb writes and reads.
 */
#include "support/Golden.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>

bool matchesGolden(const std::string& name, const std::vector<uint8_t>& rgb, int width, int height,
                   int tolerance, double allowedFraction, std::string* message) {
    std::string path = std::string(TOVREL_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    // PNG rows run top first.
    std::vector<uint8_t> top(rgb.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&top[static_cast<size_t>(y) * width * 3],
                    &rgb[static_cast<size_t>(height - 1 - y) * width * 3], static_cast<size_t>(width) * 3);
    const char* update = std::getenv("TOVREL_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        bool ok = stbi_write_png(path.c_str(), width, height, 3, top.data(), width * 3) != 0;
        if (message) *message = ok ? "wrote " + path : "cannot write " + path;
        return ok;
    }
    int w = 0, h = 0, n = 0;
    // Asking for 3 channels gives RGB bytes even when the stored PNG has alpha or is grey.
    unsigned char* ref = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!ref) {
        if (message) *message = "no reference picture " + path + " (make it with TOVREL_UPDATE_GOLDEN=1)";
        return false;
    }
    bool ok = w == width && h == height;
    long differing = 0;
    if (ok) {
        for (size_t i = 0; i < top.size(); i += 3) {
            for (int c = 0; c < 3; ++c) {
                // One channel past the tolerance marks the pixel; the break keeps it from being
                // counted twice.
                if (std::abs(static_cast<int>(top[i + c]) - static_cast<int>(ref[i + c])) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
        // The limit truncates: 0.01 of a 100 x 100 picture allows 100 differing pixels, and 0.015
        // of 10 x 10 allows 1.
        ok = differing <= static_cast<long>(allowedFraction * width * height);
    }
    stbi_image_free(ref);
    if (message)
        *message = ok ? std::string()
                      : name + ": " + std::to_string(differing) + " pixels differ (size " +
                            std::to_string(w) + "x" + std::to_string(h) + ")";
    return ok;
}
