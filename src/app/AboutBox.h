#pragma once
#include "platform/Dialog.h"

// The text of Help > Keyboard and Mouse: the program's keys and mouse commands.
const char* keyboardHelpText();

// Dialog procedure of the About box: OK or Cancel end it with that id.
intptr_t aboutBoxProc(platform::Dialog* dialog, unsigned message, platform::WPARAM wParam,
                      platform::LPARAM lParam);
