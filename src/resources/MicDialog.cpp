#include "resources/MicDialog.h"

#include "platform/Dialog.h"

using platform::ControlType;

void registerMicDialogTemplate() {
    static const platform::DialogTemplate mic{
        IDD_MICPANEL,
        "Microphone Control",
        330,
        250,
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
            {ControlType::Static, IDC_MIC_STATUS, "", 10, 232, 316, 16},
        }};
    platform::registerDialogTemplate(&mic);
}
