#pragma once
// Audio and video clips that scripts play during a performance. A video clip
// shows as a rectangle on one of four screen layers (0 and 1 behind the scene,
// 2 and 3 in front of it); a sound clip just plays. Each clip has a name chosen
// by the script; the script drives clips through the built-ins below.
#include <memory>

#include "base/FunctionProvider.h"
#include "base/Manager.h"
#include "media/MediaClip.h"

class EngineContext;
class Renderer;

class MediaManager : public Manager, public FunctionProvider {
  public:
    static constexpr int kMaxClips = 1000;
    static constexpr int kReplySize = 250;

    MediaManager();
    ~MediaManager() override;

    // The folder in front of every file name (the performance's own folder);
    // null or empty: names are taken as they are.
    const char* mediaDirectory = nullptr;
    // The renderer, when not taken from the Engine (tests).
    Renderer* renderer = nullptr;

    int init(Engine* engine) override;
    // Range ends and looping, then the pictures of visible video clips.
    int process() override;
    // Whether any clip is open (a clip shows or sounds while it plays).
    bool hasClips() const;
    int draw() override { return 0; }
    int shutDown() override;
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    int closeAll();
    int pauseAll();
    // The video clips of one layer, in table order.
    int drawLayer(int layer);
    // In the shape of the renderer's layer hook.
    static void drawLayerHook(void* manager, int layer);

    // The operations behind the built-ins; -1 when nothing was done.
    int addVideo(const char* name, const char* file, float x, float y, float w, float h, const char* options);
    int addAudio(const char* name, const char* file, const char* options);
    int closeClip(const char* name);
    int play(const char* name, int direction);
    int pause(const char* name) { return play(name, 0); }
    int stop(const char* name);
    int setRange(const char* name, int start, int end, int position, const char* options, float rate);
    int seek(const char* name, float seconds);
    int seekRelative(const char* name, float seconds);
    int show(const char* name, int visible);
    // The command string interface; the reply is dropped.
    int mciCommand(const char* command);

    // While on (a render), clips do not run on the wall clock: each frame
    // moves every playing clip by the Engine clock's step and shows the
    // picture at that place, so a video's frame n shows the clip's frame n
    // at equal rates. Off, playing clips run on by themselves again.
    void followClock(bool on);
    bool followsClock() const { return followClock_; }
    // Told when a clip's sound starts (from `from` seconds into its file) or
    // stops, so a render can put it on its sound track. `key` is the clip's
    // slot.
    void (*soundHook)(void* context, int key, const char* path, int starting, double from) = nullptr;
    void* soundHookContext = nullptr;
    // Tells the sound hook of every clip sound playing now, from where it is.
    void tellPlayingSounds();

    MediaClip* findClip(const char* name);
    MediaClip* clipAt(int index) { return index >= 0 && index < used ? &clips[index] : nullptr; }
    int used = 0;

  private:
    Renderer* currentRenderer() const;
    MediaClip* takeRecord();
    void freeClip(MediaClip& clip);
    int openClip(const char* name, const char* file, const char* options, int video, float x, float y,
                 float w, float h);
    void refreshPicture(MediaClip& clip);
    void tellSound(MediaClip& clip, int starting, double from = -1.0);

    std::unique_ptr<MediaClip[]> clips;
    EngineContext* context = nullptr;
    bool followClock_ = false;
    double clockSeen_ = 0.0; // the Engine clock at the last step while following it
};

// Applies option words ("loop", "novid", "noaud", "vl0".."vl3", "BLT",
// "fdrN") to a clip; unknown words are ignored, later words win.
void applyMediaOptions(MediaClip& clip, const char* options);
