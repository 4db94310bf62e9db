// The diagnostic overlay: frame rate, triangle counts, scene and camera.
#include <GL/gl.h>

#include "engine/Engine.h"
#include "scene/CameraObj.h"

namespace {
void drawStatusLines(Engine& e) {
    Renderer* renderer = e.renderer;
    const SceneSet* sceneSet = e.sceneSet;
    if (e.rendering) {
        // A render shows its progress and nothing else.
        renderer->printLine(0, 0, "* RENDERING Frame %d of %d ", e.renderCurrentFrame, e.renderTotalFrames);
        return;
    }
    renderer->printLine(0, 0, "%s", "* DIAGNOSTIC MODE: Press Ctrl-D to exit");
    if (!e.statisticsLines) return;
    renderer->printLine(1, 2, "SysTime: %12.3lf  fps %10.3f    ", e.timing.now,
                        static_cast<double>(e.timing.fps));
    renderer->printLine(1, 3, "Triangles/Frame = %d, Tris/sec = %10.2f", renderer->trianglesDrawn,
                        static_cast<double>(renderer->trianglesDrawn * e.timing.fps));
    if (sceneSet)
        renderer->printLine(1, 4, "CurrSet = %s", sceneSet->name);
    else
        renderer->printLine(1, 4, "%s", "CurrSet = NULL");
    renderer->printLine(1, 5, "   Cameras=%d, Lights=%d", sceneSet ? sceneSet->cameraCount : 0,
                        sceneSet ? sceneSet->lightCount : 0);
    renderer->printLine(1, 6, "%s",
                        sceneSet && sceneSet->scaledObjects ? "   Scaled Objs=Y" : "   Scaled Objs=N");
    renderer->printLine(1, 7, "Mouse %5.3f,%5.3f ", static_cast<double>(e.mouseSource.x),
                        static_cast<double>(e.mouseSource.y));
    const CameraObj* camera = sceneSet ? sceneSet->currentCamera : nullptr;
    if (camera)
        renderer->printLine(1, 8, "Camera (%s) fov (%6.2f)", camera->name,
                            static_cast<double>(sceneSet->cameraFov(camera, kFovHorizontal, 1.3333334f)));
}
} // namespace

void Engine::drawStatusOverlay() {
    if (!renderer) return;
    // The overlay's colours, blending and switches go back afterwards: the
    // next frame's scene starts from the state the renderer set up, not from
    // the overlay's (a render draws its video frame right after it).
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    OverlayRect panel;
    panel.colour[0] = panel.colour[1] = panel.colour[2] = panel.colour[3] = 0.5f;
    renderer->drawOverlayRect(panel);
    // Plain white text: no lighting or texture may tint the raster colour.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    drawStatusLines(*this);
    glPopAttrib();
}

void Engine::drawStartHint() {
    if (!renderer) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    renderer->printLine(0, 0, "%s", "Press Ctrl+G to start the performance");
    glPopAttrib();
}
