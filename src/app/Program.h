#pragma once
// The one owner of the program's process-wide objects: the Engine (with its
// managers, panels and media players) and the window system it draws into.
// Their end is one fixed order instead of the order in which statics happen
// to be destroyed after main returns:
//   1. the Engine's shutDown, when it was started;
//   2. the Engine itself: its panels destroy their windows while the window
//      list, the GL context and GStreamer still exist;
//   3. the windows still open and the video (SDL, GL, the UI);
//   4. the window system's own state.
#include <memory>

#include "engine/SceneConverter.h"
#include "platform/Win.h"

class Engine;

class Program {
  public:
    explicit Program(SceneConverter converter = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Engine& engine() { return *engine_; }
    // Starts the Engine on the main window; shutDown then belongs to the
    // Program.
    void startEngine(void* instance, platform::WindowHandle mainWindow);
    // Steps 1 to 4 above, once; the destructor does it when nobody did.
    void shutDown();

  private:
    std::unique_ptr<Engine> engine_;
    bool started_ = false;
    bool ended_ = false;
};
