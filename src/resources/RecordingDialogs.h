/*
 * Holds the ids of the Record and Render dialogs, whose templates registerRecordingDialogTemplates
 * builds.
 */
#pragma once
// The Record and Render dialogs with their control ids.
#include "platform/Dialog.h"

// The Record ids are not in layout order, so look controls up by name, not by number.
constexpr int IDD_RECORDER = 154;
constexpr int IDC_REC_PLAY = 1108;
constexpr int IDC_REC_PAUSE = 1117;
constexpr int IDC_REC_STOP = 1109;
constexpr int IDC_REC_RECORD_KBD = 1111;
constexpr int IDC_REC_RECORD_MOUSE = 1118;
constexpr int IDC_REC_PLAY_KBD = 1124;
constexpr int IDC_REC_PLAY_MOUSE = 1125;
constexpr int IDC_REC_AUDIO_ENABLE = 1110;
constexpr int IDC_REC_AUDIO_LOAD = 1114;
constexpr int IDC_REC_LOAD = 1112;
constexpr int IDC_REC_MERGE = 1127;
constexpr int IDC_REC_SAVE = 1113;
constexpr int IDC_REC_RESET = 1123;
constexpr int IDC_REC_RENDER = 1128;
constexpr int IDC_REC_TIME = 1120;
constexpr int IDC_REC_KEYS = 1122;
constexpr int IDC_REC_PLAYED = 1126;
constexpr int IDC_REC_AUDIO_POSITION = 1121;
constexpr int IDC_REC_AUDIO_LENGTH = 1119;
constexpr int IDC_REC_AUDIO_NAME = 1115;
constexpr int IDC_REC_TAKE_NAME = 1116;
constexpr int IDC_REC_RECORD_MIC = 1129;
constexpr int IDC_REC_PLAY_MIC = 1130;
constexpr int IDC_REC_STATUS = 1152; // why nothing is recorded, when it is not

// Render ids reuse numbers from the Record dialog: 1116 is also IDC_REC_TAKE_NAME and 1117 is also
// IDC_REC_PAUSE. An id alone therefore does not tell which dialog a control belongs to.
constexpr int IDD_RENDER = 155;
constexpr int IDC_RENDER_WIDTH = 1116;
constexpr int IDC_RENDER_HEIGHT = 1091;
constexpr int IDC_RENDER_FRAMES = 1121;
constexpr int IDC_RENDER_SAVE_FILE = 1118;
constexpr int IDC_RENDER_FILE_NAME = 1119;
constexpr int IDC_RENDER_START = 1117;
constexpr int IDC_RENDER_CURRENT_FRAME = 1120;

// Registers both templates (once).
void registerRecordingDialogTemplates();
