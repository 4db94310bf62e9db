/*
 * Runs the Controllers page, which lists six source names with an Enable box and an info button.
 * Choosing a name resolves it through the Engine's event dispatcher and shows that source's
 * enabled state. Enable switches the source and then updates any open MIDI or OSC window and the
 * microphone status. The MIDI and OSC windows are made by showInfoPanel on first use and kept in
 * the Engine's panel set.
 */
#include "panels/ControllerPanel.h"

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "input/EventSource.h"
#include "panels/ControllerInfoPanels.h"
#include "panels/MicPanel.h"
#include "resources/AppResources.h"
#include "panels/PanelSet.h"

using namespace platform;

ControllerPanel::ControllerPanel() {
    dialogTemplate = IDD_CONTROLLERS;
}

intptr_t ControllerPanel::onInitDialog(LPARAM param) {
    engine = reinterpret_cast<Engine*>(param);
    // selectedSource() resolves these texts through the dispatcher's findSource. A name that
    // resolves to no source gets a disabled Enable box.
    for (const char* name : {"KBD", "MOUSE", "MIC", "TIMER", "MIDI", "OSC"})
        listAddString(dialog, IDC_CTL_LIST, name);
    return 1;
}

intptr_t ControllerPanel::onCommand(int id, unsigned code) {
    switch (id) {
    case IDC_CTL_LIST:
        if (code == LBN_SELCHANGE) selectionChanged();
        return 1;
    case IDC_CTL_ENABLE:
        // fromUI is 1 because the box already shows the new state.
        setEnabled(isDlgButtonChecked(dialog, id), 1);
        return 1;
    case IDC_CTL_INFO: {
        char name[32];
        listGetText(dialog, IDC_CTL_LIST, listGetCurSel(dialog, IDC_CTL_LIST), name, sizeof name);
        // The microphone window is only shown when it already exists, while the MIDI and OSC
        // windows are made here on demand.
        if (compareNoCase(name, "MIC") == 0 && engine && panelsOf(*engine).micPanel)
            panelsOf(*engine).micPanel->show();
        if (compareNoCase(name, "MIDI") == 0 && engine) showInfoPanel<MidiPanel>(panelsOf(*engine).midiPanel);
        if (compareNoCase(name, "OSC") == 0 && engine) showInfoPanel<OscPanel>(panelsOf(*engine).oscPanel);
        return 1;
    }
    default:
        return 0;
    }
}

// The MIDI and OSC windows are made on their first show and then kept.
template <typename P> void ControllerPanel::showInfoPanel(std::unique_ptr<Panel>& slot) {
    if (!slot) {
        slot.reset(new P());
        // The engine is set before init so that createContents hands it on as the dialog's
        // WM_INITDIALOG parameter.
        slot->engine = engine;
        slot->init(engine->instance, engine->mainWindow, 2);
    }
    slot->show();
}

EventSource* ControllerPanel::selectedSource() const {
    if (!engine) return nullptr;
    char name[32];
    // With no row selected the index is -1, and the text cannot be read.
    if (listGetText(dialog, IDC_CTL_LIST, listGetCurSel(dialog, IDC_CTL_LIST), name, sizeof name) < 0)
        return nullptr;
    return engine->eventDispatcher.sourceAt(engine->eventDispatcher.findSource(name));
}

void ControllerPanel::selectionChanged() {
    EventSource* source = selectedSource();
    if (!source) {
        // A source this build does not have: nothing to enable, no info.
        checkDlgButton(dialog, IDC_CTL_ENABLE, 0);
        enableControl(dialog, IDC_CTL_ENABLE, false);
        showControl(dialog, IDC_CTL_INFO, false);
        return;
    }
    enableControl(dialog, IDC_CTL_ENABLE, true);
    // This also calls the source's enable() with its current state, and ticks the box to match.
    setEnabled(source->isEnabled());
    showStatus();
    showControl(dialog, IDC_CTL_INFO, source->hasInfoPanel() != 0);
}

int ControllerPanel::setEnabled(int on, int fromUI) {
    // A call made while another is running returns 0 at once.
    if (inEnable_) return 0;
    inEnable_ = 1;
    if (!fromUI) checkDlgButton(dialog, IDC_CTL_ENABLE, on ? 1 : 0);
    if (EventSource* source = selectedSource()) source->enable(on ? 1 : 0);
    // An open information window shows what enabling did (a port opened or not).
    // The slots hold any panel, so each is asked what it is.
    if (auto* panel = engine ? dynamic_cast<MidiPanel*>(panelsOf(*engine).midiPanel.get()) : nullptr)
        if (panel->window) panel->showStatus();
    if (auto* panel = engine ? dynamic_cast<OscPanel*>(panelsOf(*engine).oscPanel.get()) : nullptr)
        if (panel->window) panel->showStatus();
    inEnable_ = 0;
    showStatus();
    return 1;
}

void ControllerPanel::showStatus() {
    if (!dialog || !engine) return;
    // Only the microphone can be enabled and still hear nothing.
    EventSource* source = selectedSource();
    // Sources are compared by pointer against the one found under "MIC".
    const bool mic =
        source && source == engine->eventDispatcher.sourceAt(engine->eventDispatcher.findSource("MIC"));
    // Any other source gets an empty text, which clears an earlier microphone message.
    setDlgItemText(dialog, IDC_CTL_STATUS, mic ? engine->micInput.problem().c_str() : "");
    if (auto* panel = dynamic_cast<MicPanel*>(panelsOf(*engine).micPanel.get())) panel->showStatus();
}
