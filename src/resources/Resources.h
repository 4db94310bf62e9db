#pragma once
#include <cstddef>
#include <cstdint>

// The program's built-in resources by number and type, as embedded at build
// time; null when there is no such resource.
const uint8_t* findResource(int id, const char* type, size_t* size);

constexpr int kLogoResource = 147;
constexpr int kLargeIconResource = 142;
constexpr int kSmallIconResource = 108;
