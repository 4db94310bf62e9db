#pragma once
#include "platform/Dialog.h"

// Dialog procedure of the About box: OK or Cancel end it with that id.
intptr_t aboutBoxProc(platform::Dialog* dialog, unsigned message, platform::WPARAM wParam,
                      platform::LPARAM lParam);
