// tvf-samples: writes the sample TVF scenes (every block kind, and a few
// feature-sized ones) into a directory, for scene builders and fuzz seeds.
//
//   tvf-samples FOLDER
#include <cstdio>
#include <string>

#include "base/CommandLine.h"
#include "tvf/TvfSamples.h"

int main(int argc, char** argv) {
    const CommandLine cli{"tvf-samples", "tvf-samples FOLDER",
                          "Writes the sample TVF scenes (every block kind, and a few feature-sized ones)\n"
                          "into an existing FOLDER and prints the path of each.\n"
                          "Exit status: 0 all written, 1 the folder or a file cannot be written, 64 usage\n"
                          "error."};
    // A result of zero or more means the option was already handled and is returned as the exit
    // status; a negative result lets the run go on.
    int answered = cli.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    if (argc < 2) return cli.usageError("no folder given");
    if (argc > 2) return cli.usageError("only one folder at a time");
    // Only an argument with '-' followed by more characters counts as an option, so a lone "-" is
    // taken as a folder name.
    if (argv[1][0] == '-' && argv[1][1])
        return cli.usageError((std::string("unknown option ") + argv[1]).c_str());
    if (!cli.checkFolder(argv[1])) return 1;
    int failures = 0;
    // A failed save is counted and the loop goes on, so the other scenes are still written.
    // Written paths go to stdout and errors to stderr.
    for (const auto& [name, writer] : sampleScenes()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (writer.save(path) != 0) {
            std::fprintf(stderr, "tvf-samples: cannot write %s\n", path.c_str());
            ++failures;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    // Any number of failures gives exit status 1.
    return failures == 0 ? 0 : 1;
}
