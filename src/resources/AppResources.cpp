#include "resources/AppResources.h"

#include "resources/RecordingDialogs.h"

using platform::ControlType;

const platform::MenuTemplate& mainMenu() {
    static const platform::MenuTemplate menu{
        IDR_MAINMENU,
        {
            {"&File",
             0,
             {
                 {"&Load Performance Definition", IDM_LOAD_PERFORMANCE, {}},
                 {"&Import", 0, {{".TVF File", IDM_IMPORT_TVF, {}}}},
                 {"&Close", IDM_CLOSE, {}},
                 {nullptr, 0, {}},
                 {"E&xit", IDM_EXIT, {}},
             }},
            {"&Help", 0, {{"&About ...", IDM_ABOUT, {}}}},
        }};
    return menu;
}

void registerDialogTemplates() {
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
    registerRecordingDialogTemplates();
}
