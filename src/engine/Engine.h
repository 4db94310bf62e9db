#pragma once
// The one object that owns the running program: every subsystem that needs a
// share of each frame is a member, and the Engine decides in which order they
// start, work, draw and stop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/FrameRate.h"
#include "engine/AnimationProvider.h"
#include "engine/DesktopPanels.h"
#include "engine/FrameTiming.h"
#include "engine/SceneConverter.h"
#include "engine/LoadTvfProvider.h"
#include "input/EventDispatcher.h"
#include "input/KeyboardSource.h"
#include "input/MicInput.h"
#include "input/MicSource.h"
#include "input/MidiSource.h"
#include "input/MouseSource.h"
#include "input/OscSource.h"
#include "input/TimerSource.h"
#include "base/EngineContext.h"
#include "base/Manager.h"
#include "media/BFManager.h"
#include "media/MediaManager.h"
#include "media/TextureLibrary.h"
#include "platform/Win.h"
#include "recording/AviWriter.h"
#include "recording/Recorder.h"
#include "recording/SoundTrack.h"
#include "render/Renderer.h"
#include "scene/AnimationControllers.h"
#include "scene/CharacterManager.h"
#include "scene/Playback.h"
#include "scene/SceneSet.h"
#include "tvf/TvfReader.h"
#include "ui/UiLayer.h"
#include "scripting/ScriptManager.h"

class Image;

class Engine : public Manager, public EngineContext {
  public:
    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    double frameNow() const override { return timing.now; }
    Renderer* frameRenderer() const override { return renderer; }
    SceneSet* frameScene() const override { return sceneSet; }

    // Members in construction order.
    AnimationProvider animationProvider;
    TextureTranslateProvider textureTranslateProvider;
    UiLayer uiLayer;
    TimerSource timerSource;
    MicInput micInput;
    AnimationControllers animationControllers;
    MicSource micSource;
    MouseSource mouseSource;
    KeyboardSource keyboardSource;
    // MIDI and OSC: controllers a performer already owns, off at start.
    MidiSource midiSource;
    OscSource oscSource;
    ScriptManager scriptManager;
    EventDispatcher eventDispatcher;
    Renderer rendererObject;
    Renderer* renderer = nullptr; // null while no renderer exists
    TextureLibrary textureLibrary;
    BFManager bfManager;
    MediaManager mediaManager;
    SceneSet sceneSetObject;
    SceneSet* sceneSet = &sceneSetObject;
    char startDirectory[251] = "";
    char scriptDirectory[256] = "";
    FrameTiming timing;

    // Application flags
    int diagnosticMode = 0;
    int statisticsLines = 1;
    int performing = 0;
    int displayMode = 0;
    int sceneLoaded = 0;
    // Scene loads that failed since start-up (a batch run fails with them).
    int sceneLoadFailures = 0;
    int hasOnProcess = 0;
    int hasOnPerform = 0;
    int showAnimation = 0;   // print the selected object's keys and pose over the scene
    int branchMode = 0;      // the object list's "Branch"
    int showBackgrounds = 1; // "BGs/FGs": the in-scene windows "mainBG" and "mainFG"

    LoadTvfProvider loadTvfProvider;
    CharacterManager characterManager;
    // The playback step; the play panel owns the state it advances.
    Playback playback;

    // The camera the play panel's list shows.
    const CameraObj* shownCamera = nullptr;
    char shownCameraName[kNameSize] = "";

    // Navigation: the start state of a mouse drag.
    struct Navigation {
        int mode = 0; // 0 none, 1 orbit, 2 pan, 3 dolly
        int x0 = 0, y0 = 0;
        Vec3 startPosition, startWorldPosition, startTarget;
        float dollyStart = 0.01f;
        int captured = 0;
    } navigation;
    TvfReader tvfReader;

    UiWindow* mainBG = nullptr;
    UiWindow* mainFG = nullptr;
    Script* currentScript = nullptr;
    char scriptPath[256] = "";
    char tvfDialogBuffer[251] = "";
    char pdeDialogBuffer[251] = "";
    std::vector<std::string> loadWarnings;

    Image* logoImage = nullptr;
    unsigned logoTexture = 0;
    int keyDown[256] = {};
    // Keys pressed as part of one of the Engine's own commands (Ctrl+G and
    // kin): their press and release belong to the command, not to the
    // performance or the take.
    int commandKeyDown[256] = {};

    void* instance = nullptr;
    platform::WindowHandle mainWindow = nullptr;

    // Takes and video: the recorder, the video file of a render, the render
    // settings and the render's progress.
    Recorder recorder;
    AviWriter aviWriter;
    int renderWidth = 320;
    int renderHeight = 240;
    int renderFrames = 30;
    char renderFileName[251] = "";
    int rendering = 0;
    int renderCurrentFrame = 0;
    int renderTotalFrames = 0;
    FrameRate renderFrameRate; // 30 frames a second unless a batch run says otherwise
    // Frames the performance ran undrawn before the first rendered one (a
    // batch render of a later chunk of a take); the sound track starts at
    // their end. Back to 0 when the render ends.
    int renderSkippedFrames = 0;
    // Batch runs draw only the video frames (no view on a screen) and report
    // on standard error instead of in message boxes.
    int renderHeadless = 0;
    // The render's sound track: the take's voice, a recording given as the
    // microphone (batch runs), the Record panel's audio file while it is
    // enabled, and the clip sounds the performance plays. A render with none
    // of them is video-only.
    SoundTrack renderSound;
    std::string renderVoiceFile;
    std::string takeAudioFile;
    // True when a loaded performance can start clip sounds.
    bool performanceUsesMedia() const;
    void prepareRenderSound();
    void writeRenderSound();
    bool renderSoundWarned = false;
    // How the last render ended, in words (also shown to the user).
    std::string renderOutcome;
    int renderFailed = 0;
    // The desktop panels, known only through what the Engine asks of them.
    // Declared after what they use (the recorder, the microphone), so they
    // go first.
    std::unique_ptr<DesktopPanels> panels;
    int showRecorderPanel();
    int showRenderPanel();
    // The render's frame count made to cover the take (at least one frame),
    // shown in the Render panel when it is open.
    void setRenderFramesFromTake();
    // Before the take is let go (quitting, loading another): when it changed
    // since it was last saved, asks Save / Don't Save / Cancel. True when the
    // caller may go on (saved, or let go), false when the user cancelled.
    bool confirmTakeSaved();
    // The render step: opens the video file, sets the clock to 0 and replays
    // the take from its start; each following frame is written until
    // renderTotalFrames are done.
    int startRender();

    // Manager slots: the Engine is itself the outermost manager.
    int init(Engine*) override { return 0; }
    int process() override;
    int draw() override { return render(); }
    int shutDown() override;

    int startUp(void* inst, platform::WindowHandle window);
    // Start-up's first application step: the desktop panels in the main
    // window, laid out, with the object list's page in front.
    void createPanels();
    int render();
    int resizeView(int width, int height);
    // Whether the view changes by itself: a performance, playback, a take
    // that plays, a render, moving pictures, clips, the microphone or the
    // diagnostic read-outs. Otherwise a frame only follows input.
    bool needsFrames() const;

    // Adds the function providers to the script manager in their fixed order.
    int registerProviders();

    // Keyboard from the main window: kind 0 character, 1 key down, 2 key up.
    int handleKey(int kind, int code, intptr_t keyData);
    // Whether a key pressed now, with the keys now held, is one of the
    // Engine's commands (a virtual-key code for kind 1, a character for kind 0).
    bool isCommandKey(int kind, int code) const;
    // Ctrl and a letter (its control character) typed while a control of the
    // panels has the keyboard: the Engine's command, if it is one, and never
    // a key of the performance or the take. -1 when it is no command.
    int handleShortcut(int code);
    // Mouse over the 3D view: kind 0 move, 1 button down, 2 button up.
    // Ctrl+Shift drag orbits the default camera, Shift drag pans, Ctrl drag dollies.
    int handleViewMouse(int kind, unsigned flags, int x, int y, int extra);
    // The mouse wheel over the view dollies the default camera: each notch
    // away from the user (delta 120) moves it a tenth closer to its target.
    int wheelView(int delta);
    // The 3D view alone: 0 in the main window, 1 full screen, 2 an 800 x 600 window.
    int setDetached(int mode);
    // Frames the visible scene with the default camera; -1 when another camera is current.
    int fitAll();
    // Puts the default camera back in front of the scene and frames it.
    int resetView();
    // Loads a TVF scene as the menu's import does.
    int loadTvf(const char* fileName);
    // The File menu: load a performance definition, import a scene, close.
    int loadPerformanceDefinition();
    int importTvf();
    // File > Import of other formats: converts in memory through
    // sceneConverter (set by the program) and loads the result as a TVF scene.
    int importScene();
    int importSceneFile(const char* path);
    // The imports' texture folder goes with the program.
    void removeImportFolder();
    SceneConverter sceneConverter = nullptr;
    char sceneDialogBuffer[251] = "";
    // While set, loadTvf reads these bytes instead of the file it names.
    const std::vector<unsigned char>* tvfBytes = nullptr;
    int confirmClearAll();
    int clearAll();
    // Compiles a performance definition as "mainScript" and runs its "OnLoad".
    int loadScript(const char* path);
    int showLoadWarnings();
    // A newly loaded scene in the play panel (frame range and rate, speed,
    // play mode, display options, cameras) and in the object list.
    void showSceneInPanels();
    // "BGs/FGs": shows or hides the backgrounds' and foregrounds' windows.
    void setBackgroundsShown(int on);
    int startPerformance();
    int stopPerformance();
    // One line telling how to start a loaded performance that is not running.
    void drawStartHint();
    void drawStatusOverlay();

  private:
    void createMainWindows();
    // Empties the texture library (scene load, Clear All) and loads the UI's
    // font texture again.
    void freeTextures();
    std::string fontTexturePath;
    // The scene in its windows, or the logo without a scene.
    void drawViewContents();
    // One frame of a render: drawn at the render size, read back, written.
    void renderVideoFrame();
    void finishRender();
    // later: the message waits until the view has been drawn once more.
    void reportRender(const std::string& text, bool failure, bool later = false);
    std::string renderNotice;
    bool renderNoticeFailure = false;
    platform::WindowHandle renderSurface = nullptr;
    ManualClock renderClock;
    bool renderOwnsClock = false;
    std::vector<uint8_t> renderPixels;
    int providersRegistered = 0;
    CameraObj* navigableCamera();
    void updateSceneTransforms();
    void createLogoTexture();
    void releaseLogo();
    const uint8_t* logoResource = nullptr;
    size_t logoResourceSize = 0;
};

// The program's one Engine. The program's shell (app/Program) owns it and
// installs it here for the time between making it and destroying it.
Engine& theEngine();
void setTheEngine(Engine* engine);
