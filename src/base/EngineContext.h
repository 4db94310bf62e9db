#pragma once
// The little that managers below the Engine need of it each frame: the frame's
// time, the renderer and the loaded scene. Managers are handed an `Engine*` at
// init; `engineContext` turns it into this interface, so that they never need
// the Engine's own header (and the Engine's dependencies with it).

class Engine;
class Renderer;
class SceneSet;

class EngineContext {
  public:
    virtual ~EngineContext() = default;
    // Seconds since start-up at the start of this frame.
    virtual double frameNow() const = 0;
    // The renderer, or null before it exists.
    virtual Renderer* frameRenderer() const = 0;
    // The loaded scene, or null.
    virtual SceneSet* frameScene() const = 0;
};

// Null for a null engine.
EngineContext* engineContext(Engine* engine);
