#pragma once
// What the Engine asks of the desktop panels around the 3D view. The panels
// implement it (panels/PanelSet.h) and the Engine knows them only through it:
// the panels use the whole Engine, and the Engine includes no panel.
#include <memory>

#include "platform/Win.h"

class Engine;
class PlayControls;
class SceneSet;

class DesktopPanels {
  public:
    virtual ~DesktopPanels() = default;

    // Makes the docked panels' windows in the main window (none without one:
    // tests and batch runs still have the panels, windowless), lays them out
    // and puts the object list's page in front.
    virtual void create(void* instance, platform::WindowHandle mainWindow) = 0;
    // The window the scene is drawn in; null without windows.
    virtual platform::WindowHandle viewWindow() const = 0;
    // 0 docked, 1 full screen, 2 the view in a window of its own.
    virtual void setDisplayMode(int mode) = 0;

    // The play controls: the state the playback step advances.
    virtual PlayControls& playControls() = 0;
    // The morph list's "View Shapes": while on, playback leaves the weights alone.
    virtual const int* viewShapes() const = 0;
    // Starts or stops the performance through "Go", so the box follows.
    virtual void setGo(int on) = 0;
    // Shows a camera as the current one in the camera list.
    virtual void showCamera(const char* name) = 0;
    // A newly loaded scene: its frame range, rate and cameras in the play
    // controls, the display options back to their defaults, its objects listed.
    virtual void showScene(const SceneSet& scene) = 0;
    // The scene was emptied: the object list follows.
    virtual void sceneCleared() = 0;
    // The first object selected in the object list; false when none is.
    virtual bool firstSelectedName(char* name, int size) const = 0;

    // The Record window: shown (made on first show); saveTake asks for a file
    // name and saves the take, true when it was saved.
    virtual void showRecorder() = 0;
    virtual bool saveTake() = 0;
    // The Render window, made on first show, and what a render tells it.
    virtual bool renderWindowMade() const = 0;
    virtual void showRender() = 0;
    virtual void renderSettingsChanged() = 0;
    virtual void renderStarted() = 0;
    virtual void renderProgress(int frame) = 0;
};

// The program's panels for an Engine; defined with the panels.
std::unique_ptr<DesktopPanels> makeDesktopPanels(Engine& engine);
