/*
 * Lays out the MIDI and OSC information windows as static templates and registers both. The MIDI
 * window shows a port list, a status line and a Refresh button. The OSC window shows a UDP port
 * field, a Listen button, an all-networks box and a taller status area.
 */
#include "resources/ControllerDialogs.h"

#include "platform/Dialog.h"

using platform::ControlType;

void registerControllerDialogTemplates() {
    static const platform::DialogTemplate midi{
        IDD_MIDIPANEL,
        "MIDI Control",
        330,
        220,
        {
            {ControlType::Static, -1, "Input Port", 10, 10, 200, 16},
            {ControlType::ListBox, IDC_MIDI_PORTS, "", 10, 30, 310, 120},
            {ControlType::Static, IDC_MIDI_STATUS, "", 10, 156, 310, 32},
            {ControlType::Button, IDC_MIDI_REFRESH, "Refresh", 240, 190, 80, 22},
        }};
    static const platform::DialogTemplate osc{
        IDD_OSCPANEL,
        "OSC Control",
        330,
        150,
        {
            {ControlType::Static, -1, "UDP Port", 10, 12, 90, 16},
            {ControlType::Edit, IDC_OSC_PORT, "", 100, 8, 80, 22},
            {ControlType::Button, IDC_OSC_APPLY, "Listen", 240, 8, 80, 22},
            {ControlType::CheckBox, IDC_OSC_ALL_NETWORKS, "Listen on all networks", 10, 40, 300, 20},
            {ControlType::Static, IDC_OSC_STATUS, "", 10, 70, 310, 60},
        }};
    // Both templates are static, so their registered addresses stay valid, and a repeat call
    // registers the same two objects again.
    platform::registerDialogTemplate(&midi);
    platform::registerDialogTemplate(&osc);
}
