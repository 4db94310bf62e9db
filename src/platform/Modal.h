#pragma once
// Modal calls: each runs its own nested loop until answered, during which no
// idle pass of the main loop happens, and returns the answer. A responder can
// be installed to answer instead (tests, batch runs), so nothing ever blocks
// without a person. Without a responder and without a main window (tools,
// headless runs) the default answer is given at once and the text goes to stderr.
#include <functional>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace platform {

class Dialog;

enum class ModalKind { MessageBox, Dialog, OpenFile };

struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    std::string caption;
    std::string text;
    unsigned type = MB_OK;    // message boxes
    int dialogId = 0;         // dialogs
    Dialog* dialog = nullptr; // dialogs: the live instance, already initialised
    // Open-file requests: the responder writes the chosen path into `file`
    // and answers IDOK, or answers IDCANCEL.
    std::string* file = nullptr;
    // The file is to be written (the dialog's button says "Save").
    bool save = false;
    // Message boxes with three answers: the buttons' captions (IDYES, IDNO, IDCANCEL).
    std::vector<std::string> buttons;
};

using ModalResponder = std::function<int(const ModalRequest&)>;
void setModalResponder(ModalResponder responder); // empty function removes it
bool hasModalResponder();

// MB_OK or MB_OKCANCEL; IDOK or IDCANCEL.
int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned type);

// Unsaved work is about to go: "Save", "Don't Save" or "Cancel", answered
// IDYES, IDNO or IDCANCEL (Esc and the close box cancel). Where nobody can
// answer, and when a responder answers IDOK as to any message box, the work
// goes unsaved, as it did before anyone asked.
int askToSave(WindowHandle owner, const char* text, const char* caption);

// Open-file choice.
constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
constexpr unsigned OFN_NOCHANGEDIR = 0x00000008;

struct OpenFileName {
    WindowHandle owner = nullptr;
    const char* title = nullptr;
    std::vector<std::pair<std::string, std::string>> filters; // (description, pattern list "*.a;*.b")
    char* file = nullptr; // in: initial file name or folder; out: the chosen path
    int maxFile = 0;      // size of file in bytes
    const char* initialDir = nullptr;
    unsigned flags = 0;
};
// 1 when a file was chosen (written into ofn.file), 0 when cancelled or the
// path does not fit the buffer. Without OFN_NOCHANGEDIR a successful choice
// leaves the current directory at the file's folder.
int getOpenFileName(OpenFileName* ofn);
// The same choice of a file to be written: the dialog's button says "Save".
int getSaveFileName(OpenFileName* ofn);

// Why a chosen path does not answer a file dialog with these flags, in the
// words the dialog shows; empty when it does.
std::string chosenFileProblem(const std::string& path, unsigned flags);

// A modal line of progress with a Cancel button, for work that goes on
// outside the UI (an import converting in a child process): the caller polls
// its work and calls step now and then, which draws one frame of the box.
// Nothing is shown without a display someone looks at, or while a responder
// answers modal calls (tests, batch runs); the work then simply runs on.
class ProgressBox {
  public:
    ProgressBox(WindowHandle owner, const char* caption);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;
    // Shows the text; false once the person pressed Cancel, Escape or closed
    // the program's window.
    bool step(const char* text);

  private:
    std::string caption_;
    std::string text_;
    int answer_ = 0;
    bool shown_ = false;
    std::function<bool()> draw_;
};

} // namespace platform
