// tovrel-check [--listing] FILE.pde
// Compiles a performance definition as the loader does and prints the code,
// the subroutine table and the scripting log. Exit 0 without compile errors,
// 1 with, 2 when the file cannot be opened.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/CommandLine.h"

#include "engine/Engine.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"

namespace {

const CommandLine kCommandLine{"tovrel-check", "tovrel-check [--listing] FILE.pde",
                               "Compiles a performance definition as the program's loader does and prints\n"
                               "its code, its subroutine table and the scripting log.\n"
                               "Exit status: 0 no compile errors, 1 compile errors, 2 the file cannot be\n"
                               "read, 64 usage error."};

int check(int argc, char** argv) {
    int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    int listing = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--listing") == 0) {
            listing = 1;
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return kCommandLine.usageError((std::string("unknown option ") + argv[i]).c_str());
        } else if (!path) {
            path = argv[i];
        } else {
            return kCommandLine.usageError("only one performance definition at a time");
        }
    }
    if (!path) return kCommandLine.usageError("no performance definition given");
    if (!kCommandLine.checkReadableFile(path)) return 2;

    static Engine engine;
    ScriptManager& manager = engine.scriptManager;
    manager.init(&engine);
    engine.registerProviders();
    manager.setListing(listing);
    Script* script = manager.loadScript("mainScript", path);
    if (!script) {
        std::fprintf(stderr, "tovrel-check: cannot read %s\n", path);
        return 2;
    }

    std::fputs("# code\n", stdout);
    for (int i = 0; i < script->codeSize(); ++i)
        std::printf("%d\t%s\n", i, script->text(i));
    std::fputs("# subs\n", stdout);
    for (int i = 0; i < script->subCount(); ++i)
        std::printf("%s\t%d\n", script->subName(i), script->subStart(i));
    std::fputs("# log\n", stdout);
    for (int i = 0; i < manager.logCount(); ++i) {
        std::fputs(manager.logLine(i), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return manager.errorCount() != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return check(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovrel-check: %s\n", e.what());
        return 2;
    }
}
