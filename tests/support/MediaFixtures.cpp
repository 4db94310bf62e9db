/*
 * Makes sound and video test files by running gst-launch-1.0 argument lists through runHelper,
 * which records a test failure when a pipeline exits non-zero. makeTestVideo builds its list in
 * pieces: a sized test source, an encoder and a muxer named mux chosen by container, a file sink,
 * then an optional audio chain linked into mux.
 */
#include "support/MediaFixtures.h"

#include <vector>

#include "support/Process.h"

bool makeTestWav(const std::string& path, double seconds) {
    // 8000 samples per second in buffers of 800: tenths of a second.
    const int buffers = static_cast<int>(seconds * 10.0 + 0.5);
    ProcessResult r =
        runHelper({"gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=" + std::to_string(buffers),
                   "samplesperbuffer=800", "!", "audio/x-raw,format=S16LE,rate=8000,channels=1", "!",
                   "wavenc", "!", "filesink", "location=" + path});
    return r.exitCode == 0;
}

bool makeTestVideo(const std::string& path, const std::string& container, int width, int height, int frames,
                   int fps, const std::string& pattern, bool withSound) {
    std::vector<std::string> argv = {"gst-launch-1.0",
                                     "-q",
                                     "videotestsrc",
                                     "num-buffers=" + std::to_string(frames),
                                     "pattern=" + pattern,
                                     "!",
                                     "video/x-raw,width=" + std::to_string(width) + ",height=" +
                                         std::to_string(height) + ",framerate=" + std::to_string(fps) + "/1",
                                     "!",
                                     "videoconvert",
                                     "!"};
    // Any container other than "avi" gets Theora in Ogg.
    if (container == "avi")
        argv.insert(argv.end(), {"video/x-raw,format=BGR", "!", "avimux", "name=mux"});
    else
        argv.insert(argv.end(), {"theoraenc", "!", "oggmux", "name=mux"});
    argv.insert(argv.end(), {"!", "filesink", "location=" + path});
    // E.g. at 25 fps each buffer holds 320 samples, so `frames` buffers last as long as the video.
    if (withSound) {
        // 8000 samples per second in buffers of 8000 / fps: one per frame.
        argv.insert(argv.end(), {"audiotestsrc", "num-buffers=" + std::to_string(frames),
                                 "samplesperbuffer=" + std::to_string(8000 / fps), "!", "audioconvert", "!",
                                 "audio/x-raw,format=S16LE,rate=8000,channels=1", "!"});
        // Vorbis takes float samples: convert again after fixing the rate.
        if (container != "avi") argv.insert(argv.end(), {"audioconvert", "!", "vorbisenc", "!"});
        // "mux." links the audio chain to a new pad of the muxer named above.
        argv.push_back("mux.");
    }
    return runHelper(argv).exitCode == 0;
}
