#pragma once
// The one start-up of GStreamer for every part of the program that uses it
// (video reading, media playback, the video writer).
namespace platform {

// Starts GStreamer once per process; later calls only report. True when it runs.
bool startGStreamer();

} // namespace platform
