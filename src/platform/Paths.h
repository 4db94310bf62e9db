#pragma once
#include <string>

namespace platform {
// Folder of the program's data files (fonts, font texture), ending in "/":
// share/tovrel beside the folder of the executable.
std::string dataDirectory();
// Current directory, or "" when it cannot be read.
std::string currentDirectory();
// 0, or -1 when the directory cannot be entered.
int changeDirectory(const char* path);
} // namespace platform
