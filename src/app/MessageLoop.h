#pragma once
// The main loop: dispatches queued messages and, whenever the queue is empty,
// gives the Engine one pass (process, then render). While the window is
// minimized it waits for messages instead, so nothing is processed or drawn.
#include "platform/Win.h"

class LoopHost {
  public:
    virtual ~LoopHost() = default;
    virtual bool minimized() = 0;
    virtual void waitForEvent() = 0;
    virtual void beginPass() = 0;
    virtual bool peekMessage(platform::Msg* msg) = 0;
    virtual void dispatchMessage(const platform::Msg& msg) = 0;
    virtual void idle() = 0; // one Engine pass
    // Before a pass: false when nothing needs one (nothing moves, no input
    // came while it waited a while), and the pass is left out. An idle window
    // then costs next to nothing.
    virtual bool rest() { return true; }
    virtual void endPass() = 0;
};

// Runs until WM_QUIT and returns its exit code.
int runMessageLoop(LoopHost& host);
