#pragma once

#include "engine/SceneConverter.h"

// The process shell: creates the main window, starts the Engine, runs the
// message loop and shuts everything down. Returns the process exit status.
// The converter turns scenes of other formats into TVF for File > Import.
int runTovrel(int argc, char** argv, SceneConverter converter = nullptr);
