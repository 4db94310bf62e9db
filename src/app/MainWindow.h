#pragma once

// The process shell: creates the main window, starts the Engine, runs the
// message loop and shuts everything down. Returns the process exit status.
int runTovrel(int argc, char** argv);
