#pragma once
// File names that scenes, scripts, image lists and takes carry come from a
// desktop whose paths separate folders with "\" as well as "/" and whose file
// system ignores case. Every place that opens such a name goes through here so
// that a scene made there finds its files here.
#include <cstdio>
#include <string>

// The path under which a named file can be opened: every "\" becomes "/", and
// when the name does not exist exactly, each part of it that does not exist as
// written is looked up in its folder without regard to case (among several
// such entries the first in byte order wins). A part that cannot be found ends
// the lookup: the rest is kept as written, so opening the result fails just as
// the name would have. A null name gives an empty text.
std::string resolveFileName(const char* name);

// fopen of the name resolved as above; null when it cannot be opened.
std::FILE* openFileNamed(const char* name, const char* mode);
