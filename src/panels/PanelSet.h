#pragma once
// The program's desktop panels, owned together: the play controls and the
// view in the main window, the page switch with its three lists, and the
// top-level windows made when first shown.
#include <memory>

#include "engine/DesktopPanels.h"
#include "panels/ControllerPanel.h"
#include "panels/MorphPanel.h"
#include "panels/ObjectPanel.h"
#include "panels/PlayPanel.h"
#include "panels/RecorderPanel.h"
#include "panels/RenderPanel.h"
#include "panels/TabsPanel.h"
#include "panels/ViewPanel.h"

class PanelSet : public DesktopPanels {
  public:
    explicit PanelSet(Engine& engine);
    PanelSet(const PanelSet&) = delete;
    PanelSet& operator=(const PanelSet&) = delete;

    // Made in this order, and let go in the reverse one.
    PlayPanel playPanel;
    ViewPanel viewPanel;
    TabsPanel tabsPanel;
    MorphPanel morphPanel;
    std::unique_ptr<Panel> micPanel;
    // The MIDI and OSC windows of the Controllers page, made when first shown.
    std::unique_ptr<Panel> midiPanel;
    std::unique_ptr<Panel> oscPanel;
    ControllerPanel controllerPanel;
    ObjectPanel objectPanel;
    // The Record and Render windows, made when first shown.
    std::unique_ptr<RecorderPanel> recorderPanel;
    std::unique_ptr<RenderPanel> renderPanel;

    void create(void* instance, platform::WindowHandle mainWindow) override;
    platform::WindowHandle viewWindow() const override { return viewPanel.window; }
    void setDisplayMode(int mode) override { viewPanel.setDisplayMode(mode); }
    PlayControls& playControls() override { return playPanel; }
    const int* viewShapes() const override { return &morphPanel.viewShapes; }
    void setGo(int on) override { playPanel.setGo(on); }
    void showCamera(const char* name) override { playPanel.selectCameraByName(name); }
    void showScene(const SceneSet& scene) override;
    void sceneCleared() override { objectPanel.rebuildSorted(); }
    bool firstSelectedName(char* name, int size) const override {
        return objectPanel.firstSelectedName(name, size);
    }
    void showRecorder() override;
    bool saveTake() override;
    bool renderWindowMade() const override { return renderPanel != nullptr; }
    void showRender() override;
    void renderSettingsChanged() override;
    void renderStarted() override;
    void renderProgress(int frame) override;

  private:
    Engine& engine_;
};

// The panels of an Engine, which made them with makeDesktopPanels.
PanelSet& panelsOf(Engine& engine);
const PanelSet& panelsOf(const Engine& engine);
