/*
 * Connects a dialog to the Engine's microphone input and microphone source. The constructor sets
 * up a top-level dialog. onInitDialog loads the source's threshold, maximum and filter length into
 * three scroll bars and hooks the input's per-buffer callback, so showVowels runs after each
 * measured buffer. Scroll positions are turned back into the source's values, and picking a list
 * entry selects the input device and shows its problem text. input() and source() return null when
 * there is no Engine, and the handlers check for that. The destructor removes the hook only while
 * it still points at this panel.
 */
#include "panels/MicPanel.h"

#include "engine/Engine.h"
#include "platform/Window.h"
#include "resources/MicDialog.h"

using namespace platform;

namespace {
// Matches the input's buffer hook; context is the panel registered in onInitDialog. The input
// argument is unused because showVowels reads the Engine's input itself.
void vowelsMeasured(void* context, const MicInput& input) {
    (void)input;
    static_cast<MicPanel*>(context)->showVowels();
}
} // namespace

MicPanel::MicPanel() {
    registerMicDialogTemplate();
    dialogTemplate = IDD_MICPANEL;
    caption = "Microphone Control";
    // Through Panel::styleOfKind, kind 2 makes an overlapped window with caption and frame.
    kind = 2;
    // Right of the lists, so the Controllers page's "Enable" stays in sight.
    homeX = 244;
}

MicPanel::~MicPanel() {
    // The microphone outlives the panel in the Engine; it must not call back.
    MicInput* in = input();
    // Checking the context leaves alone a hook that some other owner installed later.
    if (in && in->bufferContext == this) {
        in->bufferHook = nullptr;
        in->bufferContext = nullptr;
    }
}

MicInput* MicPanel::input() const {
    return engine ? &engine->micInput : nullptr;
}

MicSource* MicPanel::source() const {
    return engine ? &engine->micSource : nullptr;
}

int MicPanel::onSize(int width, int height, int sizeType) {
    (void)width, (void)height, (void)sizeType;
    fitToDialog(false);
    // Returning 0 keeps panelWindowProc from also passing WM_SIZE to the default procedure.
    return 0;
}

void MicPanel::showStatus() {
    MicInput* in = input();
    if (dialog && in) setDlgItemText(dialog, IDC_MIC_STATUS, in->problem().c_str());
}

void MicPanel::refresh() {
    fitToDialog(true);
    // A tool window: Esc puts it away.
    if (window) setCloseOnEscape(window, true);
    MicInput* in = input();
    if (!dialog || !in) return;
    showStatus();
    listReset(dialog, IDC_MIC_DEVICE);
    for (int i = 0; i < in->deviceCount(); ++i)
        listAddString(dialog, IDC_MIC_DEVICE, in->deviceName(i));
    // Entries were added in device order, so list index i is device i.
    listSetCurSel(dialog, IDC_MIC_DEVICE, in->deviceIndex);
}

void MicPanel::showVowels() {
    MicInput* in = input();
    if (!dialog || !in) return;
    // Weights become positions by scaling and rounding: 0.426 gives 42.6 + 0.5 = 43.1, which
    // truncates to 43, inside the 0..100 range set in onInitDialog.
    for (int v = 0; v < VowelRecognizer::kVowels; ++v)
        setScrollPos(dialog, IDC_MIC_VOWEL_FIRST + v, static_cast<int>(in->vowels.weight(v) * 100.0f + 0.5f));
}

void MicPanel::setDisplayWaveforms(int on, int fromUI) {
    // Guards against re-entry while the check box and the source are both being updated.
    if (settingDisplay_) return;
    settingDisplay_ = true;
    if (!fromUI && dialog) checkDlgButton(dialog, IDC_MIC_WAVEFORMS, on ? 1 : 0);
    if (MicSource* s = source()) s->setDisplayWaveforms(on);
    settingDisplay_ = false;
}

intptr_t MicPanel::onInitDialog(LPARAM param) {
    // A zero param keeps the Engine that PanelSet's constructor already set.
    if (param) engine = reinterpret_cast<Engine*>(param);
    scrollbars.attach(dialog);
    scrollbars.clear();
    MicSource* s = source();
    if (!s) return 1;
    // Positions are hundredths, truncated: a threshold of 0.256 starts at 25.
    scrollbars.add(IDC_MIC_THRESHOLD, 0, 100, static_cast<int>(s->threshold * 100.0f), IDC_MIC_THRESHOLD_TEXT,
                   0);
    scrollbars.add(IDC_MIC_MAXIMUM, 0, 100, static_cast<int>(s->maximum * 100.0f), IDC_MIC_MAXIMUM_TEXT, 0);
    scrollbars.add(IDC_MIC_FRAMES, 0, MicSource::kFilterCapacity, s->filterLength, IDC_MIC_FRAMES_TEXT, 0);
    checkDlgButton(dialog, IDC_MIC_WAVEFORMS, s->displayWaveforms ? 1 : 0);
    for (int v = 0; v < VowelRecognizer::kVowels; ++v)
        setScrollRange(dialog, IDC_MIC_VOWEL_FIRST + v, 0, 100);
    // The bars follow every measured buffer while the dialog exists; the
    // panel lives as long as the Engine, and the hook checks for the dialog.
    if (MicInput* in = input()) {
        // The hook is installed again each time the dialog is made, with this panel as its
        // context.
        in->bufferHook = vowelsMeasured;
        in->bufferContext = this;
    }
    showVowels();
    return 1;
}

intptr_t MicPanel::onCommand(int id, unsigned code) {
    (void)code;
    if (id == IDC_MIC_WAVEFORMS) {
        setDisplayWaveforms(isDlgButtonChecked(dialog, IDC_MIC_WAVEFORMS), 1);
        return 1;
    }
    if (id == IDC_MIC_DEVICE) {
        // Any notification: the device under the selection is the one wanted.
        const int selected = listGetCurSel(dialog, IDC_MIC_DEVICE);
        // A negative selection (no entry picked) selects nothing, but the status is still shown
        // for the current device.
        if (MicInput* in = input(); in && selected >= 0) in->selectDevice(selected);
        showStatus();
        return 1;
    }
    return 0;
}

intptr_t MicPanel::onHScroll(int id, unsigned code, int position) {
    int pos = position;
    // The position is applied only when scrollbars.handle returns 0; any other result reports the
    // message as unhandled.
    if (scrollbars.handle(id, code, &pos) != 0) return 0;
    MicSource* s = source();
    if (!s) return 0;
    // Position 37 sets a threshold or maximum of 0.37; the filter length takes the position
    // unchanged, in 0..kFilterCapacity.
    if (id == IDC_MIC_THRESHOLD)
        s->setThreshold(static_cast<float>(pos) / 100.0f);
    else if (id == IDC_MIC_MAXIMUM)
        s->setMaximum(static_cast<float>(pos) / 100.0f);
    else if (id == IDC_MIC_FRAMES)
        s->setFilterLength(pos);
    return 1;
}
