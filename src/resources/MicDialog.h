#pragma once
// The Microphone Control dialog: its template and control ids.
constexpr int IDD_MICPANEL = 151;
constexpr int IDC_MIC_STATUS = 1150;    // why the microphone is silent, when it is
constexpr int IDC_MIC_DEVICE = 1101;    // combo box of input devices
constexpr int IDC_MIC_WAVEFORMS = 1074; // "Display Waveforms"
constexpr int IDC_MIC_THRESHOLD = 1103; // scroll bar, threshold x 100
constexpr int IDC_MIC_THRESHOLD_TEXT = 1081;
constexpr int IDC_MIC_MAXIMUM = 1102; // scroll bar, maximum x 100
constexpr int IDC_MIC_MAXIMUM_TEXT = 1082;
constexpr int IDC_MIC_FRAMES = 1104; // scroll bar, filter length
constexpr int IDC_MIC_FRAMES_TEXT = 1105;
// Bars of the vowel weights A, I, U, E, O (0..100), ids in that order.
constexpr int IDC_MIC_VOWEL_FIRST = 1110;

// Registers the dialog's template (once is enough; again does no harm).
void registerMicDialogTemplate();
