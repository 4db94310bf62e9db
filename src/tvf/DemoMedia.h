#pragma once
// The demo performance's pictures and sound, painted and synthesised in code:
// a night-sky background (sky.tga), a stage-curtain foreground with a
// transparent middle (curtain.tga), an eight-frame image list of chasing stage
// lights (lights.pli and lights_0.tga ... lights_7.tga) and a short chime
// (chime.wav, 16-bit mono PCM).
#include <string>

// Writes the files into the folder (which must exist). Returns 0, or -1 when a
// file cannot be written.
int writeDemoMedia(const std::string& folder);
