#pragma once
// `tovrel --batch`: a performance run without a screen, into a video file
// and/or a per-frame state dump.

// True when the command line asks for a batch run.
bool isBatchRun(int argc, char** argv);
// Runs it; returns the process exit status.
int runBatch(int argc, char** argv);
