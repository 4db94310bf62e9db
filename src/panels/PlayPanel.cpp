/*
 * Drives the play controls under the 3D view and keeps the panel's play state, the dialog's edits
 * and scroll bar, and the Engine's renderer settings in step. Controls report through onCommand
 * and onHScroll, which call the setters. The setters change the state and write back every control
 * except the one that reported. Setting the current frame also makes the Engine process and render
 * at once. Each setter has its own in-progress flag, so a call that comes back into it while it
 * runs returns 0 and changes nothing. The Engine pointer arrives as the dialog's init parameter
 * and may be null; then only the panel's own state and controls change.
 */
#include "panels/PlayPanel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "resources/AppResources.h"

using namespace platform;

namespace {
// Used by editInteger as both bounds, -kMaxFrame and kMaxFrame.
constexpr long kMaxFrame = 1000000000;
}

// Only picks the dialog template; the Engine is taken when the dialog is initialised.
PlayPanel::PlayPanel() {
    dialogTemplate = IDD_PLAY;
}

intptr_t PlayPanel::onInitDialog(LPARAM param) {
    // The init parameter carries the Engine pointer; it may be null, and the uses below check it.
    engine = reinterpret_cast<Engine*>(param);
    // Normal is marked whatever state.loop and state.pingPong hold.
    checkDlgButton(dialog, IDC_PLAY_NORMAL, 1);
    // The dialog opens on the values the panel already holds.
    writeNumber(IDC_PLAY_START, state.startFrame);
    writeNumber(IDC_PLAY_END, state.endFrame);
    writeNumber(IDC_PLAY_CURRENT, state.currentFrame);
    writeSeconds(IDC_PLAY_START_SECS, state.startFrame);
    writeSeconds(IDC_PLAY_END_SECS, state.endFrame);
    writeSeconds(IDC_PLAY_CURRENT_SECS, state.currentFrame);
    char text[64];
    // %f writes six decimals, so 30 fps shows as 30.000000.
    std::snprintf(text, sizeof text, "%f", state.fps);
    setDlgItemText(dialog, IDC_PLAY_FPS, text);
    std::snprintf(text, sizeof text, "%f", state.speed);
    setDlgItemText(dialog, IDC_PLAY_SPEED, text);
    updateScrollBar();
    // The renderer's check boxes are set only when there is a renderer; otherwise they keep the
    // template's state.
    if (engine && engine->renderer) {
        const Renderer& r = *engine->renderer;
        checkDlgButton(dialog, IDC_PLAY_LIGHTING, r.lighting);
        checkDlgButton(dialog, IDC_PLAY_WIREFRAME, r.wireframe);
        checkDlgButton(dialog, IDC_PLAY_TEXTURES, r.textures);
        checkDlgButton(dialog, IDC_PLAY_GEOMETRY, r.showGeometry);
        checkDlgButton(dialog, IDC_PLAY_GRID, r.showGrid);
        checkDlgButton(dialog, IDC_PLAY_CENTRES, r.showObjectCentres);
    }
    if (engine) checkDlgButton(dialog, IDC_PLAY_BGFG, engine->showBackgrounds);
    return 1;
}

intptr_t PlayPanel::onCommand(int id, unsigned code) {
    switch (id) {
    case IDC_PLAY_FORWARD:
        playForward();
        return 1;
    case IDC_PLAY_BACKWARD:
        playBackward();
        return 1;
    case IDC_PLAY_PAUSE:
        pause();
        return 1;
    case IDC_PLAY_STEP:
        stepForward();
        return 1;
    case IDC_PLAY_STEP_BACK:
        stepBack();
        return 1;
    case IDC_PLAY_TO_END:
        setFrame(state.endFrame);
        return 1;
    case IDC_PLAY_TO_START:
        setFrame(state.startFrame);
        return 1;
    case IDC_PLAY_CURRENT:
        // A change is applied as it stands, so typing 150 passes through 1 and 15 first.
        // fromEdit=1 keeps the setter from rewriting the edit being typed in.
        if (code == EN_CHANGE) setFrame(editInteger(id), 1);
        return 1;
    case IDC_PLAY_START:
        if (code == EN_CHANGE) setStart(editInteger(id), 1);
        return 1;
    case IDC_PLAY_END:
        if (code == EN_CHANGE) setEnd(editInteger(id), 1);
        return 1;
    case IDC_PLAY_FPS:
        if (code == EN_CHANGE) setFps(static_cast<float>(editNumber(id)), 1);
        return 1;
    case IDC_PLAY_SPEED:
        if (code == EN_CHANGE) setSpeed(static_cast<float>(editNumber(id)), 1);
        return 1;
    case IDC_PLAY_NORMAL:
        // Normal clears both flags; its unmark notification changes nothing.
        if (isDlgButtonChecked(dialog, id)) state.loop = state.pingPong = 0;
        return 1;
    case IDC_PLAY_LOOP:
        // Loop and ping-pong exclude each other: marking one clears the other, and unmarking
        // clears only itself.
        if (isDlgButtonChecked(dialog, id)) {
            state.loop = 1;
            state.pingPong = 0;
        } else {
            state.loop = 0;
        }
        return 1;
    case IDC_PLAY_PINGPONG:
        if (isDlgButtonChecked(dialog, id)) {
            state.pingPong = 1;
            state.loop = 0;
        } else {
            state.pingPong = 0;
        }
        return 1;
    case IDC_PLAY_RESET_FRAMES:
        resetFrameInfo();
        return 1;
    case IDC_PLAY_CAMERA:
        if (engine && engine->sceneSet) {
            // The camera is named by the combo's text, not its selected index.
            char name[kNameSize];
            getDlgItemText(dialog, id, name, sizeof name);
            engine->sceneSet->setCurrentCamera(name);
            // The next frame puts the current camera's name back in the box,
            // whether this one was taken or not.
            engine->shownCamera = nullptr;
            engine->shownCameraName[0] = 0;
        }
        return 1;
    case IDC_PLAY_RESET_VIEW:
        if (engine) engine->resetView();
        return 1;
    case IDC_PLAY_FIT_ALL:
        if (engine) engine->fitAll();
        return 1;
    case IDC_PLAY_GO:
        // fromUI=1 because the box already shows the new state.
        setGo(isDlgButtonChecked(dialog, id), 1);
        return 1;
    case IDC_PLAY_FULLSCREEN:
        if (engine) engine->setDetached(1);
        return 1;
    case IDC_PLAY_AUX:
        // The view's own window stays open beside the panels, so "Aux" is
        // pressed again to bring the view back.
        if (engine) engine->setDetached(engine->displayMode == 2 ? 0 : 2);
        return 1;
    case IDC_PLAY_LIGHTING:
    case IDC_PLAY_WIREFRAME:
    case IDC_PLAY_TEXTURES:
    case IDC_PLAY_GEOMETRY:
    case IDC_PLAY_GRID:
    case IDC_PLAY_CENTRES:
    case IDC_PLAY_BGFG:
        // All seven options share one path; the id picks the setting inside setDisplayOption.
        setDisplayOption(id, isDlgButtonChecked(dialog, id), 1);
        return 1;
    default:
        return 0;
    }
}

intptr_t PlayPanel::onHScroll(int id, unsigned code, int position) {
    // Only the frame scroll bar is handled; 0 passes any other bar on.
    if (id != IDC_PLAY_SCROLL) return 0;
    switch (code) {
    // The arrows move one frame, the trough a page (see pageStep), and the thumb goes to its
    // position. Each of these goes through setFrame's range check.
    case SB_LINELEFT:
        stepBack();
        break;
    case SB_LINERIGHT:
        stepForward();
        break;
    case SB_PAGELEFT:
        if (state.startFrame < state.currentFrame) setFrame(state.currentFrame - pageStep());
        break;
    case SB_PAGERIGHT:
        if (state.currentFrame < state.endFrame) setFrame(state.currentFrame + pageStep());
        break;
    case SB_THUMBPOSITION:
        setFrame(position);
        break;
    // While dragging, setFrame has already processed and drawn the frame. The playback step then
    // runs with engine->timing.now, and the view is drawn once more.
    case SB_THUMBTRACK:
        setFrame(position);
        if (engine) {
            engine->playback.playbackStep(engine->timing.now);
            engine->render();
        }
        break;
    default:
        break;
    }
    // Every code from this bar counts as handled, including those with no action.
    return 1;
}

int PlayPanel::setFrame(int frame, int fromEdit) {
    // A call that arrives while this one is still running returns 0 and changes nothing.
    if (inFrame_) return 0;
    // Frames outside start..end are refused, not clamped: with range 0..100, setFrame(150) returns
    // 0 and the frame stays.
    if (frame < state.startFrame || frame > state.endFrame) return 0;
    inFrame_ = 1;
    state.currentFrame = frame;
    // When the number came from the edit, the edit is left as typed; the seconds field and scroll
    // bar are always rewritten.
    if (!fromEdit) writeNumber(IDC_PLAY_CURRENT, frame);
    writeSeconds(IDC_PLAY_CURRENT_SECS, frame);
    updateScrollBar();
    // The new frame is shown at once; the nested pass's own frame step
    // returns here without doing anything.
    if (engine) {
        engine->process();
        engine->render();
    }
    inFrame_ = 0;
    return 1;
}

int PlayPanel::setStart(int frame, int fromEdit) {
    // The start may equal the end but not pass it; with end 100, setStart(101) returns 0.
    if (inStart_) return 0;
    if (frame > state.endFrame) return 0;
    inStart_ = 1;
    state.startFrame = frame;
    // Pulls the current frame up into the new range; setFrame already sees the new start, so
    // setStart(20) at frame 5 moves it to 20.
    if (state.currentFrame < state.startFrame) setFrame(state.startFrame);
    if (!fromEdit) writeNumber(IDC_PLAY_START, frame);
    writeSeconds(IDC_PLAY_START_SECS, frame);
    updateScrollBar();
    inStart_ = 0;
    return 1;
}

int PlayPanel::setEnd(int frame, int fromEdit) {
    if (inEnd_) return 0;
    if (frame < state.startFrame) return 0;
    inEnd_ = 1;
    state.endFrame = frame;
    // An end below the current frame sends it to the start, not the new end: range 0..100 at frame
    // 80, then setEnd(50), leaves frame 0.
    if (state.endFrame < state.currentFrame) setFrame(state.startFrame);
    if (!fromEdit) writeNumber(IDC_PLAY_END, frame);
    writeSeconds(IDC_PLAY_END_SECS, frame);
    updateScrollBar();
    inEnd_ = 0;
    return 1;
}

int PlayPanel::setFps(float value, int fromEdit) {
    // NaN and infinities, including the NaN editNumber gives for out-of-range text, are refused;
    // zero and negatives are accepted.
    if (inFps_ || !std::isfinite(value)) return 0;
    inFps_ = 1;
    // The seconds fields are not rewritten here; each picks up the new fps when its frame number
    // is next set.
    state.fps = value;
    if (!fromEdit) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", value);
        setDlgItemText(dialog, IDC_PLAY_FPS, text);
    }
    inFps_ = 0;
    return 1;
}

int PlayPanel::setSpeed(float value, int fromEdit) {
    if (inSpeed_ || !std::isfinite(value)) return 0;
    inSpeed_ = 1;
    state.speed = value;
    if (!fromEdit) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", value);
        setDlgItemText(dialog, IDC_PLAY_SPEED, text);
    }
    inSpeed_ = 0;
    return 1;
}

int PlayPanel::setRange(int start, int end) {
    // An inverted range is refused before anything changes.
    if (end < start) return 0;
    // Each setter checks against the other end of the old range.
    if (start > state.endFrame) {
        // Old 0..100, new 200..300: setStart(200) would be refused against end 100, so the end
        // moves first.
        setEnd(end);
        setStart(start);
    } else {
        // Old 0..100, new -50..-10: setEnd(-10) would be refused against start 0, so the start
        // moves first.
        setStart(start);
        setEnd(end);
    }
    // The current frame is then put on the new start, even if it already lay inside the range.
    setFrame(start);
    return 1;
}

void PlayPanel::playForward() {
    // A second press in the same direction returns early, so the running segment keeps its start.
    // A press in the other direction starts a new segment. Without an Engine nothing happens.
    if ((state.playing && state.direction == 1) || !engine) return;
    state.playing = 1;
    state.direction = 1;
    // The segment is anchored at the frame and engine time of the press.
    state.segmentStartFrame = state.currentFrame;
    state.segmentStartTime = engine->timing.now;
}

void PlayPanel::playBackward() {
    if ((state.playing && state.direction == -1) || !engine) return;
    state.playing = 1;
    state.direction = -1;
    state.segmentStartFrame = state.currentFrame;
    state.segmentStartTime = engine->timing.now;
}

void PlayPanel::stepForward() {
    // Stops at the end rather than wrapping; loop mode plays no part in stepping.
    if (state.currentFrame < state.endFrame) setFrame(state.currentFrame + 1);
}

void PlayPanel::stepBack() {
    if (state.startFrame < state.currentFrame) setFrame(state.currentFrame - 1);
}

int PlayPanel::pageStep() const {
    // A page is a tenth of the span and at least 10 frames: 0..250 gives 25, while 0..99 and 0..50
    // give 10.
    const int span = state.endFrame - state.startFrame;
    return span >= 100 ? span / 10 : 10;
}

int PlayPanel::setGo(int on, int fromUI) {
    if (inGo_) return 0;
    inGo_ = 1;
    // From code, the check box is written before the performance starts or stops.
    if (!fromUI) checkDlgButton(dialog, IDC_PLAY_GO, on ? 1 : 0);
    if (engine) {
        if (on)
            engine->startPerformance();
        else
            engine->stopPerformance();
    }
    inGo_ = 0;
    return 1;
}

void PlayPanel::setPlayMode(int type) {
    // Types 1 and 2 both mean Loop, and any other type means Normal. Ping-pong is always cleared,
    // so type 2 marks Loop, not Ping-pong.
    const bool looping = type == 1 || type == 2;
    checkDlgButton(dialog, IDC_PLAY_NORMAL, looping ? 0 : 1);
    checkDlgButton(dialog, IDC_PLAY_LOOP, looping ? 1 : 0);
    checkDlgButton(dialog, IDC_PLAY_PINGPONG, 0);
    // The mode follows the mark, so what is shown is what plays.
    state.loop = looping ? 1 : 0;
    state.pingPong = 0;
}

void PlayPanel::saveFrameInfo() {
    // Records the current range as the one Reset Frame Info returns to.
    defaultStart = state.startFrame;
    defaultEnd = state.endFrame;
}

void PlayPanel::resetFrameInfo() {
    // Playback stops before the range and frame go back to the saved ones; the frame ends on the
    // saved start.
    pause();
    setStart(defaultStart);
    setEnd(defaultEnd);
    setFrame(defaultStart);
}

int PlayPanel::setDisplayOption(int id, int value, int fromUI) {
    if (inOption_) return 0;
    // A click with no Engine changes nothing. A call from code still sets the box even without an
    // Engine.
    if (fromUI && !engine) return 0;
    inOption_ = 1;
    if (!fromUI) checkDlgButton(dialog, id, value ? 1 : 0);
    // Without a renderer, the six renderer options only change their check box; BGs/FGs needs only
    // the Engine.
    Renderer* r = engine ? engine->renderer : nullptr;
    switch (id) {
    case IDC_PLAY_LIGHTING:
        if (r) r->setLighting(value);
        break;
    case IDC_PLAY_WIREFRAME:
        if (r) r->setWireframe(value);
        break;
    case IDC_PLAY_TEXTURES:
        if (r) r->setTextures(value);
        break;
    case IDC_PLAY_GEOMETRY:
        if (r) r->setShowGeometry(value);
        break;
    case IDC_PLAY_GRID:
        if (r) r->setShowGrid(value);
        break;
    case IDC_PLAY_CENTRES:
        if (r) r->setShowObjectCentres(value);
        break;
    case IDC_PLAY_BGFG:
        if (engine) engine->setBackgroundsShown(value);
        break;
    default:
        break;
    }
    inOption_ = 0;
    return 1;
}

void PlayPanel::clearCameras() {
    listReset(dialog, IDC_PLAY_CAMERA);
    setDlgItemText(dialog, IDC_PLAY_CAMERA, "");
}

void PlayPanel::addCamera(const char* name) {
    listAddString(dialog, IDC_PLAY_CAMERA, name ? name : "");
}

void PlayPanel::selectCamera(int index) {
    listSetCurSel(dialog, IDC_PLAY_CAMERA, index);
}

void PlayPanel::selectCameraByName(const char* name) {
    if (!name) return;
    char text[kNameSize + 1];
    const int n = listCount(dialog, IDC_PLAY_CAMERA);
    for (int i = 0; i < n; ++i) {
        listGetText(dialog, IDC_PLAY_CAMERA, i, text, sizeof text);
        if (compareNoCase(text, name) == 0) {
            listSetCurSel(dialog, IDC_PLAY_CAMERA, i);
            return;
        }
    }
}

void PlayPanel::writeNumber(int id, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    setDlgItemText(dialog, id, text);
}

void PlayPanel::writeSeconds(int id, int frame) {
    char text[64];
    // Frames become seconds at the current fps: frame 90 at 30 fps shows "    3.00". With fps zero
    // or negative, the frame number itself is shown.
    const double seconds = state.fps > 0.0f ? frame / static_cast<double>(state.fps) : frame;
    std::snprintf(text, sizeof text, "%8.2f", seconds);
    setDlgItemText(dialog, id, text);
}

void PlayPanel::updateScrollBar() {
    // The scroll range always matches start..end, and the thumb the current frame.
    setScrollRange(dialog, IDC_PLAY_SCROLL, state.startFrame, state.endFrame);
    setScrollPos(dialog, IDC_PLAY_SCROLL, state.currentFrame);
}

double PlayPanel::editNumber(int id) const {
    char text[20];
    // Only the first 19 characters are read; text with no number reads as 0.
    getDlgItemText(dialog, id, text, sizeof text);
    const double value = std::strtod(text, nullptr);
    // Out of a float's range counts as not a number, which the setters ignore.
    return std::fabs(value) <= 3.0e38 ? value : NAN;
}

int PlayPanel::editInteger(int id) const {
    char text[20];
    getDlgItemText(dialog, id, text, sizeof text);
    // Held to a billion frames either way, so that frame arithmetic (pages,
    // steps) stays inside an int.
    const long value = std::strtol(text, nullptr, 10);
    // "5000000000" reads as 1000000000, and "-7" stays -7.
    return static_cast<int>(value < -kMaxFrame ? -kMaxFrame : value > kMaxFrame ? kMaxFrame : value);
}
