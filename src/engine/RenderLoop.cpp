// Rendering a performance into a video file, frame by frame, and the two
// panels that front the recorder and the renderer.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "panels/RecorderPanel.h"
#include "panels/RenderPanel.h"
#include "platform/Modal.h"
#include "platform/Window.h"

int Engine::showRecorderPanel() {
    showTopLevelPanel(recorderPanel, this, instance, mainWindow);
    return 0;
}

int Engine::showRenderPanel() {
    // The first time, the frame count covers the take there is.
    if (!renderPanel && recorder.eventCount() > 0) setRenderFramesFromTake();
    showTopLevelPanel(renderPanel, this, instance, mainWindow);
    return 0;
}

void Engine::setRenderFramesFromTake() {
    const double length = RecorderPanel::takeLength(recorder);
    const int fps = renderFramesPerSecond > 0 ? renderFramesPerSecond : 30;
    // Frame 0 is at time 0: the last event's frame, and one more for it to show.
    const double frames = std::ceil(length * fps) + 1.0;
    renderFrames = frames > 1000000.0 ? 1000000 : static_cast<int>(frames);
    if (renderPanel) renderPanel->writeSettings();
}

int Engine::startRender() {
    rendering = 1;
    renderCurrentFrame = 0;
    renderTotalFrames = renderFrames;
    renderFailed = 0;
    renderOutcome.clear();
    if (renderFramesPerSecond <= 0) renderFramesPerSecond = 30;
    aviWriter.owner = mainWindow;
    if (aviWriter.openFile(renderFileName, renderWidth, renderHeight, renderFrames, renderFramesPerSecond) !=
            0 &&
        !aviWriter.error().empty()) {
        // The render goes on (the take replays and the frames are counted),
        // but the person must know that no file comes of it.
        std::string text = std::string("Cannot write ") + renderFileName + ": " + aviWriter.error();
        reportRender(text, true);
    }

    // The clock starts again at 0 and moves one frame's time per frame, so
    // the take replays at video speed however long a frame takes to draw. A
    // clock that someone else already drives (a batch run) is only reset.
    if (!clockManual()) {
        renderClock.now = 0.0;
        clockSetManual(&renderClock);
        renderOwnsClock = true;
    }
    clockStart();
    timing.restart();

    recorder.stop();
    recorder.now = 0.0;
    recorder.play();

    if (renderPanel) renderPanel->hide();
    if (renderTotalFrames <= 0) finishRender();
    return 0;
}

void Engine::renderVideoFrame() {
    const int w = aviWriter.open ? aviWriter.frameFormat.width : renderWidth;
    const int h = aviWriter.open ? aviWriter.frameFormat.height : renderHeight;
    if (aviWriter.open) {
        // The view is drawn again at the video's size into a surface of its
        // own, and read back from there.
        if (renderSurface) {
            platform::Rect rc;
            platform::getClientRect(renderSurface, &rc);
            if (rc.width() != w || rc.height() != h) {
                platform::destroyWindow(renderSurface);
                renderSurface = nullptr;
            }
        }
        if (!renderSurface) renderSurface = platform::createOffscreenSurface(w, h);
        int saved[4] = {renderer->viewport[0], renderer->viewport[1], renderer->viewport[2],
                        renderer->viewport[3]};
        // The renderer's target moves to the video's surface and back; its GL
        // state (lights, materials) stays as it is, so both pictures are drawn
        // alike.
        platform::WindowHandle view = renderer->gl.window;
        bool drawn = renderSurface && renderer->gl.attached;
        if (drawn) {
            renderer->gl.window = renderSurface;
            renderer->resize(w, h);
            // The in-scene windows are placed for the size they are drawn at.
            uiLayer.layout(renderer->viewport);
            renderer->beginFrame();
            drawViewContents();
            renderer->endFrame();
            int rw = 0, rh = 0;
            drawn = platform::readSurfaceFrame(renderSurface, true, 1, &renderPixels, &rw, &rh) == 0 &&
                    rw == w && rh == h;
            renderer->gl.window = view;
            renderer->resize(saved[2], saved[3]);
            uiLayer.layout(renderer->viewport);
        }
        if (!drawn) {
            reportRender(std::string("Cannot draw the frames of ") + renderFileName, true);
            aviWriter.close();
        } else if (aviWriter.writeFrame(renderCurrentFrame, renderPixels.data()) != 0) {
            reportRender(std::string("Cannot write ") + renderFileName + ": " + aviWriter.error(), true);
            aviWriter.close();
        }
    }
    ++renderCurrentFrame;
    if (renderPanel) renderPanel->showCurrentFrame(renderCurrentFrame);
    if (renderOwnsClock) renderClock.advance(1.0 / renderFramesPerSecond);
    if (renderCurrentFrame >= renderTotalFrames) finishRender();
}

void Engine::finishRender() {
    const bool wasOpen = aviWriter.open != 0;
    if (wasOpen && aviWriter.close() != 0) {
        reportRender(std::string("Cannot finish ") + renderFileName + ": " + aviWriter.error(), true);
    } else if (wasOpen) {
        char text[400];
        std::snprintf(text, sizeof text, "Rendered %d frames to %s", renderCurrentFrame, renderFileName);
        reportRender(text, false);
    }
    rendering = 0;
    if (renderSurface) {
        platform::destroyWindow(renderSurface);
        renderSurface = nullptr;
    }
    if (renderOwnsClock) {
        clockLeaveManual();
        renderOwnsClock = false;
    }
}

void Engine::reportRender(const std::string& text, bool failure) {
    renderOutcome = text;
    if (failure) renderFailed = 1;
    if (renderHeadless) return; // the batch run says it itself
    platform::messageBox(mainWindow, text.c_str(), failure ? "Render Error" : "Render", platform::MB_OK);
}
