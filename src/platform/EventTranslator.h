#pragma once
// Turns SDL keyboard and text events into the key messages the program's
// window procedures handle: WM_KEYDOWN / WM_KEYUP with virtual-key codes and key
// data, and WM_CHAR with character codes, control characters included.
#include <SDL.h>

#include <vector>

#include "platform/Win.h"

namespace platform {

// Virtual-key code for an SDL key, 0 when the key has none.
int virtualKeyFor(SDL_Keycode key);
// PC scan code (set 1) for an SDL scancode and whether it is an extended key.
int scanCodeFor(SDL_Scancode sc, bool* extended);

class EventTranslator {
  public:
    // Appends the messages for one SDL event to out, addressed to window.
    // Events that are not keyboard or text input add nothing.
    void translate(const SDL_Event& e, WindowHandle window, std::vector<Msg>& out);
    // Forget which keys are down (focus lost: no key-up will arrive for them).
    void reset();
    bool isDown(int vk) const { return vk >= 0 && vk < 256 && down_[vk]; }

  private:
    bool down_[256] = {};
    LPARAM lastKeyData_ = 0;
};

} // namespace platform
