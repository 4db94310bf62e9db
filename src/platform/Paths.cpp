/*
 * Finds the data folder from the executable's own path and reads or changes the current directory,
 * reporting failures as "" or -1 rather than exceptions.
 */
#include "platform/Paths.h"

#include <filesystem>

namespace platform {

std::string dataDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "share/tovrel/";
    // Example: an executable at /opt/x/bin/prog gives /opt/x/share/tovrel/.
    std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "tovrel";
    return dir.string() + "/";
}

std::string currentDirectory() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

int changeDirectory(const char* path) {
    if (!path) return -1;
    std::error_code ec;
    std::filesystem::current_path(path, ec);
    return ec ? -1 : 0;
}

} // namespace platform
