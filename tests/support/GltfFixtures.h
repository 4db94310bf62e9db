#pragma once
// Small glTF 2.0 scenes written by the tests themselves: one .gltf file with
// its buffer embedded as a data URI, and a PNG texture beside it.
#include <string>

// A cube of 24 vertices and 12 triangles, each side mapped to the whole of a
// 4 x 4 PNG ("cube-checker.png") through a base colour texture.
std::string writeTexturedCubeGltf(const std::string& folder);

// A two-bone arm: "armature" holds the bones "upper" (at the origin) and
// "lower" (one unit up, in glTF's y-up frame); the mesh "armMesh" is a strip of
// 6 vertices at heights 0, 1 and 2 weighted to upper, half and half, and
// lower. A morph target "Bend" moves the top two vertices by +0.5 in x. The
// animation "Wave" turns "lower" 90 degrees about z over one second and
// takes the morph weight from 0 to 1; "upper" spins a full turn about y in
// eight keys.
std::string writeSkinnedArmGltf(const std::string& folder);

// A camera "cam" at (0, 1, 5) looking along -z (yfov 0.6, aspect 1.5, near
// 0.1, far 100) and a point light "lamp" of colour (1, 0.5, 0.25) at (2, 3, 4).
std::string writeCameraLightGltf(const std::string& folder);
