#pragma once
// Small sample scenes written with TvfWriter: one that holds every block kind,
// and a few that exercise single features. Used for fuzz seeds, tool tests and
// as examples for scene builders.
#include <string>
#include <utility>
#include <vector>

#include "tvf/TvfWriter.h"

// A scene with every object kind and every property block: grouping and dummy
// objects, a textured mesh with morph channels, a skinned mesh and its bones,
// a camera with target, a light with target, terrain, materials and key lists.
TvfWriter sampleEveryBlockKind();

// Named samples, each small: the full scene above plus feature-sized ones.
std::vector<std::pair<std::string, TvfWriter>> sampleScenes();
