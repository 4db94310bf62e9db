/*
 * Supplies the About box's dialog procedure and the text of the keyboard and mouse help. The
 * procedure handles only two messages: it accepts dialog initialization and ends the dialog when
 * OK or Cancel is chosen, passing that id on as the dialog's result. Every other message returns 0
 * for the default handling. The help text is one constant string built from adjacent literals, so
 * it needs no allocation and nothing to free.
 */
#include "app/AboutBox.h"

using namespace platform;

// The LPARAM is unused because neither handled message needs it.
intptr_t aboutBoxProc(Dialog* dialog, unsigned message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND) {
        // The control id is taken from the low word of wParam. The high word is ignored, so any
        // command from the OK or Cancel control ends the dialog.
        unsigned id = loWord(wParam);
        if (id == static_cast<unsigned>(IDOK) || id == static_cast<unsigned>(IDCANCEL)) {
            endDialog(dialog, static_cast<int>(id));
            return 1;
        }
    }
    // Other commands, such as an id that is neither OK nor Cancel, also fall through to here and
    // leave the dialog open.
    return 0;
}

const char* keyboardHelpText() {
    // The literal has static storage, so the pointer stays valid for the whole program and callers
    // must not free it.
    return "In the main window:\n"
           "  Ctrl+G  start or stop the performance (\"Go\")\n"
           "  Ctrl+R  the Record panel\n"
           "  Ctrl+F  the view full screen and back; Esc also leaves full screen\n"
           "  Ctrl+A  frame the scene (Fit All), while not performing\n"
           "  Ctrl+Z  reset the view, while not performing\n"
           "  Ctrl+L  a light at the camera, on and off\n"
           "  Ctrl+T  texture filter: nearest, linear, mipmapped\n"
           "  Ctrl+D  the diagnostic overlay; in it Ctrl+N normals, Ctrl+S smooth\n"
           "          normals, Ctrl+T the statistics lines\n"
           "  Ctrl+Tab  the keyboard to the panels, also while performing\n"
           "While performing, every other key and the mouse over the view go to\n"
           "the performance; the program's own Ctrl keys never do.\n"
           "\n"
           "The mouse over the view (the default camera):\n"
           "  Ctrl+Shift drag  orbit      Shift drag  pan\n"
           "  Ctrl drag        dolly      wheel       dolly\n"
           "\n"
           "Menus and dialogs:\n"
           "  Alt+F, Alt+H  the File and Help menus; arrows and Enter in them\n"
           "  Enter         the dialog's default button (Open, Save, OK)\n"
           "  Esc           Cancel; closes an open menu and Microphone Control\n"
           "  Tab, Space    move between a dialog's controls, press a button\n"
           "\n"
           "The panels around the view:\n"
           "  Tab           from the view (while not performing) into the panels;\n"
           "                Tab, Shift+Tab on through their controls, F6 to the\n"
           "                next window of panels\n"
           "  Ctrl+Tab      from the view into the panels at any time, performing\n"
           "                or not; Ctrl+Shift+Tab to their last control. The\n"
           "                performance and the take never get it\n"
           "  Space, Enter  press the button, tick the box that has the keyboard\n"
           "  arrows        choose in a list, the camera list, a row of options;\n"
           "                a letter picks the next entry starting with it\n"
           "  Esc           back to the view; a click in the view does the same\n"
           "A click in a field or list gives it the keyboard; a click on a button\n"
           "leaves the keyboard where it was, so a performance keeps its keys.\n";
}
