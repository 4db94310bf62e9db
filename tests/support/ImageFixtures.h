#pragma once
// Picture and video files for tests, made in code.
#include <cstdint>
#include <string>
#include <vector>

// Encodes a JPEG with libjpeg. rgb holds width * height * components bytes,
// top row first (the order a JPEG file stores). components is 3 (RGB) or 1
// (grey). Returns the file bytes (empty on failure).
std::vector<uint8_t> encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& rgb,
                                int quality = 95);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool writeText(const std::string& path, const std::string& text);

// A TGA of one colour (file order B, G, R[, A]); returns the path.
std::string writeSolidTga(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                          int depth = 24, uint8_t a = 255);

// Video codecs for test AVI files.
enum class AviCodec { Raw, Mjpeg, Mpeg4 };

// Makes an AVI of `frames` frames at fps with GStreamer's test source; the
// picture scrolls left by `speed` pixels each frame, so every frame differs.
// Returns false when the pipeline could not run.
bool makeTestAvi(const std::string& path, AviCodec codec, int width, int height, int frames, int fps,
                 int speed = 4);

// An MJPEG AVI of 10 frames at 5 fps, 32 x 24, with a sound stream beside the video.
bool makeAviWithSound(const std::string& path);

// An AVI holding only a sound stream.
bool makeAudioOnlyAvi(const std::string& path);

// Every frame of an AVI file's video decoded by a separate GStreamer pipeline, as packed
// RGB rows bottom row first (the Image layout), frames one after another.
// Empty when decoding failed or gave another number of bytes.
std::vector<uint8_t> decodeVideoRgb(const std::string& path, int width, int height, int frames);
