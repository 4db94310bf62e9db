/*
 * Creates the Engine at construction and publishes it through setTheEngine, then tears everything
 * down in a fixed order exactly once. started_ decides whether the Engine's own shutDown runs, and
 * ended_ makes any later call, including the destructor's, return at once.
 */
#include "app/Program.h"

#include "engine/Engine.h"
#include "platform/Window.h"

Program::Program(SceneConverter converter) : engine_(std::make_unique<Engine>()) {
    engine_->sceneConverter = converter;
    setTheEngine(engine_.get());
}

Program::~Program() {
    shutDown();
}

void Program::startEngine(void* instance, platform::WindowHandle mainWindow) {
    engine_->startUp(instance, mainWindow);
    started_ = true;
}

void Program::shutDown() {
    if (ended_) return;
    ended_ = true;
    if (started_) engine_->shutDown();
    setTheEngine(nullptr);
    engine_.reset();
    platform::releasePlatformState();
}
