// Writes the bundled demo scene and its textures: make-demo FOLDER
#include <cstdio>
#include <filesystem>

#include "tvf/DemoScene.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo FOLDER\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (writeDemoScene(argv[1]) != 0) {
        std::fprintf(stderr, "make-demo: cannot write the demo into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
