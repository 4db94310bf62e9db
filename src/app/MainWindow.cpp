#include "app/MainWindow.h"

#include <cstdio>
#include <cstring>

#include "app/AboutBox.h"
#include "resources/AppResources.h"
#include "app/MessageLoop.h"
#include "engine/Engine.h"
#include "panels/ViewPanel.h"
#include "base/TextHelpers.h"
#include "platform/Dialog.h"
#include "platform/Modal.h"
#include "platform/Window.h"

using namespace platform;

namespace {
char gWindowTitle[64];
char gClassName[64];
WindowHandle gMainWindow = nullptr;
int gMinimized = 0;

LRESULT mainWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    Engine& engine = theEngine();
    switch (message) {
    case WM_CHAR:
        engine.handleKey(0, static_cast<int>(wParam), lParam);
        return 0;
    case WM_KEYDOWN:
        engine.handleKey(1, static_cast<int>(wParam), lParam);
        return 0;
    case WM_KEYUP:
        engine.handleKey(2, static_cast<int>(wParam), lParam);
        return 0;
    case WM_SIZE:
        gMinimized = wParam == SIZE_MINIMIZED ? 1 : 0;
        engine.resizeView(static_cast<int>(loWord(static_cast<uintptr_t>(lParam))),
                          static_cast<int>(hiWord(static_cast<uintptr_t>(lParam))));
        layoutPanels(&engine, 0);
        return 0;
    case WM_MOVE:
        layoutPanels(&engine, 0);
        return 0;
    case WM_DESTROY:
        postQuitMessage(0);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 0;
    case WM_COMMAND:
        switch (loWord(wParam)) {
        case IDM_LOAD_PERFORMANCE:
            engine.loadPerformanceDefinition();
            return 0;
        case IDM_IMPORT_TVF:
            engine.importTvf();
            return 0;
        case IDM_CLOSE:
            engine.confirmClearAll();
            return 0;
        case IDM_ABOUT:
            dialogBox(IDD_ABOUTBOX, window, aboutBoxProc, nullptr);
            return 0;
        case IDM_EXIT:
            destroyWindow(window);
            return 0;
        default:
            break;
        }
        return defWindowProc(window, message, wParam, lParam);
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

class PlatformLoopHost : public LoopHost {
  public:
    bool minimized() override { return gMinimized != 0; }
    void waitForEvent() override { platform::waitForEvent(); }
    void beginPass() override { platform::beginPass(); }
    bool peekMessage(Msg* msg) override { return platform::peekMessage(msg); }
    void dispatchMessage(const Msg& msg) override { platform::dispatchMessage(msg); }
    void idle() override {
        theEngine().process();
        theEngine().render();
    }
    void endPass() override { platform::endPass(); }
};
} // namespace

int runTovrel(int argc, char** argv) {
    copyText(gWindowTitle, sizeof gWindowTitle, "Tovrel");
    copyText(gClassName, sizeof gClassName, "Tovrel");
    registerDialogTemplates();
    if (initVideo() != 0) return 1;
    gMainWindow = createMainWindow(gClassName, gWindowTitle, 800, 600, mainWindowProc, &mainMenu());
    if (!gMainWindow) {
        shutdownVideo();
        return 1;
    }
    theEngine().startUp(nullptr, gMainWindow);
    // A file named on the command line opens as the menu would open it.
    if (argc > 1 && argv[1]) {
        const char* ext = fileExtension(argv[1]);
        if (ext && compareNoCase(ext, "tvf") == 0) {
            theEngine().clearAll();
            theEngine().loadTvf(argv[1]);
            theEngine().showLoadWarnings();
        } else {
            theEngine().clearAll();
            theEngine().loadScript(argv[1]);
        }
    }
    PlatformLoopHost host;
    int code = runMessageLoop(host);
    theEngine().shutDown();
    shutdownVideo();
    return code;
}
