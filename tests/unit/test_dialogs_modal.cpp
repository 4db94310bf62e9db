/*
 * Drives the platform's modal layer and dialog model without a person: message and dialog boxes
 * are answered by a responder, and controls are pressed by id. Control notifications are posted,
 * so they reach the dialog procedure only on dispatchPendingMessages, while WM_INITDIALOG arrives
 * during createDialog. The open-file request is checked for how it fills the caller's buffer,
 * which names it refuses, and its change of folder. The default button, and how destroying a
 * window ends the dialogs inside it, are covered at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "resources/AppResources.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "support/TgaFixture.h"

using namespace platform;

namespace {
// Installs a responder for one scope and clears it in the destructor. An ASSERT that returns early
// still clears it, so a later test never meets a leftover answerer.
struct Responder {
    explicit Responder(ModalResponder r) { setModalResponder(std::move(r)); }
    ~Responder() { setModalResponder(nullptr); }
};

// id and code are the low and high words of wParam. For WM_COMMAND they are the control id and its
// notification. For WM_HSCROLL they are the scroll request and the position.
struct Recorded {
    unsigned message;
    unsigned id;
    unsigned code;
    LPARAM lParam;
};
// Shared by every test in this file, so each test clears it before the messages it counts.
std::vector<Recorded> gSeen;

intptr_t recordingProc(Dialog*, unsigned message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back({message, loWord(wParam), hiWord(wParam), lParam});
    return 0;
}

// Radios 12 to 14 are adjacent in the list, which the model treats as one group. 15 is a list, 16
// a slider and 17 an edit field.
const DialogTemplate kPanel{9001,
                            "Test",
                            200,
                            100,
                            {
                                {ControlType::Button, 10, "Go", 0, 0, 40, 20},
                                {ControlType::CheckBox, 11, "Loop", 0, 20, 40, 20},
                                {ControlType::Radio, 12, "Normal", 0, 40, 40, 20},
                                {ControlType::Radio, 13, "Loop", 40, 40, 40, 20},
                                {ControlType::Radio, 14, "Ping-pong", 80, 40, 40, 20},
                                {ControlType::ListBox, 15, "", 0, 60, 100, 40},
                                {ControlType::Slider, 16, "", 100, 0, 100, 20},
                                {ControlType::Edit, 17, "", 100, 20, 100, 20},
                            }};
} // namespace

TEST(MessageBox, ResponderAnswersWithoutBlocking) {
    std::vector<ModalRequest> asked;
    Responder r([&](const ModalRequest& req) {
        asked.push_back(req);
        return IDCANCEL;
    });
    // The responder's IDCANCEL becomes messageBox's result, and the request carries caption, text
    // and type as passed.
    EXPECT_EQ(messageBox(nullptr, "Clear All?", "Clear", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ModalKind::MessageBox);
    EXPECT_EQ(asked[0].caption, "Clear");
    EXPECT_EQ(asked[0].text, "Clear All?");
    EXPECT_EQ(asked[0].type, MB_OKCANCEL);
}

TEST(MessageBox, WithoutAPersonOrResponderAnswersOkAtOnce) {
    // Cleared explicitly so a responder left by another test cannot answer.
    setModalResponder(nullptr);
    EXPECT_EQ(messageBox(nullptr, "text", "caption", MB_OKCANCEL), IDOK);
}

TEST(DialogBox, AboutBoxEndsWithTheButtonPressed) {
    // Registers the application's own templates, the About box among them.
    registerDialogTemplates();
    ASSERT_NE(findDialogTemplate(IDD_ABOUTBOX), nullptr);
    int seenId = 0;
    Responder r([&](const ModalRequest& req) {
        seenId = req.dialogId;
        EXPECT_NE(req.dialog, nullptr);
        // Pressed from inside the running dialog, so the button ends it and dialogBox returns that
        // button's id.
        pressControl(req.dialog, IDOK);
        return 0;
    });
    EXPECT_EQ(dialogBox(IDD_ABOUTBOX, nullptr, aboutBoxProc, nullptr), IDOK);
    EXPECT_EQ(seenId, IDD_ABOUTBOX);
    EXPECT_EQ(dialogBox(4242, nullptr, aboutBoxProc, nullptr), -1); // unknown template
}

TEST(DialogModel, ControlsChangeStateAndNotifyTheirDialog) {
    registerDialogTemplate(&kPanel);
    gSeen.clear();
    Dialog* d = createDialog(9001, nullptr, recordingProc, nullptr);
    ASSERT_NE(d, nullptr);
    // WM_INITDIALOG was delivered during createDialog, before any dispatch.
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_INITDIALOG);
    gSeen.clear();

    pressControl(d, 10);
    pressControl(d, 11);
    pressControl(d, 13);
    EXPECT_EQ(isDlgButtonChecked(d, 11), 1);
    EXPECT_EQ(isDlgButtonChecked(d, 13), 1);
    pressControl(d, 14); // radio buttons next to each other are one group
    EXPECT_EQ(isDlgButtonChecked(d, 13), 0);
    EXPECT_EQ(isDlgButtonChecked(d, 14), 1);

    EXPECT_EQ(listAddString(d, 15, "camera1"), 0);
    EXPECT_EQ(listAddString(d, 15, "_defaultCamera_"), 1);
    selectListItem(d, 15, 1);
    EXPECT_EQ(listGetCurSel(d, 15), 1);
    char buf[8];
    // The result is the entry's full length, 15, even though the 8-byte buffer holds only 7
    // characters and the terminator.
    EXPECT_EQ(listGetText(d, 15, 1, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "_defaul"); // cut to the buffer, always terminated
    selectListItem(d, 15, 7);     // outside the list: no selection
    EXPECT_EQ(listGetCurSel(d, 15), -1);

    setScrollRange(d, 16, 0, 30);
    // Produces two WM_HSCROLL messages, a thumb track and then a thumb position, each carrying the
    // clamped 30.
    dragSlider(d, 16, 45); // clamped to the range
    EXPECT_EQ(getScrollPos(d, 16), 30);

    typeIntoControl(d, 17, "12.5");
    char text[16];
    getDlgItemText(d, 17, text, sizeof text);
    EXPECT_STREQ(text, "12.5");

    enableControl(d, 10, false);
    // Posts nothing, so the expected list has a single entry for control 10.
    pressControl(d, 10); // a disabled button does nothing

    EXPECT_TRUE(gSeen.empty()); // notifications are posted, not sent
    dispatchPendingMessages();
    std::vector<std::pair<unsigned, unsigned>> got;
    // Command messages are keyed by control id and scroll messages by 1000 plus their position, so
    // the two cannot be confused. The second value is the high word in both cases.
    for (const auto& s : gSeen)
        got.push_back({s.message == WM_COMMAND ? s.id : 1000u + s.code, s.code});
    std::vector<std::pair<unsigned, unsigned>> want = {
        {10, BN_CLICKED},    {11, BN_CLICKED}, {13, BN_CLICKED}, {14, BN_CLICKED}, {15, LBN_SELCHANGE},
        {15, LBN_SELCHANGE}, {1000 + 30, 30},  {1000 + 30, 30},  {17, EN_CHANGE},
    };
    // The list follows the order of the actions. Control 15 appears twice because the out-of-range
    // selection also reported a change.
    EXPECT_EQ(got, want);
    // The scroll messages name their control and the request.
    EXPECT_EQ(gSeen[6].message, WM_HSCROLL);
    EXPECT_EQ(gSeen[6].id, SB_THUMBTRACK);
    EXPECT_EQ(gSeen[6].lParam, 16);
    EXPECT_EQ(gSeen[7].id, SB_THUMBPOSITION);
    destroyDialog(d);
    pressControl(nullptr, 10); // nothing to press
}

TEST(OpenFile, ChoiceFillsTheBufferAndMovesToTheFilesFolder) {
    TempDir dir;
    // Only the file's existence matters here, to satisfy OFN_FILEMUSTEXIST.
    std::string file = TgaFixture{}.writeTo(dir.file("scene.tvf"));
    // Kept so the test can move back; otherwise later tests would run in the temporary folder.
    std::string before = currentDirectory();
    char buffer[250] = "";
    OpenFileName ofn;
    ofn.file = buffer;
    ofn.maxFile = sizeof buffer;
    ofn.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    {
        Responder r([&](const ModalRequest& req) {
            EXPECT_EQ(req.kind, ModalKind::OpenFile);
            *req.file = file;
            return IDOK;
        });
        EXPECT_EQ(getOpenFileName(&ofn), 1);
    }
    EXPECT_STREQ(buffer, file.c_str());
    // canonical resolves links and relative forms, so both sides name the folder the same way.
    EXPECT_EQ(std::filesystem::canonical(currentDirectory()), std::filesystem::canonical(dir.path));
    changeDirectory(before.c_str());

    // OFN_NOCHANGEDIR keeps the current directory.
    ofn.flags |= OFN_NOCHANGEDIR;
    {
        Responder r([&](const ModalRequest& req) {
            *req.file = file;
            return IDOK;
        });
        EXPECT_EQ(getOpenFileName(&ofn), 1);
    }
    EXPECT_EQ(currentDirectory(), before);
}

TEST(OpenFile, RefusalsLeaveTheBufferAlone) {
    TempDir dir;
    std::string file = TgaFixture{}.writeTo(dir.file("take.txt"));
    struct Case {
        const char* what;
        std::string chosen;
        int answer;
        int maxFile;
    } cases[] = {
        {"cancelled", file, IDCANCEL, 250},
        {"missing file", dir.file("nope.txt"), IDOK, 250},
        {"missing folder", dir.path + "/no/such/take.txt", IDOK, 250},
        {"path longer than the buffer", file, IDOK, 8},
    };
    for (const auto& c : cases) {
        // Any partial write would show as a change from "keep".
        char buffer[250] = "keep";
        OpenFileName ofn;
        ofn.file = buffer;
        ofn.maxFile = c.maxFile;
        ofn.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        // Built inside the loop body, so each case gets its own responder and clears it before the
        // next.
        Responder r([&](const ModalRequest& req) {
            *req.file = c.chosen;
            return c.answer;
        });
        EXPECT_EQ(getOpenFileName(&ofn), 0) << c.what;
        EXPECT_STREQ(buffer, "keep") << c.what;
    }
}

namespace {
// The DefButton with IDOK is the default for Enter. Button 20 is the one closesItsParentProc
// reacts to.
const DialogTemplate kWithDefault{9002,
                                  "Defaults",
                                  200,
                                  60,
                                  {
                                      {ControlType::Button, 20, "Other", 0, 0, 40, 20},
                                      {ControlType::DefButton, IDOK, "OK", 50, 0, 40, 20},
                                      {ControlType::Button, IDCANCEL, "Cancel", 100, 0, 40, 20},
                                  }};
// Has no default button, so Enter finds nothing to press.
const DialogTemplate kNoDefault{9003, "Plain", 100, 40, {{ControlType::Button, 21, "Go", 0, 0, 40, 20}}};

// userData holds the creation parameter, which the closing test sets to the panel window.
intptr_t closesItsParentProc(Dialog* d, unsigned message, WPARAM wParam, LPARAM) {
    // A button that closes the panel window the dialog lives in, from inside
    // the dialog's own procedure.
    if (message == WM_COMMAND && loWord(wParam) == 20) destroyWindow(static_cast<WindowHandle>(d->userData));
    return 0;
}
} // namespace

TEST(DialogModel, InitDialogCarriesTheCallersParameter) {
    registerDialogTemplate(&kPanel);
    gSeen.clear();
    int parameter = 7;
    Dialog* d = createDialog(9001, nullptr, recordingProc, &parameter);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_INITDIALOG);
    // WM_INITDIALOG's lParam is the pointer handed to createDialog.
    EXPECT_EQ(gSeen[0].lParam, reinterpret_cast<LPARAM>(&parameter));
    destroyDialog(d);
}

TEST(DialogModel, EnterPressesTheDefaultButton) {
    registerDialogTemplate(&kWithDefault);
    registerDialogTemplate(&kNoDefault);
    gSeen.clear();
    Dialog* d = createDialog(9002, nullptr, recordingProc, nullptr);
    Dialog* plain = createDialog(9003, nullptr, recordingProc, nullptr);
    gSeen.clear();
    EXPECT_EQ(pressDefaultButton(d), 0);
    EXPECT_EQ(pressDefaultButton(plain), -1);
    dispatchPendingMessages();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_COMMAND);
    EXPECT_EQ(gSeen[0].id, static_cast<unsigned>(IDOK));
    // A disabled default button is not pressed.
    enableControl(d, IDOK, false);
    // Refused with -1, and nothing is posted.
    EXPECT_EQ(pressDefaultButton(d), -1);
    destroyDialog(d);
    destroyDialog(plain);
}

TEST(DialogModel, ClosingAPanelWindowEndsTheDialogsInside) {
    registerDialogTemplate(&kWithDefault);
    size_t before = liveDialogs().size();
    // A panel window with a dialog in it, and one nested a level deeper.
    WindowHandle panel = createChildWindow(nullptr, "panel", defWindowProc, 0, 0, 200, 100, false);
    // inner is a child of panel, so destroying panel must also end the dialog placed in inner.
    WindowHandle inner = createChildWindow(panel, "panel", defWindowProc, 0, 0, 200, 100, false);
    Dialog* outerDialog = createDialog(9002, panel, closesItsParentProc, panel);
    Dialog* innerDialog = createDialog(9002, inner, recordingProc, nullptr);
    ASSERT_NE(outerDialog, nullptr);
    ASSERT_NE(innerDialog, nullptr);
    // Saved before the close, because the dialog object itself is gone afterwards.
    WindowHandle innerWindow = innerDialog->window;
    EXPECT_EQ(liveDialogs().size(), before + 2);
    // The close comes from the outer dialog's own button: its procedure is
    // still running while its window goes.
    pressControl(outerDialog, 20);
    dispatchPendingMessages();
    EXPECT_FALSE(isWindow(panel));
    EXPECT_EQ(liveDialogs().size(), before);
    // The dead window no longer maps to a dialog.
    EXPECT_EQ(dialogFromWindow(innerWindow), nullptr);
    // Nothing that was queued for them reaches freed memory.
    postMessage(innerWindow, WM_COMMAND, makeWParam(20, BN_CLICKED), 0);
    dispatchPendingMessages();
}

TEST(DialogModel, AModalDialogWhoseWindowGoesEndsAsCancelled) {
    registerDialogTemplate(&kWithDefault);
    Responder r([&](const ModalRequest& req) {
        // Destroys the dialog's window while the modal call is running. The responder's 0 is not
        // the result: dialogBox ends as cancelled.
        destroyWindow(req.dialog->window);
        return 0;
    });
    EXPECT_EQ(dialogBox(9002, nullptr, recordingProc, nullptr), IDCANCEL);
}
