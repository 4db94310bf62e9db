#pragma once
// The one main window of a GL test process and a view inside it with its own
// GL surface (an offscreen framebuffer that readSurfacePixels reads back): the
// program only ever has one main window, so every GL test of a process shares
// them.
#include "platform/Win.h"

// Creates both on first use (SDL's offscreen driver unless another is set);
// null when video cannot start. The view is 128 x 128 pixels.
platform::WindowHandle glTestView();
