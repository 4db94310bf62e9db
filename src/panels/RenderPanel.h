#pragma once
// The Render panel: the frame size, the number of frames and the output file
// of a render, and the button that starts it.
#include "panels/DialogPanel.h"

class RenderPanel : public DialogPanel {
  public:
    RenderPanel();

    char fileDialogBuffer[251] = "";

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    void refresh() override;
    // The "Curr Frame" read-out.
    void showCurrentFrame(int frame);
    // Writes the Engine's render settings into the edits.
    void writeSettings();

  private:
    int settingText_ = 0; // the panel writes its own edits: no change comes back
};
