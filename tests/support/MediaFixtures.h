#pragma once
// Sound and video files for the media tests, made with GStreamer's test
// sources when a test suite starts.
#include <string>

// A WAV of the given length: a sine tone, 16-bit mono at 8000 samples per second.
bool makeTestWav(const std::string& path, double seconds);

// A video of `frames` frames at fps in one of GStreamer's test patterns
// ("smpte", "red", "green", "blue", ...). container "avi" holds raw BGR
// frames (exact pixels); "ogg" holds Theora video. With sound, a tone of the
// same length plays beside the picture.
bool makeTestVideo(const std::string& path, const std::string& container, int width, int height, int frames,
                   int fps, const std::string& pattern = "smpte", bool withSound = false);
