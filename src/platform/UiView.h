#pragma once
// The immediate-mode view of the platform's modal windows (Dear ImGui side).
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Modal.h"

namespace platform {

struct FileDialogState {
    std::string directory;
    char name[260] = {};
    std::vector<std::pair<std::string, std::string>> filters;
    int filter = 0;
    std::vector<std::string> entries; // folders end with "/"
    bool needsScan = true;
    // The name field takes the keyboard, its text selected, when the dialog
    // opens: typing a name replaces the pattern shown there.
    bool focusName = true;
    std::string result;
    unsigned flags = 0; // OFN_ flags of the request
    bool save = false;  // a file to be written: the button says "Save"
    // Why the last name given was refused, shown under the name until it changes.
    std::string problem;
};

// Each returns true while the window stays open.
bool uiDrawMessageBox(const ModalRequest& req, int* answer);
// A line of progress with a Cancel button; *answer becomes IDCANCEL when pressed.
void uiDrawProgressBox(const char* caption, const char* text, const void* key, int* answer);
void uiDrawModalDialog(Dialog* d);
void uiStartFileDialog(FileDialogState* fs, const OpenFileName& ofn);
bool uiDrawFileDialog(FileDialogState* fs, const char* title, int* answer);
// Answers the topmost modal window as if Cancel (or its close box) was pressed.
void uiCancelTopModal();

} // namespace platform
