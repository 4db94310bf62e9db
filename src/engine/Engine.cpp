#include "engine/Engine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/Clock.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "image/TgaReader.h"
#include "panels/RecorderPanel.h"
#include "panels/RenderPanel.h"
#include "panels/ViewPanel.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "resources/Resources.h"
#include "scene/CameraObj.h"
#include "scene/WorldTransforms.h"
#include "platform/Window.h"

Engine::Engine() : viewPanelOwner(new ViewPanel), viewPanel(*viewPanelOwner) {
    animationProvider.controllers = &animationControllers;
    animationProvider.sceneSet = sceneSet;
    textureTranslateProvider.library = &textureLibrary;
    animationControllers.sceneSet = sceneSet;
    animationControllers.textureLibrary = &textureLibrary;
    playback.sceneSet = sceneSet;
    // A new frame is shown at once: one process and one render pass.
    playback.refresh = [](void* context) {
        Engine* e = static_cast<Engine*>(context);
        e->process();
        e->render();
        return 0;
    };
    playback.refreshContext = this;
    // Event handlers run through the script manager; onevent lines reach the
    // sources through the dispatcher.
    keyboardSource.setScriptManager(&scriptManager);
    mouseSource.setScriptManager(&scriptManager);
    timerSource.setScriptManager(&scriptManager);
    scriptManager.setEventBinder(&eventDispatcher);
    // Recorded input is played back through the same sources as live input.
    recorder.keyboard = &keyboardSource;
    recorder.mouse = &mouseSource;
}
Engine::~Engine() {
    releaseLogo();
}

Engine& theEngine() {
    static Engine engine;
    return engine;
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
    scriptManager.init(this);
    textureLibrary.init(this);
    // Live input: the keyboard, mouse and timer start enabled.
    keyboardSource.init(this);
    keyboardSource.enable(1);
    mouseSource.init(this);
    mouseSource.enable(1);
    // The microphone source comes here, starting disabled.
    timerSource.init(this);
    timerSource.enable(1);
    eventDispatcher.init(this);
    eventDispatcher.registerSource(&keyboardSource, 1);
    eventDispatcher.registerSource(&mouseSource, 1);
    // The microphone source registers here, between the mouse and the timer.
    eventDispatcher.registerSource(&timerSource, 1);
    animationControllers.init(this);
    uiLayer.init(this);
    uiLayer.textureLibrary = &textureLibrary;
    registerProviders();

    // Application layer
    viewPanel.engine = this;
    viewPanel.init(instance, mainWindow, 0);
    if (mainWindow) viewPanel.show();
    layoutPanels(this, 0);
    clockStart();
    timing.now = clockSeconds();
    timing.frameDelta = 0.0;
    timing.previous = timing.now;
    copyText(startDirectory, sizeof startDirectory, platform::currentDirectory().c_str());
    if (renderer && viewPanel.window) renderer->attach(viewPanel.window);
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

void Engine::createMainWindows() {
    // The view is composed in a 1024 x 768 layout: backgrounds, the scene, foregrounds.
    uiLayer.setLayoutRect(&uiLayer.root, 0, 0, 1024, 768);
    uiLayer.setDefaultTextColour(0, 1, 0, 1);
    mainBG = uiLayer.createWindow("window", "mainBG", &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    std::string data = platform::dataDirectory();
    uiLayer.setFontTexture((data + "ui/fonts/_fontTex.tga").c_str());
    uiLayer.loadFont((data + "ui/fonts/squareFont32_14.txt").c_str(), "deffont");
    uiLayer.addWindow("mainMenu", new UiSceneView(), &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
    mainFG = uiLayer.createWindow("window", "mainFG", &uiLayer.root, "caption", 0, 0, 1024, 768, "VI");
}

int Engine::registerProviders() {
    if (providersRegistered) return 0;
    providersRegistered = 1;
    // Subsystems' providers in their fixed order; the in-scene UI answers no
    // name but holds its place. The application layer's "loadtvf" comes last.
    scriptManager.addProvider(&animationProvider);
    scriptManager.addProvider(&textureTranslateProvider);
    // The backgrounds and foregrounds provider takes its place here,
    // then the media provider.
    scriptManager.addProvider(&uiLayer);
    scriptManager.addProvider(&mouseSource);
    // The microphone source's provider takes its place here.
    scriptManager.addProvider(&keyboardSource);
    scriptManager.addProvider(&timerSource);
    loadTvfProvider.engine = this;
    scriptManager.addProvider(&loadTvfProvider);
    return 0;
}

int Engine::process() {
    // Base step
    timing.step(clockSeconds());
    timerSource.process();
    textureLibrary.process();
    uiLayer.process();
    scriptManager.process();
    recorder.process();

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
        timerSource.process();
        if (currentScript && hasOnProcess) scriptManager.runSub(currentScript, "OnProcess", &sceneSet->root);
    }
    return 0;
}

int Engine::render() {
    if (!renderer) return -1;
    if (rendering) renderVideoFrame();
    if (renderHeadless) return 0;
    renderer->beginFrame();
    drawViewContents();
    if (diagnosticMode || rendering) drawStatusOverlay();
    renderer->endFrame();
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
    // Base layer
    uiLayer.releaseFontTexture();
    uiLayer.closeAll();
    uiLayer.shutDown();
    animationControllers.shutDown();
    eventDispatcher.shutDown();
    timerSource.shutDown();
    keyboardSource.shutDown();
    mouseSource.shutDown();
    // The bindings point into the script deleted above.
    eventDispatcher.clearAllBindings();
    scriptManager.shutDown();
    sceneSet->clearScene();
    textureLibrary.shutDown();
    if (renderer) renderer->release();
    return 0;
}

int Engine::resizeView(int width, int height) {
    if (renderer) renderer->resize(width, height);
    return 0;
}

int Engine::handleKey(int kind, int code, intptr_t keyData) {
    if (kind == 1 || kind == 2) {
        if (code < 0 || code > 255) return 0;
        if (kind == 1) {
            // Auto-repeat: a key that is already down is not pressed again.
            if (keyDown[code]) return 0;
            keyDown[code] = 1;
        } else {
            if (!keyDown[code]) return 0;
            keyDown[code] = 0;
        }
    } else {
        if (code == 6) { // Ctrl+F
            setDetached(displayMode == 0 ? 1 : 0);
            return 0;
        }
        if (code == 27 && displayMode == 1) { // Esc leaves full screen
            setDetached(0);
            if (performing) stopPerformance();
        }
        if (code == 7) { // Ctrl+G
            if (performing)
                stopPerformance();
            else
                startPerformance();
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

int Engine::setDetached(int mode) {
    if (mode < 0 || mode > 2) return -1;
    if (mode == displayMode) return 0;
    displayMode = mode;
    // Going out, the view is laid out first (the 800 x 600 window takes its
    // size); coming back, the main window gets its own size back first.
    if (mode == 0 && viewPanel.window) platform::setWindowDetached(viewPanel.window, 0);
    viewPanel.setDisplayMode(mode);
    if (mode != 0 && viewPanel.window) platform::setWindowDetached(viewPanel.window, mode);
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
    sceneSet->clearScene();
    textureLibrary.freeAll();
    tvfReader.setTextureHook(renderer ? &Renderer::materialTextureHook : nullptr, renderer);
    SceneObject* fileRoot =
        tvfReader.readScene(&sceneSet->root, ".", name.c_str(), &textureLibrary, renderer);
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
    fitAll();
    // The play controls' display defaults for a new scene.
    if (renderer) {
        renderer->wireframe = 0;
        renderer->lighting = 1;
        renderer->textures = 1;
        renderer->showObjectCentres = 0;
        renderer->showGeometry = 1;
    }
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
