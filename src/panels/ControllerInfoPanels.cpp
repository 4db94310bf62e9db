/*
 * Builds and runs the information windows of the "MIDI" and "OSC" sources, which read and change
 * the sources that the Engine holds. Each panel takes the Engine from its WM_INITDIALOG parameter.
 * refresh() fits and places the window, fills the controls from the source and ends with
 * showStatus(). Each command changes the source (the chosen port, the UDP port, the network scope)
 * and then calls showStatus(), so the status line shows the source's new state. ControllerPanel
 * also calls showStatus() on an open window after it enables or disables a source.
 */
#include "panels/ControllerInfoPanels.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "resources/ControllerDialogs.h"

using namespace platform;

MidiPanel::MidiPanel() {
    registerControllerDialogTemplates();
    dialogTemplate = IDD_MIDIPANEL;
    caption = "MIDI Control";
    kind = 2;
    // Right of the lists, as the microphone's, so the Controllers page's
    // "Enable" stays in sight.
    homeX = 244;
}

int MidiPanel::onSize(int width, int height, int sizeType) {
    (void)width, (void)height, (void)sizeType;
    // Without toPlace the window keeps its position, and only a frame that no longer fits the
    // dialog is resized.
    fitToDialog(false);
    return 0;
}

void MidiPanel::refresh() {
    fitToDialog(true);
    // A tool window: Esc puts it away.
    if (window) setCloseOnEscape(window, true);
    if (!dialog || !engine) return;
    MidiSource& source = engine->midiSource;
    // The ports are asked for again before listing, and the list is emptied first so that a second
    // refresh does not add its names twice.
    source.port.refreshPorts();
    listReset(dialog, IDC_MIDI_PORTS);
    for (const std::string& name : source.port.ports())
        listAddString(dialog, IDC_MIDI_PORTS, name.c_str());
    // The stored port is selected only while the new list still reaches it: index 2 with two ports
    // listed leaves no selection.
    if (source.portIndex >= 0 && source.portIndex < listCount(dialog, IDC_MIDI_PORTS))
        listSetCurSel(dialog, IDC_MIDI_PORTS, source.portIndex);
    showStatus();
}

void MidiPanel::showStatus() {
    if (!dialog || !engine) return;
    MidiSource& source = engine->midiSource;
    std::string text;
    // An error comes first, then an empty port list, then the open port's name, and last whether
    // the source is enabled.
    if (!source.port.error().empty())
        text = source.port.error();
    else if (source.port.ports().empty())
        text = "No MIDI input ports.";
    else if (source.port.openPort() >= 0)
        text = "Listening to " + source.port.ports()[static_cast<size_t>(source.port.openPort())] + ".";
    else
        text = source.isEnabled() ? "No port open." : "Enable \"MIDI\" to listen to the chosen port.";
    setDlgItemText(dialog, IDC_MIDI_STATUS, text.c_str());
}

intptr_t MidiPanel::onInitDialog(LPARAM param) {
    // A zero parameter keeps the engine that showInfoPanel set before init.
    if (param) engine = reinterpret_cast<Engine*>(param);
    return 1;
}

intptr_t MidiPanel::onCommand(int id, unsigned code) {
    (void)code;
    // Without an engine no command is handled, and 0 tells the dialog procedure so.
    if (!engine) return 0;
    if (id == IDC_MIDI_REFRESH) {
        refresh();
        return 1;
    }
    if (id == IDC_MIDI_PORTS) {
        // The notification code is ignored, so any list message lands here; with no row selected
        // (-1) only the status line is drawn again.
        const int selected = listGetCurSel(dialog, IDC_MIDI_PORTS);
        if (selected >= 0) engine->midiSource.selectPort(selected);
        showStatus();
        return 1;
    }
    return 0;
}

OscPanel::OscPanel() {
    registerControllerDialogTemplates();
    dialogTemplate = IDD_OSCPANEL;
    caption = "OSC Control";
    kind = 2;
    // Right of the lists, as the microphone's, so the Controllers page's
    // "Enable" stays in sight.
    homeX = 244;
}

int OscPanel::onSize(int width, int height, int sizeType) {
    (void)width, (void)height, (void)sizeType;
    fitToDialog(false);
    return 0;
}

void OscPanel::refresh() {
    fitToDialog(true);
    // A tool window: Esc puts it away.
    if (window) setCloseOnEscape(window, true);
    if (!dialog || !engine) return;
    char port[16];
    std::snprintf(port, sizeof port, "%d", engine->oscSource.port);
    setDlgItemText(dialog, IDC_OSC_PORT, port);
    checkDlgButton(dialog, IDC_OSC_ALL_NETWORKS, engine->oscSource.allNetworks ? 1 : 0);
    showStatus();
}

void OscPanel::showStatus() {
    if (!dialog || !engine) return;
    OscSource& source = engine->oscSource;
    char text[256];
    // This branch shows the port reported by listeningPort(), while the error branch shows the
    // port stored on the source.
    if (source.listening())
        std::snprintf(text, sizeof text, "Listening on %s port %d.",
                      source.allNetworks ? "every network," : "this machine only,", source.listeningPort());
    else if (source.isEnabled() && !source.listenError().empty())
        std::snprintf(text, sizeof text, "Cannot listen on port %d: %s", source.port,
                      source.listenError().c_str());
    else
        std::snprintf(text, sizeof text, "Enable \"OSC\" to listen.");
    setDlgItemText(dialog, IDC_OSC_STATUS, text);
}

intptr_t OscPanel::onInitDialog(LPARAM param) {
    if (param) engine = reinterpret_cast<Engine*>(param);
    return 1;
}

intptr_t OscPanel::onCommand(int id, unsigned code) {
    (void)code;
    if (!engine) return 0;
    OscSource& source = engine->oscSource;
    if (id == IDC_OSC_APPLY) {
        char text[32] = "";
        getDlgItemText(dialog, IDC_OSC_PORT, text, sizeof text);
        char* end = nullptr;
        const long port = std::strtol(text, &end, 10);
        // "8000" parses with end at the terminator and is taken. "80a" stops end at 'a', "" leaves
        // end at text, and "0" or "70000" fall out of range. In each of those the source keeps its
        // old port and this message replaces the status line.
        if (end == text || *end || port < 1 || port > 65535) {
            setDlgItemText(dialog, IDC_OSC_STATUS, "The port is a number from 1 to 65535.");
            return 1;
        }
        source.port = static_cast<int>(port);
        // The new port has no effect until the source listens again.
        source.relisten();
        showStatus();
        return 1;
    }
    if (id == IDC_OSC_ALL_NETWORKS) {
        // The click has already toggled the box, so its state is the new setting.
        source.allNetworks = isDlgButtonChecked(dialog, IDC_OSC_ALL_NETWORKS) != 0;
        source.relisten();
        showStatus();
        return 1;
    }
    return 0;
}
