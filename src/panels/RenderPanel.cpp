/*
 * Edits the Engine's render width, height, frame count and output file, and starts the render.
 * writeSettings copies the Engine's values into the edits and raises settingText_ while it writes,
 * so their change notifications are not read back. Typing in an edit writes the number straight
 * into the Engine. The output name goes through its own file dialog buffer, so a cancelled dialog
 * leaves the Engine's name as it was.
 */
#include "panels/RenderPanel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "resources/RecordingDialogs.h"

using namespace platform;

namespace {
// An edit's number, read from at most its first 19 characters.
int editInteger(const Dialog* d, int id) {
    char text[20];
    getDlgItemText(d, id, text, sizeof text);
    // Nineteen digits overflow an int: the number is held at its ends.
    long long value = std::strtoll(text, nullptr, 10);
    // "99999999999" gives INT_MAX, "-99999999999" gives INT_MIN, and text with no number gives 0.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void setInteger(Dialog* d, int id, int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    setDlgItemText(d, id, text);
}

} // namespace

RenderPanel::RenderPanel() {
    dialogTemplate = IDD_RENDER;
    caption = "Render";
    // Beside the Record window (which opens at the top left), not over its
    // Play, Pause and Stop.
    homeX = 424;
}

void RenderPanel::writeSettings() {
    if (!dialog || !engine) return;
    // A counter, not a flag, so nested writes stay guarded until the outermost one ends.
    ++settingText_;
    setInteger(dialog, IDC_RENDER_WIDTH, engine->renderWidth);
    setInteger(dialog, IDC_RENDER_HEIGHT, engine->renderHeight);
    setInteger(dialog, IDC_RENDER_FRAMES, engine->renderFrames);
    setDlgItemText(dialog, IDC_RENDER_FILE_NAME, engine->renderFileName);
    --settingText_;
}

intptr_t RenderPanel::onInitDialog(LPARAM param) {
    if (!engine) engine = reinterpret_cast<Engine*>(param);
    writeSettings();
    return 1;
}

void RenderPanel::refresh() {
    fitToDialog(true);
    // Rewrites the fields from the Engine on each refresh, so values changed elsewhere, such as by
    // a take load, show up.
    writeSettings();
}

void RenderPanel::showCurrentFrame(int frame) {
    if (!dialog) return;
    char text[24];
    std::snprintf(text, sizeof text, "%7d", frame);
    setDlgItemText(dialog, IDC_RENDER_CURRENT_FRAME, text);
}

intptr_t RenderPanel::onCommand(int id, unsigned code) {
    if (!engine || !dialog) return 0;
    switch (id) {
    case IDC_RENDER_WIDTH:
    case IDC_RENDER_HEIGHT:
    case IDC_RENDER_FRAMES:
        // Typing takes effect at once; no button confirms it.
        if (code != EN_CHANGE || settingText_) return 0;
        if (id == IDC_RENDER_WIDTH) engine->renderWidth = editInteger(dialog, id);
        if (id == IDC_RENDER_HEIGHT) engine->renderHeight = editInteger(dialog, id);
        if (id == IDC_RENDER_FRAMES) engine->renderFrames = editInteger(dialog, id);
        return 1;
    case IDC_RENDER_SAVE_FILE: {
        // The first dialog starts in the working folder with *.avi; later ones start from the last
        // choice.
        if (!fileDialogBuffer[0]) {
            std::string start = currentDirectory() + "/*.avi";
            copyText(fileDialogBuffer, sizeof fileDialogBuffer, start.c_str());
        }
        OpenFileName ofn;
        ofn.owner = window;
        ofn.title = "Render Filename";
        ofn.filters = {{".avi Files", "*.avi"}};
        ofn.file = fileDialogBuffer;
        ofn.maxFile = static_cast<int>(sizeof fileDialogBuffer);
        ofn.flags = OFN_PATHMUSTEXIST;
        if (!getSaveFileName(&ofn)) return 1;
        copyText(engine->renderFileName, sizeof engine->renderFileName, fileDialogBuffer);
        setDlgItemText(dialog, IDC_RENDER_FILE_NAME, engine->renderFileName);
        return 1;
    }
    case IDC_RENDER_START:
        engine->startRender();
        return 1;
    default:
        return 0;
    }
}
