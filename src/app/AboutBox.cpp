#include "app/AboutBox.h"

using namespace platform;

intptr_t aboutBoxProc(Dialog* dialog, unsigned message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND) {
        unsigned id = loWord(wParam);
        if (id == static_cast<unsigned>(IDOK) || id == static_cast<unsigned>(IDCANCEL)) {
            endDialog(dialog, static_cast<int>(id));
            return 1;
        }
    }
    return 0;
}
