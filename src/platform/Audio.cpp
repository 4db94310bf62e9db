/*
 * Counts successful starts of SDL's audio subsystem so that each one is undone by one stopAudio().
 * A failed start is not counted.
 */
#include "platform/Audio.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {
int gStarts = 0;
} // namespace

int startAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Tovrel: no sound: %s\n", SDL_GetError());
        return -1;
    }
    ++gStarts;
    return 0;
}

void stopAudio() {
    // A stop with no start left does nothing, so an extra stop never quits SDL's audio.
    if (gStarts <= 0) return;
    --gStarts;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last subsystem out closes SDL itself.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool audioRunning() {
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
}

} // namespace platform
