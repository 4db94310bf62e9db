#pragma once
// A GL view for benchmarks that upload textures or draw: a hidden main window
// on SDL's offscreen driver with a child view of the same size, made once per program.
#include "platform/Window.h"

// The view is width x height pixels, as the first call asks; null when no GL
// view can be made here.
platform::WindowHandle benchGlView(int width = 128, int height = 128);
