#pragma once
// The information windows of the "MIDI" and "OSC" sources on the Controllers
// page. "MIDI Control" lists the MIDI input ports and opens the one chosen; on
// a machine with no MIDI system it says so and the source stays silent. "OSC
// Control" sets the UDP port and whether other machines may send, and says
// where the source listens or why it cannot.
#include "panels/DialogPanel.h"

class MidiPanel : public DialogPanel {
  public:
    MidiPanel();
    int onSize(int width, int height, int sizeType) override;
    // Fits the window and asks the MIDI system for its ports again.
    void refresh() override;
    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    // The status line as shown.
    void showStatus();
};

class OscPanel : public DialogPanel {
  public:
    OscPanel();
    int onSize(int width, int height, int sizeType) override;
    void refresh() override;
    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    void showStatus();
};
