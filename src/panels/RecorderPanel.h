#pragma once
// The Record panel: starts, pauses and stops the take, chooses which input is
// recorded and played, loads, merges, saves and resets takes, and opens the
// Render panel. It shows the recorder's time, its number of events and the
// events played since Stop. It also plays a sound file along with the take:
// the clip belongs to the panel object, so it keeps playing, and stays
// loaded, while the panel's window is closed.
#include "panels/DialogPanel.h"
#include "platform/MediaPlayer.h"
#include "recording/Recorder.h"

class RecorderPanel : public DialogPanel, public RecorderListener {
  public:
    RecorderPanel();
    ~RecorderPanel() override;

    char takeFileName[251] = "";
    char audioFileName[251] = "";
    // The sound played with the take ("Audio" group); opened without a picture.
    platform::MediaPlayer audioClip;

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    void onDestroy() override;
    void refresh() override;

    // The Save of the Recording group: the file dialog, then the take into
    // the chosen file. True when it was saved.
    bool saveTake();

    void eventCountChanged(const Recorder& recorder) override;
    void frameStepped(const Recorder& recorder) override;

  private:
    Recorder* recorder() const;
    // The line under the controls: why nothing is recorded, when it is not.
    void showStatus();
    // The file dialogs of Load, Merge and Save; 1 when a name was chosen.
    int chooseTake(const char* title, bool mustExist);
    // The "Load" of the Audio group: a file dialog, then the clip.
    void loadAudio();
    void showAudioLength();
    void showEventCount();
};
