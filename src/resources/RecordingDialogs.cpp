/*
 * Lays out the Record and Render dialogs as static templates and registers them on the first call
 * only. Record carries transport buttons, checkboxes for the record and play sources, an audio
 * group, read-only time, key and audio fields, load, merge and save for a take, and a status line.
 * Render carries width, height and frame count fields, an output file choice, and a start button
 * with a current-frame readout.
 */
#include "resources/RecordingDialogs.h"

using platform::ControlType;
using platform::ES_READONLY;

void registerRecordingDialogTemplates() {
    // This is a function-local flag. The first call sets it before registering, so every later
    // call returns at once and neither template is handed over twice.
    static bool done = false;
    if (done) return;
    done = true;
    // The Record dialog rows run as follows: buttons at y 10, the Rec., Play and Audio groups from
    // 42 to 114, and the time and key readouts at 122. The audio position and length in seconds
    // and the audio name sit at 152, the Recording group spans 182 to 242, and the status line is
    // at 246, inside the 268 height. The Rec. and Play groups each hold Kbd, Mic and Mouse boxes
    // in matching places, 120 units apart.
    static const platform::DialogTemplate recorder{
        IDD_RECORDER,
        "Record",
        420,
        268,
        {
            {ControlType::Button, IDC_REC_PLAY, "Play", 10, 10, 64, 24},
            {ControlType::Button, IDC_REC_PAUSE, "Pause", 80, 10, 64, 24},
            {ControlType::Button, IDC_REC_STOP, "Stop", 150, 10, 64, 24},
            {ControlType::Button, IDC_REC_RESET, "Reset", 240, 10, 64, 24},
            {ControlType::Button, IDC_REC_RENDER, "Render", 330, 10, 80, 24},
            {ControlType::GroupBox, -1, "Rec.", 10, 42, 110, 72},
            {ControlType::CheckBox, IDC_REC_RECORD_KBD, "Kbd", 20, 62, 50, 20},
            {ControlType::CheckBox, IDC_REC_RECORD_MIC, "Mic", 72, 62, 46, 20},
            {ControlType::CheckBox, IDC_REC_RECORD_MOUSE, "Mouse", 20, 86, 90, 20},
            {ControlType::GroupBox, -1, "Play", 130, 42, 110, 72},
            {ControlType::CheckBox, IDC_REC_PLAY_KBD, "Kbd", 140, 62, 50, 20},
            {ControlType::CheckBox, IDC_REC_PLAY_MIC, "Mic", 192, 62, 46, 20},
            {ControlType::CheckBox, IDC_REC_PLAY_MOUSE, "Mouse", 140, 86, 90, 20},
            {ControlType::GroupBox, -1, "Audio", 250, 42, 160, 72},
            {ControlType::CheckBox, IDC_REC_AUDIO_ENABLE, "Enable", 260, 62, 80, 20},
            {ControlType::Button, IDC_REC_AUDIO_LOAD, "Load", 260, 86, 64, 22},
            {ControlType::Static, -1, "Time", 10, 125, 40, 18},
            {ControlType::Edit, IDC_REC_TIME, "", 50, 122, 80, 22, ES_READONLY},
            {ControlType::Static, -1, "# Keys", 140, 125, 50, 18},
            {ControlType::Edit, IDC_REC_KEYS, "", 195, 122, 80, 22, ES_READONLY},
            {ControlType::Edit, IDC_REC_PLAYED, "", 285, 122, 60, 22, ES_READONLY},
            {ControlType::Edit, IDC_REC_AUDIO_POSITION, "", 10, 152, 70, 22, ES_READONLY},
            {ControlType::Static, -1, "/", 85, 155, 10, 18},
            {ControlType::Edit, IDC_REC_AUDIO_LENGTH, "", 97, 152, 70, 22, ES_READONLY},
            {ControlType::Static, -1, "Secs.", 172, 155, 40, 18},
            {ControlType::Edit, IDC_REC_AUDIO_NAME, "", 215, 152, 195, 22, ES_READONLY},
            {ControlType::GroupBox, -1, "Recording", 10, 182, 400, 60},
            {ControlType::Button, IDC_REC_LOAD, "Load", 20, 204, 64, 24},
            {ControlType::Button, IDC_REC_MERGE, "Merge", 90, 204, 64, 24},
            {ControlType::Button, IDC_REC_SAVE, "Save", 160, 204, 64, 24},
            {ControlType::Edit, IDC_REC_TAKE_NAME, "", 232, 205, 170, 22, ES_READONLY},
            {ControlType::Static, IDC_REC_STATUS, "", 10, 246, 400, 18},
        }};
    platform::registerDialogTemplate(&recorder);

    // In the Render dialog the width, height and frame count fields can be edited. The file name
    // and current-frame fields are read-only, so only code fills them.
    static const platform::DialogTemplate render{
        IDD_RENDER,
        "Render",
        300,
        190,
        {
            {ControlType::GroupBox, -1, "Resolution", 10, 8, 280, 60},
            {ControlType::Static, -1, "Width", 20, 33, 45, 18},
            {ControlType::Edit, IDC_RENDER_WIDTH, "", 70, 30, 60, 22},
            {ControlType::Static, -1, "Height", 145, 33, 50, 18},
            {ControlType::Edit, IDC_RENDER_HEIGHT, "", 200, 30, 60, 22},
            {ControlType::Static, -1, "# Frames", 20, 83, 65, 18},
            {ControlType::Edit, IDC_RENDER_FRAMES, "", 90, 80, 60, 22},
            {ControlType::Button, IDC_RENDER_SAVE_FILE, "Save File", 20, 114, 80, 24},
            {ControlType::Edit, IDC_RENDER_FILE_NAME, "", 110, 115, 180, 22, ES_READONLY},
            {ControlType::Button, IDC_RENDER_START, "Render", 20, 152, 80, 24},
            {ControlType::Static, -1, "Curr Frame", 115, 155, 80, 18},
            {ControlType::Edit, IDC_RENDER_CURRENT_FRAME, "", 200, 152, 80, 22, ES_READONLY},
        }};
    platform::registerDialogTemplate(&render);
}
