#pragma once
// Plays one media file through a GStreamer pipeline. In texture mode the video
// ends in a `TextureRenderer` that copies each decoded frame (on GStreamer's
// streaming thread) into the player's frame picture, which the main thread
// uploads into a texture; in the default mode the file's sound plays through
// the default audio output and nothing is shown.
//
// Any file GStreamer can decode plays. Without an audio device sound goes to
// a silent sink that keeps time, and the program says so once.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/TextureRenderer.h"

namespace platform {

struct MediaPipeline;

class MediaPlayer {
  public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Builds the pipeline for the file; the clip starts stopped at its
    // beginning. textureMode: the video goes into the frame picture;
    // renderFromPin (texture mode only): the sound plays too. 0, or -1 when
    // the file is missing, cannot be decoded, or (texture mode) has no video.
    int open(const char* fileName, int textureMode, int renderFromPin);
    void close();
    // -1 when not open; a pipeline that refuses closes the player.
    int play();
    int stop();
    // Seconds; both 0 and -1 when not open.
    int getPosition(double* current, double* duration);
    // 0 when not open or at the end of the clip; else 1 (also while stopped
    // before the end).
    int isRunning();
    // Moves to seconds (negative: 0); waits briefly for the new picture.
    void seek(double seconds);
    // Plays from `from` and ends at `to` (negative: the clip's end).
    int playRange(double from, double to);

    // Clock-driven: the pipeline never runs on its own. A started clip
    // moves only when advance() is called, and shows the frame at its new
    // place; a render moves it by one video frame per frame, so its frames
    // match the video's whatever the drawing costs. Switching it off lets a
    // started clip run on from where it stands.
    void setClockDriven(bool on);
    bool isClockDriven() const { return clockDriven_; }
    // Clock-driven only: moves a started clip on by seconds (up to the end of
    // its range or of the clip, where it ends as at the end of the stream).
    void advance(double seconds);

    void setSamplesPerFrame(int n);
    void setExactSize(int flag) { exactSize = flag; }
    void setRequestedSize(int flag, int width, int height) {
        useRequestedSize = flag;
        requestedWidth = width;
        requestedHeight = height;
    }

    int isOpen() const { return open_; }
    int isPlaying() const { return playing_; }
    // Set by play, cleared by stop: the pipeline is asked to run.
    int isStarted() const { return started_; }
    double duration() const { return duration_; }
    // Counts frames copied into the frame picture, so a caller sees new ones.
    unsigned frameSerial() const { return frameSerial_.load(); }
    // Frames are copied from the streaming thread under this lock.
    std::mutex& frameMutex() { return frameMutex_; }
    // The frame picture; read it only while holding frameMutex().
    const FrameImage& frameImage() const { return frameImage_; }

    // Refreshes what the pipeline told since the last call: the clip's end,
    // and a decoder error, reported once, after which the clip ends as at
    // the end of its stream: the file is opened afresh (at its start, so
    // that a seek or another play finds a working pipeline), and the clip
    // stands at its end, no longer running. A file that cannot be opened
    // again leaves the player closed.
    void pollMessages();

    // Streaming-thread side (the pipeline's callbacks); false when the
    // stream is to stop with an error.
    bool takeSample(void* sample, bool preroll);

    // Tests: the stream fails as a broken decoder would, with an error, once
    // n more pictures have been copied while playing (0: never).
    void failAfterFrames(unsigned n) { failAfter_.store(n); }

    int useRequestedSize = 0;
    int requestedWidth = 128;
    int requestedHeight = 128;
    int exactSize = 0;

  private:
    int open_ = 0;
    int playing_ = 0;
    double duration_ = 0.0;
    int started_ = 0;
    int ended_ = 0;
    double lastPosition_ = 0.0;
    double stopAt_ = -1.0; // the end of a played range, seconds; -1 none
    bool textureMode_ = false;
    bool soundWithVideo_ = false; // texture mode: the sound plays too
    bool clockDriven_ = false;
    double clockPosition_ = 0.0; // clock-driven: where the clip stands, seconds
    MediaPipeline* pipe_ = nullptr;
    TextureRenderer* renderer_ = nullptr;
    std::mutex frameMutex_;
    FrameImage frameImage_;
    std::atomic<unsigned> frameSerial_{0};
    std::atomic<unsigned> failAfter_{0};
    char fileName_[256] = "";
};

// Whether sound reaches a real device; false when it goes to the silent sink.
// Asked once per process.
bool audioDeviceAvailable();
// Tests: sends every later player's sound to the silent sink.
void useSilentAudio(bool silent);

} // namespace platform
