#include "engine/Engine.h"
#include "media/MciInterpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/Clock.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "image/TgaReader.h"
#include "input/LiveInput.h"
#include "resources/AppResources.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "resources/Resources.h"
#include "scene/CameraObj.h"
#include "scene/DeformWorkers.h"
#include "scene/WorldTransforms.h"
#include "platform/Window.h"

Engine::Engine() : panels(makeDesktopPanels(*this)) {
    animationProvider.controllers = &animationControllers;
    animationProvider.sceneSet = sceneSet;
    textureTranslateProvider.library = &textureLibrary;
    animationControllers.sceneSet = sceneSet;
    animationControllers.textureLibrary = &textureLibrary;
    animationControllers.passClock = &characterManager.passClock;
    playback.sceneSet = sceneSet;
    playback.controls = &panels->playControls();
    playback.viewShapes = panels->viewShapes();
    // Event handlers run through the script manager; onevent lines reach the
    // sources through the dispatcher.
    keyboardSource.setScriptManager(&scriptManager);
    mouseSource.setScriptManager(&scriptManager);
    timerSource.setScriptManager(&scriptManager);
    micSource.setScriptManager(&scriptManager);
    midiSource.setScriptManager(&scriptManager);
    oscSource.setScriptManager(&scriptManager);
    micSource.micInput = &micInput;
    micInput.source = &micSource;
    micSource.displayContext = this;
    micSource.displayHook = [](void* context, const MicInput& input, const MicSource& source) {
        Renderer* r = static_cast<Engine*>(context)->renderer;
        if (!r) return;
        MicDisplayData data;
        data.samples = input.shownBuffer;
        data.count = MicInput::kSamples;
        data.level = source.current;
        data.threshold = source.threshold;
        data.maximum = source.maximum;
        r->drawMicDisplay(&data);
    };
    scriptManager.setEventBinder(&eventDispatcher);
    // Backgrounds and foregrounds name their files from the performance
    // definition's folder.
    bfManager.library = &textureLibrary;
    bfManager.mediaDirectory = scriptDirectory;
    // Recorded input is played back through the same sources as live input.
    recorder.keyboard = &keyboardSource;
    recorder.mouse = &mouseSource;
    recorder.midi = &midiSource;
    recorder.osc = &oscSource;
    // Live MIDI and OSC are recorded as keys are: while the take runs with
    // the keyboard's "Rec." box on.
    midiSource.recordContext = this;
    midiSource.recordHook = [](void* context, int status, int data1, int data2) {
        Recorder& r = static_cast<Engine*>(context)->recorder;
        if (r.running && r.recordKbd) r.recordMidi(status, data1, data2);
    };
    oscSource.recordContext = this;
    oscSource.recordHook = [](void* context, const platform::OscMessage& message) {
        Recorder& r = static_cast<Engine*>(context)->recorder;
        if (r.running && r.recordKbd) r.recordOsc(message);
    };
    recorder.mic = &micInput;
}
Engine::~Engine() {
    mciDropSoundHook(this);
    releaseLogo();
}

namespace {
Engine* gTheEngine = nullptr;
}

Engine& theEngine() {
    if (!gTheEngine) {
        // Only the program's shell makes the Engine; reaching for it before
        // or after would touch an object that is not there.
        std::fprintf(stderr, "Tovrel: the Engine is used outside the program's lifetime\n");
        std::abort();
    }
    return *gTheEngine;
}

void setTheEngine(Engine* engine) {
    gTheEngine = engine;
}

int Engine::startUp(void* inst, platform::WindowHandle window) {
    // Logo resource
    logoResource = findResource(kLogoResource, "TGA", &logoResourceSize);

    // Base layer
    instance = inst;
    mainWindow = window;
    if (mainWindow) renderer = &rendererObject;
    if (renderer) renderer->attach(mainWindow);
    copyText(startDirectory, sizeof startDirectory, platform::currentDirectory().c_str());
    // A large mesh's deformation shares its pass with helper threads only
    // where processors are left over beside this thread and the software
    // rasteriser's: on two cores a helper would wait to be scheduled.
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors >= 4) deform::setThreadCount(static_cast<int>(processors / 2));
    scriptManager.init(this);
    textureLibrary.init(this);
    // Live input: the keyboard, mouse and timer start enabled.
    keyboardSource.init(this);
    keyboardSource.enable(1);
    mouseSource.init(this);
    mouseSource.enable(1);
    // The microphone starts closed.
    micSource.init(this);
    micSource.enable(0);
    timerSource.init(this);
    timerSource.enable(1);
    // MIDI and OSC start off: a port or socket opens only when asked for.
    midiSource.init(this);
    midiSource.enable(0);
    oscSource.init(this);
    oscSource.enable(0);
    eventDispatcher.init(this);
    eventDispatcher.registerSource(&keyboardSource, 1);
    eventDispatcher.registerSource(&mouseSource, 1);
    eventDispatcher.registerSource(&micSource, 1);
    eventDispatcher.registerSource(&timerSource, 1);
    eventDispatcher.registerSource(&midiSource, 1);
    eventDispatcher.registerSource(&oscSource, 1);
    animationControllers.init(this);
    mediaManager.init(this);
    // Media names in a performance are relative to its own folder.
    mediaManager.mediaDirectory = scriptDirectory;
    uiLayer.init(this);
    uiLayer.textureLibrary = &textureLibrary;
    bfManager.init(this);
    bfManager.ui = &uiLayer;
    registerProviders();

    // Application layer
    createPanels();
    clockStart();
    timing.now = clockSeconds();
    timing.frameDelta = 0.0;
    timing.previous = timing.now;
    copyText(startDirectory, sizeof startDirectory, platform::currentDirectory().c_str());
    if (renderer && panels->viewWindow()) renderer->attach(panels->viewWindow());
    micInput.init(this);
    if (renderer) {
        renderer->layerHook = &MediaManager::drawLayerHook;
        renderer->layerHookContext = &mediaManager;
    }
    textureLibrary.clearDirectories();
    textureLibrary.addDirectory(".");
    timing.fpsWindowStart = timing.now;
    timing.fpsFrames = 0;
    timing.frameCount = 0;
    createLogoTexture();
    if (renderer) renderer->setClearColour(0, 0, 0);
    createMainWindows();
    characterManager.init(this);
    characterManager.renderer = renderer;
    recorder.init(this);
    aviWriter.owner = mainWindow;
    animationControllers.sceneSet = sceneSet;
    animationControllers.textureLibrary = &textureLibrary;
    return 0;
}

void Engine::createPanels() {
    registerDialogTemplates();
    panels->create(instance, mainWindow);
}

void Engine::setBackgroundsShown(int on) {
    showBackgrounds = on ? 1 : 0;
    if (mainBG) mainBG->setVisible(showBackgrounds);
    if (mainFG) mainFG->setVisible(showBackgrounds);
}

void Engine::freeTextures() {
    // The UI's font texture is in the library too: it is given back and
    // loaded again, so the layer never keeps an index that a later picture
    // reuses and that shut-down would release from under it.
    uiLayer.releaseFontTexture();
    textureLibrary.freeAll();
    if (!fontTexturePath.empty()) uiLayer.setFontTexture(fontTexturePath.c_str());
}

void Engine::createMainWindows() {
    // The view is composed in a 1024 x 768 layout: backgrounds, the scene, foregrounds.
    uiLayer.setLayoutRect(&uiLayer.root, 0, 0, 1024, 768);
    uiLayer.setDefaultTextColour(0, 1, 0, 1);
    mainBG = uiLayer.createWindow("window", "mainBG", &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    std::string data = platform::dataDirectory();
    fontTexturePath = data + "ui/fonts/_fontTex.tga";
    uiLayer.setFontTexture(fontTexturePath.c_str());
    uiLayer.loadFont((data + "ui/fonts/squareFont32_14.txt").c_str(), "deffont");
    uiLayer.addWindow("mainMenu", new UiSceneView(), &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    mainFG = uiLayer.createWindow("window", "mainFG", &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    bfManager.bgRoot = mainBG;
    bfManager.fgRoot = mainFG;
}

int Engine::registerProviders() {
    if (providersRegistered) return 0;
    providersRegistered = 1;
    // Subsystems' providers in their fixed order; the in-scene UI answers no
    // name but holds its place. The application layer's "loadtvf" comes last.
    scriptManager.addProvider(&animationProvider);
    scriptManager.addProvider(&textureTranslateProvider);
    scriptManager.addProvider(&bfManager);
    scriptManager.addProvider(&mediaManager);
    scriptManager.addProvider(&uiLayer);
    scriptManager.addProvider(&mouseSource);
    scriptManager.addProvider(&micSource);
    scriptManager.addProvider(&keyboardSource);
    scriptManager.addProvider(&timerSource);
    scriptManager.addProvider(&midiSource);
    scriptManager.addProvider(&oscSource);
    loadTvfProvider.engine = this;
    scriptManager.addProvider(&loadTvfProvider);
    return 0;
}

int Engine::process() {
    // Base step
    timing.step(clockSeconds());
    timerSource.process();
    textureLibrary.process();
    mediaManager.process();
    uiLayer.process();
    scriptManager.process();
    recorder.feedVoice();
    micInput.process();
    recorder.process();
    // MIDI and OSC that came on other threads since the last frame; like
    // keys, they reach the performance only while it runs. They come after
    // the recorder's step, so a live message is recorded at this frame's
    // position and a replayed one is delivered in the same frame as it was.
    deliverLiveInput(midiSource, oscSource, performing != 0);

    // Posing the scene
    characterManager.now = timing.now;
    characterManager.frameDelta = timing.frameDelta;
    if (!performing) {
        playback.playbackStep(timing.now);
        if (renderer) {
            renderer->updateWorldTransforms(&sceneSet->root);
            renderer->updateInverseOrientation(&sceneSet->root);
        }
        characterManager.skinPass(&sceneSet->root);
    } else {
        characterManager.controllerPass(&sceneSet->root);
        if (renderer) {
            renderer->updateWorldTransforms(&sceneSet->root);
            renderer->updateInverseOrientation(&sceneSet->root);
        }
        characterManager.skinPass(&sceneSet->root);
        timerSource.checkAgain();
        if (currentScript && hasOnProcess) scriptManager.runSub(currentScript, "OnProcess", &sceneSet->root);
    }
    // The camera list follows the current camera, whoever switched it.
    const CameraObj* camera = sceneSet->currentCamera;
    const char* cameraName = camera ? camera->name : "";
    if (camera != shownCamera || std::strcmp(cameraName, shownCameraName) != 0) {
        shownCamera = camera;
        copyText(shownCameraName, sizeof shownCameraName, cameraName);
        if (camera) panels->showCamera(cameraName);
    }
    return 0;
}

bool Engine::needsFrames() const {
    if (performing || rendering || diagnosticMode || panels->playControls().state.playing || micInput.enabled)
        return true;
    if (recorder.state == Recorder::kPlaying) return true;
    if (textureLibrary.animating() || mediaManager.hasClips()) return true;
    for (int i = 0; i < scriptManager.threadsUsed(); ++i)
        if (scriptManager.threadAt(i)) return true;
    return false;
}

int Engine::render() {
    if (!renderer) return -1;
    if (rendering) renderVideoFrame();
    if (renderHeadless) return 0;
    renderer->beginFrame();
    drawViewContents();
    if (diagnosticMode || rendering)
        drawStatusOverlay();
    else if (currentScript && !performing)
        drawStartHint(); // a loaded performance waits for the performer
    renderer->endFrame();
    if (!renderNotice.empty()) {
        const std::string text = renderNotice;
        renderNotice.clear();
        reportRender(text, renderNoticeFailure);
    }
    return 0;
}

void Engine::drawViewContents() {
    if (sceneLoaded) {
        uiLayer.draw();
    } else {
        // No scene drawn: the overlay must not keep the last scene's count.
        renderer->trianglesDrawn = 0;
        renderer->setClearColour(0.5f, 0.5f, 0.5f);
        renderer->clearColour[3] = 1.0f;
        int W = renderer->viewport[2], H = renderer->viewport[3];
        if (logoImage && logoTexture && W > 0 && H > 0) {
            float w = static_cast<float>(logoImage->width), h = static_cast<float>(logoImage->height);
            renderer->drawScreenImage(logoTexture, (W - w) / W / 2.0f, (H - h) / H / 2.0f, w / W, h / H);
        }
    }
    // Overlays the video shows as the view does.
    micSource.draw();
    if (showAnimation) {
        char name[200];
        if (panels->firstSelectedName(name, sizeof name)) renderer->drawObjectInfo(sceneSet, name);
    }
}

int Engine::shutDown() {
    // Application layer
    if (rendering) finishRender();
    releaseLogo();
    if (currentScript) {
        scriptManager.unloadScript(currentScript);
        currentScript = nullptr;
    }
    uiLayer.clearFonts();
    micInput.shutDown();
    // Base layer
    bfManager.shutDown();
    uiLayer.releaseFontTexture();
    uiLayer.closeAll();
    uiLayer.shutDown();
    mediaManager.shutDown();
    animationControllers.shutDown();
    eventDispatcher.shutDown();
    timerSource.shutDown();
    keyboardSource.shutDown();
    mouseSource.shutDown();
    micSource.shutDown();
    midiSource.shutDown();
    oscSource.shutDown();
    // The bindings point into the script deleted above.
    eventDispatcher.clearAllBindings();
    scriptManager.shutDown();
    sceneSet->clearScene();
    textureLibrary.shutDown();
    removeImportFolder();
    if (renderer) renderer->release();
    return 0;
}

int Engine::resizeView(int width, int height) {
    if (renderer) renderer->resize(width, height);
    return 0;
}

bool Engine::isCommandKey(int kind, int code) const {
    if (kind == 0) {
        switch (code) {
        case 4:  // Ctrl+D
        case 6:  // Ctrl+F
        case 7:  // Ctrl+G
        case 12: // Ctrl+L
        case 18: // Ctrl+R
        case 20: // Ctrl+T
            return true;
        case 14: // Ctrl+N
        case 19: // Ctrl+S
            return diagnosticMode != 0;
        case 27: // Esc leaves full screen
            return displayMode == 1;
        default:
            return false;
        }
    }
    if (kind != 1 || code < 0 || code > 255) return false;
    if (code == 27) return displayMode == 1;
    if (!keyDown[platform::VK_CONTROL] || keyDown[platform::VK_MENU]) return false; // Ctrl held, Alt not
    if (code < 'A' || code > 'Z') return false;
    return isCommandKey(0, code - 'A' + 1);
}

int Engine::handleKey(int kind, int code, intptr_t keyData) {
    if (kind == 1 || kind == 2) {
        if (code < 0 || code > 255) return 0;
        if (kind == 1) {
            // Auto-repeat: a key that is already down is not pressed again.
            if (keyDown[code]) return 0;
            // The key of a command (the G of Ctrl+G) is the program's: neither
            // its press nor its release reaches the performance or the take.
            if (isCommandKey(1, code)) commandKeyDown[code] = 1;
            keyDown[code] = 1;
        } else {
            if (!keyDown[code]) return 0;
            keyDown[code] = 0;
        }
        if (commandKeyDown[code]) {
            if (kind == 2) commandKeyDown[code] = 0;
            return 0;
        }
    } else {
        const bool command = isCommandKey(0, code);
        if (code == 6) { // Ctrl+F
            setDetached(displayMode == 0 ? 1 : 0);
            return 0;
        }
        if (code == 27 && displayMode == 1) { // Esc leaves full screen
            setDetached(0);
            if (performing) panels->setGo(0);
        }
        if (code == 7) panels->setGo(!performing); // Ctrl+G, through "Go" so the box follows
        if (code == 18) {                          // Ctrl+R: the Record panel, which no menu item opens
            showRecorderPanel();
            return 0;
        }
        if (code == 12 && renderer) renderer->cameraLight = !renderer->cameraLight;              // Ctrl+L
        if (code == 20 && renderer) renderer->textureFilter = (renderer->textureFilter + 1) % 3; // Ctrl+T
        if (code == 4) {                                                                         // Ctrl+D
            diagnosticMode = !diagnosticMode;
            scriptManager.setListing(diagnosticMode);
        }
        if (diagnosticMode) {
            if (code == 14 && renderer) { // Ctrl+N
                renderer->showNormals = !renderer->showNormals;
                return 0;
            }
            if (code == 19 && renderer) { // Ctrl+S
                renderer->smoothNormals = !renderer->smoothNormals;
                return 0;
            }
            if (code == 20) { // Ctrl+T in diagnostic mode also switches the statistics lines
                statisticsLines = !statisticsLines;
                return 0;
            }
        }
        if (command) return 0;
    }
    if (performing) {
        keyboardSource.raiseKey(0, kind, code, keyData);
        if (recorder.running && recorder.recordKbd)
            recorder.recordKeyboard(0, kind, code, static_cast<int>(keyData));
        return 0;
    }
    if (kind == 0) {
        if (code == 1) fitAll();     // Ctrl+A
        if (code == 26) resetView(); // Ctrl+Z
    }
    return 0;
}

int Engine::handleShortcut(int code) {
    if (!isCommandKey(0, code)) return -1;
    return handleKey(0, code, 0);
}

int Engine::setDetached(int mode) {
    if (mode < 0 || mode > 2) return -1;
    if (mode == displayMode) return 0;
    displayMode = mode;
    // Going out, the view is laid out first (the 800 x 600 window takes its
    // size); coming back, the main window gets its own size back first.
    platform::WindowHandle view = panels->viewWindow();
    if (mode == 0 && view) platform::setWindowDetached(view, 0);
    panels->setDisplayMode(mode);
    if (mode != 0 && view) platform::setWindowDetached(view, mode);
    return 0;
}

int Engine::loadTvf(const char* path) {
    if (!path) return -1;
    // The reader works from the file's own folder, so that names inside the
    // scene (textures) resolve next to it. Scripts name scenes the way their
    // desktop does ("\" between folders, any case).
    std::filesystem::path p(resolveFileName(path));
    std::string remembered = platform::currentDirectory();
    if (p.has_parent_path()) platform::changeDirectory(p.parent_path().string().c_str());
    std::string name = p.filename().string();

    if (renderer) renderer->cameraLight = 0;
    // The pictures go back to the library before it empties.
    bfManager.reset();
    mediaManager.closeAll();
    sceneSet->clearScene();
    freeTextures();
    tvfReader.setTextureHook(renderer ? &Renderer::materialTextureHook : nullptr, renderer);
    SceneObject* fileRoot =
        tvfBytes ? tvfReader.readSceneFromMemory(&sceneSet->root, name.c_str(), tvfBytes->data(),
                                                 tvfBytes->size(), &textureLibrary, renderer)
                 : tvfReader.readScene(&sceneSet->root, ".", name.c_str(), &textureLibrary, renderer);
    int result = 0;
    if (fileRoot) {
        sceneSet->addObject(fileRoot);
        auto* camera = new CameraObj();
        camera->setName("_defaultCamera_");
        camera->visible = 0;
        camera->position = Vec3(0, -100, 0);
        auto* target = new CameraTargetObj();
        target->setName("_defaultCamera_.target");
        target->visible = 0;
        camera->target = target;
        sceneSet->addObject(camera);
        sceneSet->addObject(target);
        sceneSet->setCurrentCamera("_defaultCamera_");
        sceneLoaded = 1;
        ::updateWorldTransforms(&sceneSet->root);
        ::updateInverseOrientation(&sceneSet->root);
        sceneSet->scanScene();
    } else {
        sceneLoaded = 0;
        ++sceneLoadFailures;
        result = -1;
        int error = tvfReader.lastError();
        if (error == -1 || error == -2) {
            // Name and extension as the user knows the file.
            std::string stem = p.stem().string(), ext = p.extension().string();
            char text[600];
            std::snprintf(text, sizeof text,
                          error == -1 ? "File [%s%s] not found." : "File [%s%s] not a valid .TVF file.",
                          stem.c_str(), ext.c_str());
            platform::messageBox(mainWindow, text, "Error", platform::MB_OK);
        }
    }
    platform::changeDirectory(remembered.c_str());
    if (sceneSet->currentCamera) sceneSet->currentCamera->position.y = -100.0f;
    if (sceneSet->fps <= 0.0f) sceneSet->fps = 1.0f;
    // Skinned meshes are framed where they will be drawn: the file holds
    // their vertices in the mesh's own frame, the skin puts them in the world.
    characterManager.skinPass(&sceneSet->root);
    fitAll();
    showSceneInPanels();
    return result;
}

void Engine::createLogoTexture() {
    releaseLogo();
    if (!logoResource) return;
    logoImage = readTgaFromMemory(logoResource, logoResourceSize);
    if (logoImage && renderer) renderer->createTexture(&logoTexture, logoImage);
}

void Engine::releaseLogo() {
    if (logoTexture && renderer && renderer->isAttached()) renderer->deleteTexture(logoTexture);
    logoTexture = 0;
    delete logoImage;
    logoImage = nullptr;
}

EngineContext* engineContext(Engine* engine) {
    return engine;
}
