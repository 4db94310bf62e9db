#pragma once
// The way the program reaches the converters of other scene formats without
// the Engine linking them: the program's entry point hands the Engine a
// function that turns a file (glTF, FBX, COLLADA, OBJ, ...) into TVF bytes,
// its textures written into a folder of the Engine's choosing.
#include <functional>
#include <string>
#include <vector>

struct SceneConversion {
    std::vector<unsigned char> tvf;
    std::vector<std::string> warnings;
    std::string error; // why nothing could be made of the file
    // The person stopped it: there is nothing to say.
    bool cancelled = false;
    // Asked now and then while a long conversion runs, with the seconds so
    // far; false stops it. May be empty.
    std::function<bool(double seconds)> keepGoing;
};

// 0 on success; otherwise result->error says why.
using SceneConverter = int (*)(const char* path, const char* textureFolder, SceneConversion* result);
