#pragma once
// The program's menu and dialog templates with their ids: the one place that
// the main window, the Engine and the panels take them from.
#include "platform/Dialog.h"
#include "platform/Menu.h"

// Menu command ids
constexpr int IDM_LOAD_PERFORMANCE = 32772;
constexpr int IDM_IMPORT_TVF = 32773;
constexpr int IDM_CLOSE = 32774;
constexpr int IDM_SHOW_RECORDER = 32775;
constexpr int IDM_IMPORT_SCENE = 32790; // File > Import > 3D Scene: glTF, FBX, COLLADA, OBJ
constexpr int IDM_EXIT = 105;
constexpr int IDM_ABOUT = 104;

constexpr int IDD_ABOUTBOX = 103;
constexpr int IDD_LOADWARNINGS = 149;
constexpr int IDC_LOADWARNINGS_LIST = 1063; // the list of log lines in IDD_LOADWARNINGS
constexpr int IDR_MAINMENU = 109;

const platform::MenuTemplate& mainMenu();
// Registers every dialog template of the program (once).
void registerDialogTemplates();
