// tvf-samples: writes the sample TVF scenes (every block kind, and a few
// feature-sized ones) into a directory, for scene builders and fuzz seeds.
//
//   tvf-samples DIRECTORY
#include <cstdio>
#include <string>

#include "tvf/TvfSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tvf-samples DIRECTORY\n");
        return 64;
    }
    int failures = 0;
    for (const auto& [name, writer] : sampleScenes()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (writer.save(path) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}
