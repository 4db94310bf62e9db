/*
 * Shows a dialog listing the video encoders found by presentVideoCodecs, preselects the remembered
 * codec, and stores the one confirmed with OK as the new remembered choice. chooseVideoCodec fills
 * a ChooserRun, registers the template once, and hands the run to dialogBox as userData.
 * chooserProc reads and updates that run: it fills the list at WM_INITDIALOG, follows the
 * selection, and ends the dialog on OK or Cancel. The remembered codec lives in one function-local
 * static that every call shares.
 */
#include "platform/CodecChooser.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/Modal.h"

namespace platform {

namespace {
// The remembered choice for the whole process. Until rememberVideoCodec runs, hasChoice is false
// and choice is never read.
struct ChooserState {
    bool hasChoice = false;
    VideoCodec choice = VideoCodec::Mjpeg;
};
ChooserState& chooser() {
    static ChooserState s;
    return s;
}

// Per-call state shared with chooserProc through Dialog::userData; chosen always mirrors the
// list's current entry.
struct ChooserRun {
    std::vector<VideoCodec> codecs;
    VideoCodec chosen = VideoCodec::Mjpeg;
};

// Runs its body once per process. The template is static because registerDialogTemplate keeps only
// its pointer.
void registerTemplate() {
    static bool done = false;
    if (done) return;
    done = true;
    static const DialogTemplate tmpl{
        IDD_CODECCHOOSER,
        "Video Compression",
        320,
        190,
        {
            {ControlType::Static, -1, "Compressor:", 10, 10, 300, 16},
            {ControlType::ListBox, IDC_CODEC_LIST, "", 10, 30, 300, 90},
            {ControlType::Static, IDC_CODEC_NOTE, "Every frame is a key frame.", 10, 126, 300, 16},
            {ControlType::DefButton, IDOK, "OK", 70, 152, 80, 24},
            {ControlType::Button, IDCANCEL, "Cancel", 170, 152, 80, 24},
        }};
    registerDialogTemplate(&tmpl);
}

intptr_t chooserProc(Dialog* d, unsigned message, WPARAM wParam, LPARAM) {
    auto* run = static_cast<ChooserRun*>(d->userData);
    switch (message) {
    case WM_INITDIALOG: {
        const VideoCodec offered = rememberedVideoCodec();
        // If the remembered codec is not in the list, the first entry is selected. With codecs
        // {Raw, Mjpeg} and Mjpeg remembered, select becomes 1.
        int select = 0;
        for (size_t i = 0; i < run->codecs.size(); ++i) {
            listAddString(d, IDC_CODEC_LIST, videoCodecDescription(run->codecs[i]));
            if (run->codecs[i] == offered) select = static_cast<int>(i);
        }
        listSetCurSel(d, IDC_CODEC_LIST, select);
        // codecs is never empty here because chooseVideoCodec returns before the dialog when it
        // is, so index 0 always exists.
        run->chosen = run->codecs[static_cast<size_t>(select)];
        return 1;
    }
    case WM_COMMAND: {
        const int id = static_cast<int>(loWord(wParam));
        // The selection is the choice as soon as it is made, so that an
        // answer of OK from outside the dialog takes what the list shows.
        if (id == IDC_CODEC_LIST) {
            int index = listGetCurSel(d, IDC_CODEC_LIST);
            if (index >= 0 && index < static_cast<int>(run->codecs.size()))
                run->chosen = run->codecs[static_cast<size_t>(index)];
            return 1;
        }
        if (id == IDOK) {
            int index = listGetCurSel(d, IDC_CODEC_LIST);
            // Out-of-range selection leaves the dialog open and unchanged.
            if (index < 0 || index >= static_cast<int>(run->codecs.size())) return 1; // nothing chosen yet
            run->chosen = run->codecs[static_cast<size_t>(index)];
            endDialog(d, IDOK);
            return 1;
        }
        if (id == IDCANCEL) {
            endDialog(d, IDCANCEL);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}
} // namespace

VideoCodec rememberedVideoCodec() {
    ChooserState& s = chooser();
    if (s.hasChoice) return s.choice;
    // With nothing chosen yet, Motion JPEG is offered if present, otherwise Raw.
    return videoCodecPresent(VideoCodec::Mjpeg) ? VideoCodec::Mjpeg : VideoCodec::Raw;
}

void rememberVideoCodec(VideoCodec codec) {
    chooser().hasChoice = true;
    chooser().choice = codec;
}

int chooseVideoCodec(WindowHandle owner, VideoCodec* codec) {
    ChooserRun run;
    run.codecs = presentVideoCodecs();
    // Returns before any dialog is created, so WM_INITDIALOG never sees an empty list.
    if (run.codecs.empty()) return IDCANCEL;
    registerTemplate();
    int answer = dialogBox(IDD_CODECCHOOSER, owner, chooserProc, &run);
    // Any answer but IDOK, including -1 for an unknown template, becomes IDCANCEL, and the
    // remembered codec stays as it was.
    if (answer != IDOK) return IDCANCEL;
    rememberVideoCodec(run.chosen);
    if (codec) *codec = run.chosen;
    return IDOK;
}

} // namespace platform
