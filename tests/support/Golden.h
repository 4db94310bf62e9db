#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Compares an RGB picture (rows bottom first, as GL reads them) with the
// reference PNG tests/golden/NAME.png. A pixel differs when any channel is more
// than `tolerance` away; up to `allowedFraction` of the pixels may differ.
// With TOVREL_UPDATE_GOLDEN=1 in the environment the reference is written
// instead (look at it before committing it).
bool matchesGolden(const std::string& name, const std::vector<uint8_t>& rgb, int width, int height,
                   int tolerance, double allowedFraction, std::string* message);
