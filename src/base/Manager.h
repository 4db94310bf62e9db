#pragma once

class Engine;

// A per-frame subsystem owned by the Engine. The Engine decides the order in
// which managers start, work, draw and stop. The two leading slots are kept so
// that every manager has the same interface shape; nothing calls them.
class Manager {
  public:
    virtual int reserved0() { return 0; }
    virtual int reserved1() { return 0; }
    virtual int init(Engine* engine) = 0;
    virtual int process() = 0;
    virtual int draw() = 0;
    virtual int shutDown() = 0;
    virtual ~Manager() = default;
};
