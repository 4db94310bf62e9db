#include "panels/PanelSet.h"

#include <initializer_list>

#include "engine/Engine.h"
#include "panels/MicPanel.h"
#include "resources/AppResources.h"
#include "scene/CameraObj.h"

std::unique_ptr<DesktopPanels> makeDesktopPanels(Engine& engine) {
    return std::make_unique<PanelSet>(engine);
}

PanelSet& panelsOf(Engine& engine) {
    // makeDesktopPanels is the only maker of an Engine's panels.
    return static_cast<PanelSet&>(*engine.panels);
}

const PanelSet& panelsOf(const Engine& engine) {
    return static_cast<const PanelSet&>(*engine.panels);
}

PanelSet::PanelSet(Engine& engine) : micPanel(new MicPanel), engine_(engine) {
    // Without windows (tests, batch runs) the panels still reach the Engine.
    for (Panel* p : std::initializer_list<Panel*>{&playPanel, &viewPanel, &tabsPanel, &morphPanel,
                                                  micPanel.get(), &controllerPanel, &objectPanel})
        p->engine = &engine;
}

void PanelSet::create(void* instance, platform::WindowHandle mainWindow) {
    // The play and view panels and the page switch sit in the main window;
    // the three lists inside the page switch's window.
    playPanel.init(instance, mainWindow, 0);
    viewPanel.init(instance, mainWindow, 0);
    tabsPanel.init(instance, mainWindow, 0);
    if (mainWindow) {
        playPanel.show();
        viewPanel.show();
        tabsPanel.show();
    }
    for (DialogPanel* p : std::initializer_list<DialogPanel*>{&morphPanel, &controllerPanel, &objectPanel}) {
        p->init(instance, tabsPanel.window, 0);
        if (tabsPanel.window) p->show();
    }
    // The top-level panels make their windows when first shown.
    micPanel->init(instance, mainWindow, 2);
    layoutPanels(&engine_, 0);
    tabsPanel.showPage(0);
}

namespace {
// A time in frames, truncated; kept inside what an int holds.
int framesOf(float seconds, float fps) {
    const double frames = static_cast<double>(seconds) * fps;
    if (!(frames > -1.0e9)) return -1000000000;
    if (frames > 1.0e9) return 1000000000;
    return static_cast<int>(frames);
}
} // namespace

void PanelSet::showScene(const SceneSet& scene) {
    int start = 0, end = 0;
    if (scene.animated) {
        playPanel.setFps(scene.fps);
        start = framesOf(scene.startTime, scene.fps);
        end = framesOf(scene.endTime, scene.fps);
    }
    playPanel.setRange(start, end);
    playPanel.saveFrameInfo();
    playPanel.setSpeed(1.0f);
    playPanel.setPlayMode(0);
    playPanel.setDisplayOption(IDC_PLAY_WIREFRAME, 0);
    playPanel.setDisplayOption(IDC_PLAY_LIGHTING, 1);
    playPanel.setDisplayOption(IDC_PLAY_TEXTURES, 1);
    playPanel.setDisplayOption(IDC_PLAY_CENTRES, 0);
    playPanel.setDisplayOption(IDC_PLAY_GEOMETRY, 1);
    playPanel.setDisplayOption(IDC_PLAY_BGFG, 1);
    playPanel.clearCameras();
    for (int i = 0; i < scene.cameraCount && i < kMaxSceneCameras; ++i)
        if (scene.cameras[i]) playPanel.addCamera(scene.cameras[i]->name);
    playPanel.selectCameraByName("_defaultCamera_");
    objectPanel.rebuildSorted();
}

void PanelSet::showRecorder() {
    showTopLevelPanel(recorderPanel, &engine_, engine_.instance, engine_.mainWindow);
}

bool PanelSet::saveTake() {
    if (!recorderPanel) showRecorder();
    // A cancelled or failed save keeps the take.
    return recorderPanel && recorderPanel->saveTake();
}

void PanelSet::showRender() {
    showTopLevelPanel(renderPanel, &engine_, engine_.instance, engine_.mainWindow);
}

void PanelSet::renderSettingsChanged() {
    if (renderPanel) renderPanel->writeSettings();
}

void PanelSet::renderStarted() {
    if (renderPanel) renderPanel->hide();
}

void PanelSet::renderProgress(int frame) {
    if (renderPanel) renderPanel->showCurrentFrame(frame);
}
