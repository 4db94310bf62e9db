/*
 * Describes the Microphone Control window as one static template and registers it. The window has
 * a device choice, a waveform toggle and two volume scroll bars plus one jitter-filter scroll bar.
 * Each scroll bar is paired with a read-only field that shows its value. A status line and five
 * vowel bars complete it.
 */
#include "resources/MicDialog.h"

#include "platform/Dialog.h"

using platform::ControlType;

void registerMicDialogTemplate() {
    // The five vowel bars take consecutive ids from IDC_MIC_VOWEL_FIRST, 1110 to 1114, in the
    // order A, I, U, E, O, so code reaches bar n as IDC_MIC_VOWEL_FIRST + n. Their rows sit 19
    // units apart, from 262 to 338. The Vowels group ends at 362, inside the 372 height.
    static const platform::DialogTemplate mic{
        IDD_MICPANEL,
        "Microphone Control",
        330,
        372,
        {
            {ControlType::Static, -1, "Input Device", 10, 12, 90, 16},
            {ControlType::ComboBox, IDC_MIC_DEVICE, "", 100, 8, 220, 120},
            {ControlType::CheckBox, IDC_MIC_WAVEFORMS, "Display Waveforms", 10, 40, 200, 20},
            {ControlType::GroupBox, -1, "Volume Range", 6, 68, 318, 92},
            {ControlType::Static, -1, "Min. Threshold", 14, 92, 100, 16},
            {ControlType::ScrollBar, IDC_MIC_THRESHOLD, "", 116, 90, 150, 18},
            {ControlType::Edit, IDC_MIC_THRESHOLD_TEXT, "", 272, 88, 44, 22, platform::ES_READONLY},
            {ControlType::Static, -1, "Max", 14, 126, 100, 16},
            {ControlType::ScrollBar, IDC_MIC_MAXIMUM, "", 116, 124, 150, 18},
            {ControlType::Edit, IDC_MIC_MAXIMUM_TEXT, "", 272, 122, 44, 22, platform::ES_READONLY},
            {ControlType::GroupBox, -1, "Jitter Filter", 6, 170, 318, 60},
            {ControlType::Static, -1, "# Frames", 14, 194, 100, 16},
            {ControlType::ScrollBar, IDC_MIC_FRAMES, "", 116, 192, 150, 18},
            {ControlType::Edit, IDC_MIC_FRAMES_TEXT, "", 272, 190, 44, 22, platform::ES_READONLY},
            {ControlType::Static, IDC_MIC_STATUS, "", 10, 216, 316, 16},
            {ControlType::GroupBox, -1, "Vowels", 6, 240, 318, 122},
            {ControlType::Static, -1, "A", 14, 262, 20, 16},
            {ControlType::Progress, IDC_MIC_VOWEL_FIRST + 0, "", 40, 262, 276, 14},
            {ControlType::Static, -1, "I", 14, 281, 20, 16},
            {ControlType::Progress, IDC_MIC_VOWEL_FIRST + 1, "", 40, 281, 276, 14},
            {ControlType::Static, -1, "U", 14, 300, 20, 16},
            {ControlType::Progress, IDC_MIC_VOWEL_FIRST + 2, "", 40, 300, 276, 14},
            {ControlType::Static, -1, "E", 14, 319, 20, 16},
            {ControlType::Progress, IDC_MIC_VOWEL_FIRST + 3, "", 40, 319, 276, 14},
            {ControlType::Static, -1, "O", 14, 338, 20, 16},
            {ControlType::Progress, IDC_MIC_VOWEL_FIRST + 4, "", 40, 338, 276, 14},
        }};
    // A repeat call hands over the same static object again.
    platform::registerDialogTemplate(&mic);
}
