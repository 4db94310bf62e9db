/*
 * Starts the interactive program. It parses the command line (a batch run is handed off first),
 * creates the main window, starts the Engine through a Program, opens at most one file, and runs
 * the message loop until quit. Window messages reach the Engine through mainWindowProc: keys,
 * shortcuts, resizes, menu commands and close requests. PlatformLoopHost connects the generic
 * message loop to the platform layer and gives the Engine a process-then-render pass when the
 * queue is empty. The globals hold the window's title, class name, handle and minimized flag,
 * which the window procedure and the loop host share.
 */
#include "app/MainWindow.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/AboutBox.h"
#include "app/BatchRun.h"
#include "resources/AppResources.h"
#include "app/MessageLoop.h"
#include "app/Program.h"
#include "panels/Panel.h"
#include "panels/ViewPanel.h"
#include "base/CommandLine.h"
#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "resources/Resources.h"
#include "image/Image.h"
#include "image/TgaReader.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/Window.h"

using namespace platform;

namespace {
// Fixed buffers: createMainWindow is handed these two texts, and runTovrel fills them with
// copyText before the window exists.
char gWindowTitle[64];
char gClassName[64];
WindowHandle gMainWindow = nullptr;
// Written on every WM_SIZE and read by PlatformLoopHost::minimized. It is 1 only while the last
// resize was a minimize, so restoring the window clears it.
int gMinimized = 0;

LRESULT mainWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    Engine& engine = theEngine();
    switch (message) {
    case WM_CHAR:
        // The first argument of handleKey tells the three kinds of key message apart: 0 for a
        // character, 1 for a key going down and 2 for a key coming up.
        engine.handleKey(0, static_cast<int>(wParam), lParam);
        return 0;
    case WM_KEYDOWN:
        engine.handleKey(1, static_cast<int>(wParam), lParam);
        return 0;
    case WM_SHORTCUT:
        engine.handleShortcut(static_cast<int>(wParam));
        return 0;
    case WM_KEYUP:
        engine.handleKey(2, static_cast<int>(wParam), lParam);
        return 0;
    case WM_SIZE:
        gMinimized = wParam == SIZE_MINIMIZED ? 1 : 0;
        // The new size comes from the low and high words of lParam. It is passed on even when the
        // window is being minimized.
        engine.resizeView(static_cast<int>(loWord(static_cast<uintptr_t>(lParam))),
                          static_cast<int>(hiWord(static_cast<uintptr_t>(lParam))));
        // The panels are laid out again after every resize and every move.
        layoutPanels(&engine, 0);
        return 0;
    case WM_MOVE:
        layoutPanels(&engine, 0);
        return 0;
    case WM_CLOSE:
        // A take recorded or changed since its last save is not dropped
        // without asking; a termination request cannot wait for an answer.
        if (wParam == kCloseWithoutAsking || engine.confirmTakeSaved()) destroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Quits with code 0, which runMessageLoop returns as the exit status, so closing the
        // window normally exits 0.
        postQuitMessage(0);
        return 0;
    case WM_MOUSEMOVE:
    // Mouse messages are consumed here and do not go to the default procedure.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 0;
    case WM_COMMAND:
        // The menu item's id is the low word of wParam. An id not listed here falls through to the
        // default procedure.
        switch (loWord(wParam)) {
        case IDM_LOAD_PERFORMANCE:
            engine.loadPerformanceDefinition();
            return 0;
        case IDM_IMPORT_TVF:
            engine.importTvf();
            return 0;
        case IDM_IMPORT_SCENE:
            engine.importScene();
            return 0;
        case IDM_CLOSE:
            engine.confirmClearAll();
            return 0;
        case IDM_SHOW_RECORDER:
            engine.showRecorderPanel();
            return 0;
        case IDM_KEYS:
            messageBox(window, keyboardHelpText(), "Keyboard and Mouse", MB_OK);
            return 0;
        case IDM_ABOUT:
            dialogBox(IDD_ABOUTBOX, window, aboutBoxProc, nullptr);
            return 0;
        case IDM_EXIT:
            // Unlike WM_CLOSE, the menu's Exit always asks about an unsaved take first.
            if (engine.confirmTakeSaved()) destroyWindow(window);
            return 0;
        default:
            break;
        }
        return defWindowProc(window, message, wParam, lParam);
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

// Connects runMessageLoop to the platform layer. Idle passes drive the Engine, and rest() skips
// passes while nothing moves.
class PlatformLoopHost : public LoopHost {
  public:
    // The view in its own window (Aux) goes on playing while the main
    // window is minimized: that window may be all the audience sees.
    bool minimized() override { return gMinimized != 0 && !platform::auxWindow(); }
    void waitForEvent() override { platform::waitForEvent(); }
    void beginPass() override { platform::beginPass(); }
    bool peekMessage(Msg* msg) override { return platform::peekMessage(msg); }
    void dispatchMessage(const Msg& msg) override { platform::dispatchMessage(msg); }
    void idle() override {
        // The Engine processes before it renders, so each frame drawn shows that pass's state.
        theEngine().process();
        theEngine().render();
    }
    bool rest() override {
        // A pass runs at once while the Engine wants frames or the window is not at rest.
        // Otherwise the loop waits for an event, at most 250 ms.
        if (theEngine().needsFrames() || !platform::windowAtRest()) return true;
        // A quarter of a second at most: a change nobody announces (a file
        // dialog's folder, a window manager's expose) still shows soon.
        return platform::restUntilEvent(250);
    }
    void endPass() override { platform::endPass(); }
};
} // namespace

namespace {
// Its description promises exit status 1 for no display or an unreadable file and 64 for misuse;
// runTovrel returns those codes.
const CommandLine kCommandLine{
    "tovrel", "tovrel [--no-vsync] [FILE.pde | FILE.tvf]",
    "Opens the program's window. A performance definition (.pde, .pde.txt) or a TVF scene\n"
    "(.tvf) named on the command line is loaded as the File menu would load it.\n"
    "  --no-vsync   draw frames as fast as the machine allows (benchmarks)\n"
    "  --batch      run a performance without a screen (tovrel --batch --help)\n"
    "Exit status: 0 closed normally, 1 no display or the file cannot be read, 64 usage error."};

enum class FileKind { None, Scene, Script };

// The kind of a file by its name, ignoring case.
FileKind kindOf(const char* path) {
    // The extension is compared ignoring case, so "Show.PDE" is a Script. For "show.pde.txt" the
    // extension is "txt", and only the suffix check below accepts it.
    const char* ext = fileExtension(filePart(path));
    if (!ext) return FileKind::None;
    if (compareNoCase(ext, "tvf") == 0) return FileKind::Scene;
    if (compareNoCase(ext, "pde") == 0) return FileKind::Script;
    size_t n = std::strlen(path);
    // The test n > 8 requires at least one character before ".pde.txt": "x.pde.txt" has 9
    // characters and matches.
    if (n > 8 && compareNoCase(path + n - 8, ".pde.txt") == 0) return FileKind::Script;
    return FileKind::None;
}

// Takes the large icon from an embedded TGA resource. A missing resource or an unreadable image
// leaves the window's default icon.
void setProgramIcon(WindowHandle window) {
    size_t size = 0;
    const uint8_t* data = findResource(kLargeIconResource, "TGA", &size);
    if (!data) return;
    Image* icon = readTgaFromMemory(data, size);
    if (icon) setWindowIcon(window, icon->width, icon->height, icon->channels, icon->pixels);
    delete icon;
}

// A file from the command line opens exactly as the file dialog would open it:
// its folder becomes the current folder first, so names inside it resolve
// beside it.
void openFromCommandLine(const std::string& path, FileKind kind) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    // When the absolute path cannot be formed, the path is used as given.
    if (ec) full = path;
    if (full.has_parent_path()) changeDirectory(full.parent_path().string().c_str());
    Engine& engine = theEngine();
    // Everything loaded before is cleared, so the file replaces it.
    engine.clearAll();
    if (kind == FileKind::Scene) {
        engine.loadTvf(full.string().c_str());
        engine.showLoadWarnings();
    } else {
        engine.loadScript(full.string().c_str());
    }
}
} // namespace

int runTovrel(int argc, char** argv, SceneConverter converter) {
    // The batch check comes before --help, so "tovrel --batch --help" reaches the batch run's own
    // help.
    if (isBatchRun(argc, argv)) return runBatch(argc, argv);
    int answered = kCommandLine.standardOptions(argc, argv);
    // A value of 0 or more means --help or --version has already printed its answer.
    if (answered >= 0) return answered;
    bool vsync = true;
    const char* file = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strcmp(argv[i], "--no-vsync") == 0) {
            vsync = false;
        } else if (!optionsEnded && argv[i][0] == '-' && argv[i][1]) {
            return kCommandLine.usageError((std::string("unknown option ") + argv[i]).c_str());
        } else if (!file) {
            file = argv[i];
        } else {
            return kCommandLine.usageError("only one file at a time");
        }
    }
    FileKind kind = FileKind::None;
    if (file) {
        kind = kindOf(file);
        // The kind is checked before readability, so "notes.doc" exits 64 even when the file does
        // not exist.
        if (kind == FileKind::None) {
            std::fprintf(stderr,
                         "tovrel: %s: unknown kind of file (a scene ends in .tvf, a performance "
                         "definition in .pde)\n",
                         file);
            return kExitUsage;
        }
        if (!kCommandLine.checkReadableFile(file)) return 1;
    }

    copyText(gWindowTitle, sizeof gWindowTitle, "Tovrel");
    copyText(gClassName, sizeof gClassName, "Tovrel");
    registerDialogTemplates();
    // Owns the Engine and the window system and ends them in one order when
    // this returns, whichever way.
    Program program(converter);
    // On this early return Program's destructor still shuts down in order. The Engine was never
    // started, so its own shutDown is skipped.
    if (initVideo() != 0) return 1;
    setVsync(vsync);
    gMainWindow = createMainWindow(gClassName, gWindowTitle, 800, 600, mainWindowProc, &mainMenu());
    if (!gMainWindow) return 1;
    setProgramIcon(gMainWindow);
    program.startEngine(nullptr, gMainWindow);
    // The file opens only after the Engine has started on the main window.
    if (file) openFromCommandLine(file, kind);
    PlatformLoopHost host;
    int code = runMessageLoop(host);
    // Shuts down explicitly before the handle is cleared. The destructor's later call then does
    // nothing.
    program.shutDown();
    gMainWindow = nullptr;
    return code;
}
