// Rendering a performance into a video file, frame by frame, and the two
// panels that front the recorder and the renderer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "media/MciInterpreter.h"
#include "scripting/Script.h"
#include "platform/Modal.h"
#include "platform/Window.h"

int Engine::showRecorderPanel() {
    panels->showRecorder();
    return 0;
}

int Engine::showRenderPanel() {
    // The first time, the frame count covers the take there is.
    if (!panels->renderWindowMade() && (recorder.eventCount() > 0 || !recorder.voice.empty()))
        setRenderFramesFromTake();
    panels->showRender();
    return 0;
}

void Engine::setRenderFramesFromTake() {
    const double length = recorder.length();
    if (renderFrameRate.rate <= 0 || renderFrameRate.scale <= 0) renderFrameRate = FrameRate();
    // Frame 0 is at time 0: the last event's frame, and one more for it to show.
    const double frames = std::ceil(length * renderFrameRate.perSecond()) + 1.0;
    renderFrames = frames > 1000000.0 ? 1000000 : static_cast<int>(frames);
    panels->renderSettingsChanged();
}

int Engine::startRender() {
    rendering = 1;
    renderCurrentFrame = 0;
    renderTotalFrames = renderFrames;
    renderFailed = 0;
    renderOutcome.clear();
    if (renderFrameRate.rate <= 0 || renderFrameRate.scale <= 0) renderFrameRate = FrameRate();
    aviWriter.owner = mainWindow;
    prepareRenderSound();
    if (aviWriter.openFile(renderFileName, renderWidth, renderHeight, renderFrames, renderFrameRate) != 0 &&
        !aviWriter.error().empty()) {
        // The render goes on (the take replays and the frames are counted),
        // but the person must know that no file comes of it.
        std::string text = std::string("Cannot write ") + renderFileName + ": " + aviWriter.error();
        reportRender(text, true);
    }

    // The clock starts again at 0 and moves one frame's time per frame, so
    // the take replays at video speed however long a frame takes to draw. A
    // clock that someone else already drives (a batch run) is only reset.
    // Pending alarms move with it: one due in a second is still due in a
    // second, not after the time already performed has passed again.
    timerSource.moveAlarms(-clockSeconds());
    if (!clockManual()) {
        renderClock.now = 0.0;
        clockSetManual(&renderClock);
        renderOwnsClock = true;
    }
    clockStart();
    timing.restart();
    characterManager.passClock.valid = false;

    recorder.stop();
    recorder.now = 0.0;
    recorder.play();
    // Clips move with the render's clock, not the wall clock.
    mediaManager.followClock(true);
    // A clip that was already playing is heard from where it is.
    mediaManager.tellPlayingSounds();

    panels->renderStarted();
    if (renderTotalFrames <= 0) finishRender();
    return 0;
}

bool Engine::performanceUsesMedia() const {
    // A clip sound can only start through the media built-ins.
    for (int slot = 0; slot < ScriptManager::kMaxScripts; ++slot) {
        const Script* script = scriptManager.scriptAt(slot);
        if (!script) continue;
        for (int i = 0; i < script->codeSize(); ++i) {
            const char* text = script->text(i);
            if (!text || std::strncmp(text, "CALLFUNC ", 9) != 0) continue;
            const char* name = text + 9;
            if (compareNoCase(name, "MediaAddAudio") == 0 || compareNoCase(name, "MediaAddVideo") == 0 ||
                compareNoCase(name, "MCICmd") == 0)
                return true;
        }
    }
    return false;
}

void Engine::prepareRenderSound() {
    const bool voice = recorder.voice.playOn && !recorder.voice.empty();
    const bool audioFile = recorder.audioEnabled && !takeAudioFile.empty();
    // Music from the audio file keeps its quality; a voice and clip sounds
    // alone keep the microphone's rate, so a voice goes in sample for sample.
    renderSound.reset(audioFile ? 44100 : TakeVoice::kRate);
    if (!renderVoiceFile.empty()) renderSound.addFile(renderVoiceFile.c_str(), 0.0, 0.0, -2);
    if (voice) renderSound.addSamples(&recorder.voice.samples(), TakeVoice::kRate, 0.0);
    if (audioFile) renderSound.addFile(takeAudioFile.c_str(), 0.0, 0.0, -3);
    const bool sound = renderSound.placedAny() || performanceUsesMedia();
    aviWriter.soundRate = sound ? renderSound.rate() : 0;
    // Renders are not heard as they are made.
    recorder.voice.aloud = false;
    // Clip sounds and the media command devices' sounds go into the track
    // where the performance starts and stops them.
    auto heard = [](void* context, int key, const char* path, int starting, double from) {
        Engine* e = static_cast<Engine*>(context);
        if (!e->rendering || e->aviWriter.soundRate <= 0) return;
        if (starting)
            e->renderSound.addFile(path, e->timing.now, from, key);
        else
            e->renderSound.stop(key, e->timing.now);
    };
    mediaManager.soundHookContext = this;
    mediaManager.soundHook = heard;
    mciSetSoundHook(heard, this);
}

// The sound while frame n shows: up to the next frame's time.
void Engine::writeRenderSound() {
    if (!aviWriter.open || aviWriter.soundRate <= 0 || renderFrameRate.rate <= 0) return;
    const int64_t skipped = renderSound.sampleAt(renderFrameRate.timeOfFrame(renderSkippedFrames));
    const int64_t end = renderSound.sampleAt(
        renderFrameRate.timeOfFrame(int64_t{renderSkippedFrames} + renderCurrentFrame + 1));
    std::vector<int16_t> block;
    // A chunk that starts later in the take leaves out the sound before it.
    while (renderSound.mixed() < skipped) {
        const int64_t left = skipped - renderSound.mixed();
        const int count = left > 8192 ? 8192 : static_cast<int>(left);
        block.resize(static_cast<size_t>(count));
        renderSound.mixNext(block.data(), count);
    }
    while (renderSound.mixed() < end) {
        const int64_t left = end - renderSound.mixed();
        const int count = left > 8192 ? 8192 : static_cast<int>(left);
        block.resize(static_cast<size_t>(count));
        if (renderSound.mixNext(block.data(), count) != 0 && !renderSoundWarned) {
            renderSoundWarned = true;
            std::fprintf(stderr, "Tovrel: a sound is left out of the render's sound track: %s\n",
                         renderSound.error().c_str());
        }
        if (aviWriter.writeSound(block.data(), count) != 0) {
            reportRender(std::string("Cannot write ") + renderFileName + ": " + aviWriter.error(), true);
            aviWriter.close();
            return;
        }
    }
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
        // The frame's sound goes in before it: the last frame closes the file.
        if (drawn) writeRenderSound();
        if (!drawn) {
            reportRender(std::string("Cannot draw the frames of ") + renderFileName, true);
            aviWriter.close();
        } else if (!aviWriter.open) {
            // The sound track could not be written (reported).
        } else if (aviWriter.writeFrame(renderCurrentFrame, renderPixels.data()) != 0) {
            reportRender(std::string("Cannot write ") + renderFileName + ": " + aviWriter.error(), true);
            aviWriter.close();
        }
    }
    ++renderCurrentFrame;
    panels->renderProgress(renderCurrentFrame);
    if (renderOwnsClock) renderClock.advance(renderFrameRate.frameDuration());
    if (renderCurrentFrame >= renderTotalFrames) finishRender();
}

void Engine::finishRender() {
    const bool wasOpen = aviWriter.open != 0;
    // The progress line goes first: the message is shown over a view drawn
    // without it, once the frame in hand has been drawn.
    rendering = 0;
    if (wasOpen && aviWriter.close() != 0) {
        reportRender(std::string("Cannot finish ") + renderFileName + ": " + aviWriter.error(), true, true);
    } else if (wasOpen) {
        char text[400];
        std::snprintf(text, sizeof text, "Rendered %d frames to %s", renderCurrentFrame, renderFileName);
        reportRender(text, false, true);
    }
    mediaManager.followClock(false);
    // The program's media command interpreter outlives this Engine.
    mciDropSoundHook(this);
    renderSkippedFrames = 0;
    recorder.voice.aloud = true;
    renderSoundWarned = false;
    if (renderSurface) {
        platform::destroyWindow(renderSurface);
        renderSurface = nullptr;
    }
    if (renderOwnsClock) {
        clockLeaveManual();
        renderOwnsClock = false;
    }
}

void Engine::reportRender(const std::string& text, bool failure, bool later) {
    renderOutcome = text;
    if (failure) renderFailed = 1;
    if (renderHeadless) return; // the batch run says it itself
    if (later) {
        renderNotice = text;
        renderNoticeFailure = failure;
        return;
    }
    platform::messageBox(mainWindow, text.c_str(), failure ? "Render Error" : "Render", platform::MB_OK);
}
