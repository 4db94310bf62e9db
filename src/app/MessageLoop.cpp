#include "app/MessageLoop.h"

int runMessageLoop(LoopHost& host) {
    for (;;) {
        if (host.minimized())
            host.waitForEvent();
        else if (!host.rest())
            continue;
        host.beginPass();
        bool dispatched = false;
        platform::Msg msg;
        while (host.peekMessage(&msg)) {
            if (msg.message == platform::WM_QUIT) {
                host.endPass();
                return static_cast<int>(msg.wParam);
            }
            host.dispatchMessage(msg);
            dispatched = true;
        }
        // The Engine works only when the queue was empty, and never while minimized.
        if (!dispatched && !host.minimized()) host.idle();
        host.endPass();
    }
}
