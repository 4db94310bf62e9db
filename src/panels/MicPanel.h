#pragma once
// "Microphone Control": chooses the input device and sets how the level
// becomes the mouth opening (the volume range, the jitter filter) and whether
// the waveform display is drawn over the scene; it shows the weights of the
// five vowels as bars that follow each buffer. A top-level window; its
// dialog reads the current settings each time it is made.
#include "panels/DialogPanel.h"
#include "panels/ScrollbarSet.h"

class MicInput;
class MicSource;

class MicPanel : public DialogPanel {
  public:
    MicPanel();
    ~MicPanel() override;

    int onSize(int width, int height, int sizeType) override;
    // Fits the window to the dialog and refills the device list.
    void refresh() override;
    // Unless the call comes from the check box itself, sets the check box;
    // always sets the source's display flag.
    void setDisplayWaveforms(int on, int fromUI);
    // Sets the five vowel bars from the recognizer's weights (0..100).
    void showVowels();

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    intptr_t onHScroll(int id, unsigned code, int position) override;

    ScrollbarSet scrollbars;

    // Why the microphone hears nothing, when it does not (no device).
    void showStatus();

  private:
    MicInput* input() const;
    MicSource* source() const;
    bool settingDisplay_ = false;
};
