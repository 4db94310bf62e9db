#pragma once
// The information windows of the "MIDI" and "OSC" sources on the Controllers
// page: their templates and control ids.
constexpr int IDD_MIDIPANEL = 166;
constexpr int IDC_MIDI_PORTS = 1140;   // list of MIDI input ports
constexpr int IDC_MIDI_STATUS = 1141;  // what the MIDI system said
constexpr int IDC_MIDI_REFRESH = 1142; // "Refresh"

constexpr int IDD_OSCPANEL = 167;
constexpr int IDC_OSC_PORT = 1143;         // UDP port to listen on
constexpr int IDC_OSC_ALL_NETWORKS = 1144; // "Listen on all networks"
constexpr int IDC_OSC_APPLY = 1145;        // "Listen"
constexpr int IDC_OSC_STATUS = 1146;       // where it listens, or why not

// Registers both templates (once is enough; again does no harm).
void registerControllerDialogTemplates();
