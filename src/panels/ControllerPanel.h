#pragma once
// The live input sources by name, each with its "Enable" box; "Display Info"
// opens the information panel of a source that has one.
#include <memory>

#include "panels/DialogPanel.h"

class EventSource;

class ControllerPanel : public DialogPanel {
  public:
    ControllerPanel();

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;

    // Enables or disables the selected source; the check box follows unless
    // the call came from it.
    int setEnabled(int on, int fromUI = 0);
    // Shows why the selected source hears nothing (a microphone without a
    // device) under its Enable box, and in the Microphone Control window.
    void showStatus();
    // The event source of the selected entry, or null.
    EventSource* selectedSource() const;

  private:
    void selectionChanged();
    template <typename P> void showInfoPanel(std::unique_ptr<Panel>& slot);
    int inEnable_ = 0;
};
