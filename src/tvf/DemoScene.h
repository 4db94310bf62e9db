#pragma once
// The bundled demo: a small puppet character with a talking head (morph
// channels), a skinned waving arm, textured, untextured, transparent and
// two-sided materials, a floor, two cameras, two lights and keyed idle and wave
// animations. Written with TvfWriter together with its texture files.
#include <string>

// Writes puppet.tvf and its textures into the folder (which must exist).
// Returns 0, or -1 when a file cannot be written.
int writeDemoScene(const std::string& folder);
