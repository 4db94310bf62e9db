#include "platform/Modal.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <filesystem>

#include "platform/UiView.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {
ModalResponder& responder() {
    static ModalResponder r;
    return r;
}

// A person can answer only on a display someone looks at: SDL's offscreen
// and dummy drivers draw where nobody sees, so there the default answer is
// given at once (unless a responder answers).
bool haveUi() {
    PlatformState& s = state();
    if (!s.main || !s.uiReady || !s.sdlWindow) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0));
}

// One pass of a modal loop: pumps events (input reaches only the modal
// windows), draws a frame and dispatches the messages of dialogs; messages
// for other windows are kept in deferred for after the modal call.
void runModalPass(std::deque<Msg>* deferred) {
    PlatformState& s = state();
    pumpEvents();
    uiBuildFrame();
    Msg m;
    while (peekMessage(&m)) {
        if (m.message != WM_QUIT && dialogFromWindow(m.window))
            dispatchMessage(m);
        else
            deferred->push_back(m);
    }
    compositeSurfaces();
    uiRenderDrawData();
    swapMainWindow();
    // A close request while a modal window is up answers it like Cancel
    // and is then handled by the main window after the modal call.
    for (const Msg& d : *deferred)
        if (d.message == WM_CLOSE && d.window == s.main) uiCancelTopModal();
}

// The nested loop of a modal call: passes until done() says the answer is
// in. Messages for other windows wait until it returns.
void runModalLoop(ModalDraw& draw, const std::function<bool()>& done) {
    PlatformState& s = state();
    s.modalDepth++;
    s.modalStack.push_back(&draw);
    std::deque<Msg> deferred;
    while (!done())
        runModalPass(&deferred);
    s.modalStack.pop_back();
    s.modalDepth--;
    for (auto it = deferred.rbegin(); it != deferred.rend(); ++it)
        s.queue.push_front(*it);
}

void dispatchDialogMessages(Dialog* d) {
    std::deque<Msg> others;
    Msg m;
    while (peekMessage(&m)) {
        if (m.window == d->window && m.message != WM_QUIT)
            dispatchMessage(m);
        else
            others.push_back(m);
    }
    for (const Msg& o : others)
        state().queue.push_back(o);
}
} // namespace

void setModalResponder(ModalResponder r) {
    responder() = std::move(r);
}
bool hasModalResponder() {
    return static_cast<bool>(responder());
}

int messageBox(WindowHandle, const char* text, const char* caption, unsigned type) {
    ModalRequest req;
    req.kind = ModalKind::MessageBox;
    req.caption = caption ? caption : "";
    req.text = text ? text : "";
    req.type = type;
    if (responder()) return responder()(req);
    if (!haveUi()) {
        std::fprintf(stderr, "%s: %s\n", req.caption.c_str(), req.text.c_str());
        return IDOK;
    }
    int answer = 0;
    ModalDraw draw = [&]() { return uiDrawMessageBox(req, &answer); };
    runModalLoop(draw, [&]() { return answer != 0; });
    return answer;
}

int askToSave(WindowHandle, const char* text, const char* caption) {
    ModalRequest req;
    req.kind = ModalKind::MessageBox;
    req.caption = caption ? caption : "";
    req.text = text ? text : "";
    req.type = MB_YESNOCANCEL;
    req.buttons = {"Save", "Don't Save", "Cancel"};
    int answer = 0;
    if (responder()) {
        answer = responder()(req);
    } else if (haveUi()) {
        ModalDraw draw = [&]() { return uiDrawMessageBox(req, &answer); };
        runModalLoop(draw, [&]() { return answer != 0; });
    } else {
        std::fprintf(stderr, "%s: %s (not saved: nobody to ask)\n", req.caption.c_str(), req.text.c_str());
        return IDNO;
    }
    if (answer == IDYES || answer == IDCANCEL) return answer;
    return IDNO;
}

int dialogBox(int templateId, WindowHandle, DialogProc proc, void* userData) {
    if (!findDialogTemplate(templateId)) return -1;
    Dialog* d = createDialog(templateId, nullptr, proc, userData);
    if (!d) return -1;
    holdDialog(d);
    d->modal = true;
    int result = IDCANCEL;
    if (responder()) {
        ModalRequest req;
        req.kind = ModalKind::Dialog;
        req.caption = d->caption;
        req.dialogId = templateId;
        req.dialog = d;
        int answer = responder()(req);
        dispatchDialogMessages(d);
        result = d->ended ? d->result : answer;
    } else if (haveUi()) {
        ModalDraw draw = [&]() {
            uiDrawModalDialog(d);
            return !d->ended;
        };
        runModalLoop(draw, [&]() { return d->ended; });
        result = d->result;
    } else {
        std::fprintf(stderr, "%s: dialog needs a person; cancelled\n", d->caption.c_str());
    }
    destroyDialog(d);
    releaseDialog(d);
    return result;
}

std::string chosenFileProblem(const std::string& path, unsigned flags) {
    std::error_code ec;
    std::filesystem::path p(path);
    if ((flags & OFN_PATHMUSTEXIST) && p.has_parent_path() &&
        !std::filesystem::is_directory(p.parent_path(), ec))
        return p.parent_path().string() + ": Path does not exist. Check the path and try again.";
    if ((flags & OFN_FILEMUSTEXIST) && !std::filesystem::is_regular_file(p, ec))
        return p.filename().string() + ": File not found. Check the file name and try again.";
    return std::string();
}

namespace {
int chooseFile(OpenFileName* ofn, bool save) {
    if (!ofn || !ofn->file || ofn->maxFile <= 0) return 0;
    std::string chosen;
    int answer = IDCANCEL;
    ModalRequest req;
    req.kind = ModalKind::OpenFile;
    req.caption = ofn->title ? ofn->title : (save ? "Save As" : "Open");
    req.file = &chosen;
    req.save = save;
    if (responder()) {
        answer = responder()(req);
    } else if (haveUi()) {
        // No answer yet: the loop runs until the dialog gives one.
        answer = 0;
        FileDialogState fs;
        uiStartFileDialog(&fs, *ofn);
        fs.save = save;
        // What is typed before the name field takes the keyboard (right
        // after the key or click that opened the dialog) waits for it.
        state().keyboardWaits = std::max(state().keyboardWaits, 3);
        ModalDraw draw = [&]() { return uiDrawFileDialog(&fs, req.caption.c_str(), &answer); };
        runModalLoop(draw, [&]() { return answer != 0; });
        chosen = fs.result;
    } else {
        std::fprintf(stderr, "%s: choosing a file needs a person; cancelled\n", req.caption.c_str());
    }
    if (answer != IDOK || chosen.empty()) return 0;
    // The dialog itself refuses such a name and says why; an answer given
    // otherwise is checked the same way.
    if (!chosenFileProblem(chosen, ofn->flags).empty()) return 0;
    // The name must fit the caller's buffer whole; a cut path would name another file.
    if (chosen.size() + 1 > static_cast<size_t>(ofn->maxFile)) return 0;
    std::memcpy(ofn->file, chosen.c_str(), chosen.size() + 1);
    std::error_code ec;
    std::filesystem::path p(chosen);
    if (!(ofn->flags & OFN_NOCHANGEDIR) && p.has_parent_path())
        std::filesystem::current_path(p.parent_path(), ec);
    return 1;
}
} // namespace

int getOpenFileName(OpenFileName* ofn) {
    return chooseFile(ofn, false);
}

int getSaveFileName(OpenFileName* ofn) {
    return chooseFile(ofn, true);
}

ProgressBox::ProgressBox(WindowHandle, const char* caption) : caption_(caption ? caption : "") {}

ProgressBox::~ProgressBox() {
    if (!shown_) return;
    PlatformState& s = state();
    s.modalStack.pop_back();
    s.modalDepth--;
}

bool ProgressBox::step(const char* text) {
    if (answer_ == IDCANCEL) return false;
    if (responder() || !haveUi()) return true;
    text_ = text ? text : "";
    PlatformState& s = state();
    if (!shown_) {
        shown_ = true;
        draw_ = [this]() {
            uiDrawProgressBox(caption_.c_str(), text_.c_str(), this, &answer_);
            return answer_ == 0;
        };
        s.modalDepth++;
        s.modalStack.push_back(&draw_);
    }
    std::deque<Msg> deferred;
    runModalPass(&deferred);
    // Whatever came for other windows waits for the work to end, as it
    // would behind any modal window.
    for (auto it = deferred.rbegin(); it != deferred.rend(); ++it)
        s.queue.push_front(*it);
    return answer_ != IDCANCEL;
}

} // namespace platform
