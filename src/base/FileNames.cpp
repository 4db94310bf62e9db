#include "base/FileNames.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "base/TextHelpers.h"

namespace {
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals part ignoring case; empty when none.
std::string findNoCase(const std::string& folder, const std::string& part) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return std::string();
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        if (compareNoCase(e->d_name, part.c_str()) != 0) continue;
        if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    ::closedir(d);
    return best;
}
} // namespace

std::string resolveFileName(const char* name) {
    if (!name) return std::string();
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || exists(path)) return path;

    // Part by part: a part that exists as written is kept, else it is matched
    // in its folder ignoring case.
    std::string done;
    size_t pos = 0;
    if (path[0] == '/') {
        done = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(pos, slash - pos);
        const bool last = slash == path.size();
        if (!part.empty() && part != "." && part != "..") {
            std::string folder = done;
            std::string candidate = done + part;
            if (!exists(candidate)) {
                std::string match = findNoCase(folder, part);
                if (match.empty()) {
                    // Not there in any case: the rest stays as written.
                    return done + path.substr(pos);
                }
                candidate = done + match;
            }
            done = candidate;
        } else {
            done += part;
        }
        if (last) break;
        done += '/';
        pos = slash + 1;
    }
    return done;
}

std::FILE* openFileNamed(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const std::string path = resolveFileName(name);
    return std::fopen(path.c_str(), mode);
}
