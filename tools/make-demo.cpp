// Writes the bundled demo scene and its textures: make-demo FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/CommandLine.h"

#include "tvf/DemoMedia.h"
#include "tvf/DemoScene.h"

int main(int argc, char** argv) {
    const CommandLine cli{"make-demo", "make-demo FOLDER",
                          "Writes the bundled demo scene, its textures and the demo performance's pictures\n"
                          "and sound into FOLDER (made when missing).\n"
                          "Exit status: 0 written, 1 cannot write, 64 usage error."};
    int answered = cli.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    if (argc != 2) return cli.usageError(argc < 2 ? "no folder given" : "only one folder at a time");
    if (argv[1][0] == '-' && argv[1][1])
        return cli.usageError((std::string("unknown option ") + argv[1]).c_str());
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (writeDemoScene(argv[1]) != 0 || writeDemoMedia(argv[1]) != 0) {
        std::fprintf(stderr, "make-demo: cannot write the demo into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
