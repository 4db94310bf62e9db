// What the File menu does: importing scenes, loading performance definitions,
// clearing everything, and starting and stopping a performance.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "base/TextHelpers.h"
#include "platform/Dialog.h"
#include "platform/KeyboardFocus.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "resources/AppResources.h"
#include "platform/Window.h"

namespace {

// Where an import's converted textures go, one folder a running program.
std::filesystem::path importFolder() {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec) / ("tovrel-import-" + std::to_string(getpid()));
}

// The file dialog starts where the last choice was, or in the current folder.
void prepareDialogBuffer(char* buffer, size_t size, const char* pattern) {
    if (buffer[0]) return;
    std::string start = platform::currentDirectory() + "/" + pattern;
    copyText(buffer, size, start.c_str());
}

intptr_t loadWarningsProc(platform::Dialog* d, unsigned message, platform::WPARAM wParam, platform::LPARAM) {
    auto* lines = static_cast<std::vector<std::string>*>(d->userData);
    if (message == platform::WM_INITDIALOG) {
        if (lines)
            for (const std::string& l : *lines)
                platform::listAddString(d, IDC_LOADWARNINGS_LIST, l.c_str());
        return 1;
    }
    if (message == platform::WM_COMMAND) {
        unsigned id = platform::loWord(wParam);
        if (id == static_cast<unsigned>(platform::IDOK) || id == static_cast<unsigned>(platform::IDCANCEL)) {
            platform::endDialog(d, static_cast<int>(id));
            return 1;
        }
    }
    return 0;
}
} // namespace

int Engine::importTvf() {
    prepareDialogBuffer(tvfDialogBuffer, sizeof tvfDialogBuffer, "*.tvf");
    platform::OpenFileName ofn;
    ofn.owner = mainWindow;
    ofn.title = "Open file";
    ofn.filters = {{".TVF Files", "*.tvf"}};
    ofn.file = tvfDialogBuffer;
    ofn.maxFile = sizeof tvfDialogBuffer;
    ofn.flags = platform::OFN_PATHMUSTEXIST | platform::OFN_FILEMUSTEXIST;
    if (!platform::getOpenFileName(&ofn)) return -1;
    clearAll();
    int rc = loadTvf(tvfDialogBuffer);
    showLoadWarnings();
    return rc;
}

int Engine::importScene() {
    prepareDialogBuffer(sceneDialogBuffer, sizeof sceneDialogBuffer, "*.gltf");
    platform::OpenFileName ofn;
    ofn.owner = mainWindow;
    ofn.title = "Import 3D scene";
    ofn.filters = {{"3D Scenes (glTF, FBX, COLLADA, OBJ)", "*.gltf;*.glb;*.fbx;*.dae;*.obj"},
                   {"All Files", "*.*"}};
    ofn.file = sceneDialogBuffer;
    ofn.maxFile = sizeof sceneDialogBuffer;
    ofn.flags = platform::OFN_PATHMUSTEXIST | platform::OFN_FILEMUSTEXIST;
    if (!platform::getOpenFileName(&ofn)) return -1;
    return importSceneFile(sceneDialogBuffer);
}

int Engine::importSceneFile(const char* path) {
    if (!path) return -1;
    std::filesystem::path source(path);
    if (!sceneConverter) {
        platform::messageBox(mainWindow, "This build cannot import other scene formats.", "Error",
                             platform::MB_OK);
        return -1;
    }
    // The converted textures need a folder of their own for the reader to
    // find them in; each import starts it afresh.
    std::error_code ec;
    const std::filesystem::path folder = importFolder();
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    SceneConversion result;
    const std::string fileName = source.filename().string();
    {
        // A long conversion shows how long it has been going, with a Cancel.
        platform::ProgressBox progress(mainWindow, "Import");
        result.keepGoing = [&](double seconds) {
            if (seconds < 0.5) return true;
            char line[400];
            std::snprintf(line, sizeof line, "Importing %s ... %d s", fileName.c_str(),
                          static_cast<int>(seconds));
            return progress.step(line);
        };
        const int rc = sceneConverter(path, folder.string().c_str(), &result);
        result.keepGoing = nullptr;
        if (rc != 0) result.tvf.clear();
    }
    if (result.tvf.empty()) {
        // The scene and the take stay as they were.
        if (result.cancelled) return -1;
        char text[700];
        std::snprintf(text, sizeof text, "could not import %s: %s", fileName.c_str(),
                      result.error.empty() ? "nothing could be made of it" : result.error.c_str());
        // Also in the program's log, where a session's trouble is looked up.
        std::fprintf(stderr, "Tovrel: %s\n", text);
        platform::messageBox(mainWindow, text, "Error", platform::MB_OK);
        return -1;
    }
    clearAll();
    tvfBytes = &result.tvf;
    const std::string name = source.stem().string() + ".tvf";
    int rc = loadTvf((folder / name).string().c_str());
    tvfBytes = nullptr;
    if (!result.warnings.empty()) {
        loadWarnings.clear();
        loadWarnings.push_back("IMPORT WARNINGS");
        for (const std::string& w : result.warnings)
            loadWarnings.push_back("   " + w);
        platform::dialogBox(IDD_LOADWARNINGS, mainWindow, loadWarningsProc, &loadWarnings);
    }
    return rc;
}

void Engine::removeImportFolder() {
    std::error_code ec;
    std::filesystem::remove_all(importFolder(), ec);
}

int Engine::loadPerformanceDefinition() {
    prepareDialogBuffer(pdeDialogBuffer, sizeof pdeDialogBuffer, "*.pde");
    platform::OpenFileName ofn;
    ofn.owner = mainWindow;
    ofn.title = "Load Performance Definition File";
    ofn.filters = {{".PDE Files", "*.pde"}, {".PDE.TXT Files", "*.pde.txt"}};
    ofn.file = pdeDialogBuffer;
    ofn.maxFile = sizeof pdeDialogBuffer;
    ofn.flags = platform::OFN_PATHMUSTEXIST | platform::OFN_FILEMUSTEXIST;
    if (!platform::getOpenFileName(&ofn)) return -1;
    clearAll();
    return loadScript(pdeDialogBuffer);
}

bool Engine::confirmTakeSaved() {
    if (!recorder.unsaved()) return true;
    const int answer = platform::askToSave(
        mainWindow, "The take has changed since it was last saved. Save it?", "Save Recorded File");
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDNO) return true;
    // A cancelled or failed save keeps the take, and the caller stays.
    return panels->saveTake();
}

int Engine::confirmClearAll() {
    if (platform::messageBox(mainWindow, "Clear All?", "Clear", platform::MB_OKCANCEL) == platform::IDOK)
        clearAll();
    return 0;
}

int Engine::clearAll() {
    if (performing) panels->setGo(0);
    timerSource.clearAlarms();
    sceneSet->clearScene();
    eventDispatcher.clearAllBindings();
    bfManager.reset();
    mediaManager.closeAll();
    freeTextures();
    scriptManager.resetVariables();
    sceneLoaded = 0;
    panels->sceneCleared();
    scriptManager.clearLog();
    if (renderer) renderer->setClearColour(0.5f, 0.5f, 0.5f);
    return 0;
}

int Engine::loadScript(const char* path) {
    if (!path) return -1;
    copyText(scriptPath, sizeof scriptPath, path);
    // Media and picture names in the script are relative to its own folder.
    std::filesystem::path p(path);
    std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    copyText(scriptDirectory, sizeof scriptDirectory, folder.c_str());
    // The bindings belong to the script compiled last; the old ones would
    // point into the script deleted here. Its pictures go with it.
    eventDispatcher.clearAllBindings();
    bfManager.reset();
    if (currentScript) {
        scriptManager.unloadScript(currentScript);
        currentScript = nullptr;
    }
    currentScript = scriptManager.loadScript("mainScript", path);
    hasOnProcess = 0;
    hasOnPerform = 0;
    if (scriptManager.errorCount() > 0 || !currentScript) {
        showLoadWarnings();
        scriptManager.resetVariables();
        return currentScript ? 0 : -1;
    }
    // OnLoad is optional: a performance whose scene comes later (or that
    // needs none) has nothing to run at load time, which is no error.
    if (currentScript->findSub("OnLoad") >= 0) scriptManager.runSub(currentScript, "OnLoad", &sceneSet->root);
    showLoadWarnings();
    if (currentScript->findSub("OnPerform") >= 0) hasOnPerform = 1;
    if (currentScript->findSub("OnProcess") >= 0) hasOnProcess = 1;
    return 0;
}

int Engine::showLoadWarnings() {
    loadWarnings.clear();
    if (scriptManager.logCount() > 0) {
        loadWarnings.push_back("SCRIPT ERRORS");
        for (int i = 0; i < scriptManager.logCount(); ++i)
            loadWarnings.push_back(std::string("   ") + scriptManager.logLine(i));
    }
    if (loadWarnings.size() > 1)
        platform::dialogBox(IDD_LOADWARNINGS, mainWindow, loadWarningsProc, &loadWarnings);
    return 0;
}

int Engine::startPerformance() {
    performing = 1;
    // The performance plays to the keys: the view takes the keyboard, Tab
    // included.
    platform::focusView();
    platform::setTabLeavesView(false);
    characterManager.passClock.valid = false;
    scriptManager.prepareForPerformance();
    if (currentScript && hasOnPerform) scriptManager.runSub(currentScript, "OnPerform", &sceneSet->root);
    return 0;
}

int Engine::stopPerformance() {
    performing = 0;
    platform::setTabLeavesView(true);
    characterManager.passClock.valid = false;
    platform::setCursorHidden(panels->viewWindow(), false);
    // The clip controllers let go; playback poses the scene again.
    animationControllers.stopControllers("_ROOT_", 0, 0);
    animationControllers.stopControllers("_ROOT_", 0, 1);
    // Pending alarms do not carry over into the next performance.
    timerSource.clearAlarms();
    textureLibrary.pauseAll();
    mediaManager.pauseAll();
    sceneSet->setCurrentCamera("_defaultCamera_");
    panels->showCamera("_defaultCamera_");
    return 0;
}

void Engine::showSceneInPanels() {
    panels->showScene(*sceneSet);
}
