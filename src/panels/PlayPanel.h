#pragma once
// The transport below the 3D view: play forward and backward, pause, step,
// the ends, the frame scroll bar, start, end and current frame with their
// times, frames per second and speed, normal, loop or ping-pong; the camera
// list, the view buttons, the performance switch "Go", the display modes and
// the renderer's display options. It owns the play state that the Engine's
// playback step advances.
#include "panels/DialogPanel.h"
#include "scene/Playback.h"

class PlayPanel : public DialogPanel, public PlayControls {
  public:
    PlayPanel();

    // The scene's own frame range, kept for "Reset Frame Info".
    int defaultStart = 0;
    int defaultEnd = 100;

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    intptr_t onHScroll(int id, unsigned code, int position) override;

    // The setters: a call that does not come from the control also writes
    // the control. Values outside the allowed range are ignored.
    int setFrame(int frame, int fromEdit = 0) override;
    int setStart(int frame, int fromEdit = 0);
    int setEnd(int frame, int fromEdit = 0);
    int setFps(float value, int fromEdit = 0);
    int setSpeed(float value, int fromEdit = 0);
    // Sets the range start..end whatever the old one was, and shows start.
    int setRange(int start, int end);

    void playForward();
    void playBackward();
    void pause() { state.playing = 0; }
    void stepForward();
    void stepBack();
    // The frames a page of the scroll bar moves.
    int pageStep() const;

    // Starts or stops the performance; the check box follows unless the
    // call came from it.
    int setGo(int on, int fromUI = 0);
    // 0 "Normal", 1 and 2 "Loop" (a scene's play type).
    void setPlayMode(int type);
    void saveFrameInfo();
    void resetFrameInfo();

    // The renderer's display options by control id ("Lighting", "Wireframe",
    // "Textures", "Obj Geom.", "Show Grid", "Obj Center") and "BGs/FGs".
    int setDisplayOption(int id, int value, int fromUI = 0);

    // The camera list.
    void clearCameras();
    void addCamera(const char* name);
    void selectCamera(int index);
    // Selects the first entry that matches, ignoring case; no match leaves
    // the selection as it is.
    void selectCameraByName(const char* name);

  private:
    void writeNumber(int id, int value);
    void writeSeconds(int id, int frame);
    void updateScrollBar();
    // The number typed into an edit (its first 19 characters).
    double editNumber(int id) const;
    int editInteger(int id) const;

    int inFrame_ = 0, inStart_ = 0, inEnd_ = 0, inFps_ = 0, inSpeed_ = 0, inGo_ = 0, inOption_ = 0;
};
