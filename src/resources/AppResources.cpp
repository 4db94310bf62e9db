/*
 * Builds the main menu and every dialog layout as function-local static tables, and hands the
 * dialog tables to the platform layer by address. registerDialogTemplates is the single entry
 * point. It registers the About and Load Warnings boxes first, then the docked panels, then calls
 * into the microphone and recording files for theirs. All ids come from AppResources.h. Controls
 * with id -1 all share that id, so only their text and position matter.
 */
#include "resources/AppResources.h"

#include "resources/MicDialog.h"
#include "resources/RecordingDialogs.h"

using platform::ControlType;

// Returns a reference to a static menu that is built on the first call, so every caller gets the
// same object and the reference stays valid until exit. Top-level entries with id 0 carry a
// submenu list instead of a command, and Import nests one level deeper. The entry with null text
// and id 0 sits between Close and Exit.
const platform::MenuTemplate& mainMenu() {
    static const platform::MenuTemplate menu{
        IDR_MAINMENU,
        {
            {"&File",
             0,
             {
                 {"&Load Performance Definition", IDM_LOAD_PERFORMANCE, {}},
                 {"&Import",
                  0,
                  {{".TVF File", IDM_IMPORT_TVF, {}},
                   {"3D Scene (glTF, FBX, COLLADA, OBJ)", IDM_IMPORT_SCENE, {}}}},
                 {"&Close", IDM_CLOSE, {}},
                 {nullptr, 0, {}},
                 {"E&xit", IDM_EXIT, {}},
             }},
            {"&Help", 0, {{"&About ...", IDM_ABOUT, {}}, {"&Keyboard and Mouse", IDM_KEYS, {}}}},
        }};
    return menu;
}

namespace {
using platform::CTL_HIDDEN;
using platform::ES_READONLY;
using platform::LBS_EXTENDEDSEL;
using platform::WS_DISABLED;

// The docked panels: the play controls below the view, the page switch and
// the three lists left of it.
void registerPanelTemplates() {
    // The play panel is 800 by 110, laid out in four rows at y 4, 30, 56 and 82. The rows hold the
    // transport buttons and frame scroll bar, then the frame and seconds fields, then the
    // play-mode radios with the camera and view buttons, then the display checkboxes. The scroll
    // bar runs from x 220 to 794, inside the width. Each seconds field is read-only and sits
    // beside its editable frame field, so only code writes the seconds.
    static const platform::DialogTemplate play{
        IDD_PLAY,
        "",
        800,
        110,
        {
            {ControlType::Button, IDC_PLAY_TO_START, "|<", 4, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_STEP_BACK, "<<", 34, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_BACKWARD, "<", 64, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_PAUSE, "|||", 94, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_FORWARD, ">", 124, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_STEP, ">>", 154, 4, 28, 20},
            {ControlType::Button, IDC_PLAY_TO_END, ">|", 184, 4, 28, 20},
            {ControlType::ScrollBar, IDC_PLAY_SCROLL, "", 220, 5, 574, 18},

            {ControlType::Static, -1, "Start", 4, 32, 36, 16},
            {ControlType::Edit, IDC_PLAY_START, "0", 40, 30, 50, 20},
            {ControlType::Edit, IDC_PLAY_START_SECS, "", 94, 30, 60, 20, ES_READONLY},
            {ControlType::Static, -1, "Current", 164, 32, 50, 16},
            {ControlType::Edit, IDC_PLAY_CURRENT, "0", 216, 30, 50, 20},
            {ControlType::Static, -1, "Secs.", 270, 32, 40, 16},
            {ControlType::Edit, IDC_PLAY_CURRENT_SECS, "", 310, 30, 60, 20, ES_READONLY},
            {ControlType::Static, -1, "End", 374, 32, 26, 16},
            {ControlType::Edit, IDC_PLAY_END, "100", 400, 30, 50, 20},
            {ControlType::Edit, IDC_PLAY_END_SECS, "", 454, 30, 60, 20, ES_READONLY},
            {ControlType::Static, -1, "FPS", 524, 32, 26, 16},
            {ControlType::Edit, IDC_PLAY_FPS, "", 552, 30, 76, 20},
            {ControlType::Static, -1, "Speed x", 638, 32, 50, 16},
            {ControlType::Edit, IDC_PLAY_SPEED, "", 690, 30, 76, 20},

            {ControlType::Radio, IDC_PLAY_NORMAL, "Normal", 4, 56, 68, 20},
            {ControlType::Radio, IDC_PLAY_LOOP, "Loop", 74, 56, 56, 20},
            {ControlType::Radio, IDC_PLAY_PINGPONG, "PingPong", 132, 56, 80, 20},
            {ControlType::Button, IDC_PLAY_RESET_FRAMES, "Reset Frame Info", 220, 56, 120, 20},
            {ControlType::Static, -1, "Camera", 354, 58, 50, 16},
            {ControlType::ComboBox, IDC_PLAY_CAMERA, "", 404, 56, 180, 20},
            {ControlType::Button, IDC_PLAY_RESET_VIEW, "Reset View", 592, 56, 84, 20},
            {ControlType::Button, IDC_PLAY_FIT_ALL, "Fit All", 680, 56, 60, 20},

            {ControlType::CheckBox, IDC_PLAY_LIGHTING, "Lighting", 4, 82, 80, 20},
            {ControlType::CheckBox, IDC_PLAY_WIREFRAME, "Wireframe", 86, 82, 88, 20},
            {ControlType::CheckBox, IDC_PLAY_TEXTURES, "Textures", 176, 82, 80, 20},
            {ControlType::CheckBox, IDC_PLAY_GEOMETRY, "Obj Geom.", 258, 82, 88, 20},
            {ControlType::CheckBox, IDC_PLAY_GRID, "Show Grid", 348, 82, 88, 20},
            {ControlType::CheckBox, IDC_PLAY_CENTRES, "Obj Center", 438, 82, 96, 20},
            {ControlType::CheckBox, IDC_PLAY_BGFG, "BGs/FGs", 540, 82, 72, 20},
            {ControlType::CheckBox, IDC_PLAY_GO, "Go", 616, 82, 44, 20},
            {ControlType::Button, IDC_PLAY_FULLSCREEN, "Fullscreen", 664, 82, 80, 20},
            {ControlType::Button, IDC_PLAY_AUX, "Aux", 748, 82, 46, 20},
        }};
    // The template is static, so the pointer handed over stays valid for the whole run.
    platform::registerDialogTemplate(&play);

    // Three radio buttons side by side form the page switch between the Objects, Controllers and
    // Morph panels, which share its 240 width.
    static const platform::DialogTemplate tabs{
        IDD_TABS,
        "",
        240,
        28,
        {
            {ControlType::Radio, IDC_TAB_OBJECTS, "Objects", 2, 4, 72, 20},
            {ControlType::Radio, IDC_TAB_CONTROLLERS, "Controllers", 76, 4, 100, 20},
            {ControlType::Radio, IDC_TAB_MORPH, "Morph", 178, 4, 60, 20},
        }};
    platform::registerDialogTemplate(&tabs);

    // In the objects panel the list uses extended selection, so several objects can be picked at
    // once for the Select All, Unselect All and Invert buttons to act on. The Branch box starts
    // hidden and disabled.
    static const platform::DialogTemplate objects{
        IDD_OBJECTS,
        "",
        240,
        410,
        {
            {ControlType::ListBox, IDC_OBJ_LIST, "", 4, 4, 232, 220, LBS_EXTENDEDSEL},
            {ControlType::GroupBox, -1, "Selection", 4, 230, 232, 50},
            {ControlType::Button, IDC_OBJ_SELECT_ALL, "Select All", 6, 252, 76, 20},
            {ControlType::Button, IDC_OBJ_UNSELECT_ALL, "Unselect All", 86, 252, 92, 20},
            {ControlType::Button, IDC_OBJ_INVERT, "Invert", 182, 252, 52, 20},
            {ControlType::GroupBox, -1, "Visibility", 4, 286, 232, 50},
            {ControlType::Button, IDC_OBJ_SHOW, "Show", 10, 308, 68, 20},
            {ControlType::Button, IDC_OBJ_HIDE, "Hide", 84, 308, 68, 20},
            {ControlType::Button, IDC_OBJ_DEFAULT, "Default", 158, 308, 72, 20},
            {ControlType::GroupBox, -1, "Display", 4, 342, 232, 64},
            {ControlType::Button, IDC_OBJ_SORTED, "Sorted", 10, 360, 68, 20},
            {ControlType::Button, IDC_OBJ_TREE, "Tree", 84, 360, 68, 20},
            {ControlType::CheckBox, IDC_OBJ_SHOW_ANIM, "Show Anim", 10, 384, 100, 20},
            {ControlType::CheckBox, IDC_OBJ_BRANCH, "Branch", 120, 384, 80, 20, CTL_HIDDEN | WS_DISABLED},
        }};
    platform::registerDialogTemplate(&objects);

    // In the controllers panel the Display Info button starts hidden, and the status text under
    // the Enable box stays empty until code fills it.
    static const platform::DialogTemplate controllers{
        IDD_CONTROLLERS,
        "",
        240,
        160,
        {
            {ControlType::ListBox, IDC_CTL_LIST, "", 4, 4, 232, 100},
            {ControlType::CheckBox, IDC_CTL_ENABLE, "Enable", 4, 110, 80, 20},
            {ControlType::Button, IDC_CTL_INFO, "Display Info", 120, 110, 110, 20, CTL_HIDDEN},
            {ControlType::Static, IDC_CTL_STATUS, "", 4, 134, 232, 24},
        }};
    platform::registerDialogTemplate(&controllers);

    // In the morph panel the shape list starts disabled. The whole Shape Blending group starts
    // hidden: its label, value field, slider and Enable box. Only the object name, the list and
    // the View Shapes box show at first.
    static const platform::DialogTemplate morph{
        IDD_MORPH,
        "",
        240,
        400,
        {
            {ControlType::Static, -1, "Object Name", 4, 4, 232, 16},
            {ControlType::Edit, IDC_MORPH_OBJECT, "", 4, 22, 232, 20, ES_READONLY},
            {ControlType::Static, -1, "Shape List", 4, 48, 232, 16},
            {ControlType::ListBox, IDC_MORPH_LIST, "", 4, 66, 232, 220, WS_DISABLED},
            {ControlType::CheckBox, IDC_MORPH_VIEW, "View Shapes", 4, 292, 120, 20},
            {ControlType::GroupBox, -1, "Shape Blending", 4, 320, 232, 70, CTL_HIDDEN},
            {ControlType::Static, -1, "Value", 10, 340, 40, 16, CTL_HIDDEN},
            {ControlType::Edit, IDC_MORPH_VALUE, "", 54, 338, 60, 20, CTL_HIDDEN},
            {ControlType::Slider, IDC_MORPH_SPIN, "", 118, 338, 100, 20, CTL_HIDDEN},
            {ControlType::CheckBox, IDC_MORPH_BLEND, "Enable", 10, 364, 80, 20, CTL_HIDDEN},
        }};
    platform::registerDialogTemplate(&morph);
}
} // namespace

// Each static is built only once, but every call to this function hands the same addresses to
// registerDialogTemplate again. The recording dialogs are the exception, since they return early
// after their first call.
void registerDialogTemplates() {
    // The About box holds three static lines and an OK default button that carries platform::IDOK.
    static const platform::DialogTemplate about{
        IDD_ABOUTBOX,
        "About",
        340,
        120,
        {
            {ControlType::Static, -1, "Tovrel Version 0.1", 20, 10, 300, 16},
            {ControlType::Static, -1, "Real-time character animation player", 20, 30, 300, 16},
            {ControlType::Static, -1, "Scenes, performances, takes and video.", 20, 50, 300, 16},
            {ControlType::DefButton, platform::IDOK, "OK", 130, 85, 80, 24},
        }};
    platform::registerDialogTemplate(&about);
    // The Load Warnings box holds one list for the log lines and an OK button centred under it,
    // from x 220 to 300 in a width of 520.
    static const platform::DialogTemplate loadWarnings{
        IDD_LOADWARNINGS,
        "Load Warnings",
        520,
        300,
        {
            {ControlType::ListBox, IDC_LOADWARNINGS_LIST, "", 10, 10, 500, 240},
            {ControlType::DefButton, platform::IDOK, "OK", 220, 262, 80, 24},
        }};
    platform::registerDialogTemplate(&loadWarnings);
    // The panels come next, then the microphone and recording dialogs from their own files.
    registerPanelTemplates();
    registerMicDialogTemplate();
    registerRecordingDialogTemplates();
}
