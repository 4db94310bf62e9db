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
constexpr int IDM_KEYS = 32791; // Help > Keyboard and Mouse

constexpr int IDD_ABOUTBOX = 103;
constexpr int IDD_LOADWARNINGS = 149;
constexpr int IDC_LOADWARNINGS_LIST = 1063; // the list of log lines in IDD_LOADWARNINGS
constexpr int IDR_MAINMENU = 109;

// The docked panels' dialogs.
constexpr int IDD_PLAY = 130;
constexpr int IDD_OBJECTS = 131;
constexpr int IDD_TABS = 133;
constexpr int IDD_CONTROLLERS = 134;
constexpr int IDD_MORPH = 150;

// Play controls and display options (IDD_PLAY).
constexpr int IDC_PLAY_FORWARD = 1003;
constexpr int IDC_PLAY_PAUSE = 1004;
constexpr int IDC_PLAY_STEP = 1005;
constexpr int IDC_PLAY_TO_END = 1006;
constexpr int IDC_PLAY_TO_START = 1007;
constexpr int IDC_PLAY_STEP_BACK = 1008;
constexpr int IDC_PLAY_START = 1009;
constexpr int IDC_PLAY_END = 1010;
constexpr int IDC_PLAY_CURRENT = 1011;
constexpr int IDC_PLAY_BACKWARD = 1012;
constexpr int IDC_PLAY_FPS = 1013;
constexpr int IDC_PLAY_CURRENT_SECS = 1014;
constexpr int IDC_PLAY_START_SECS = 1015;
constexpr int IDC_PLAY_NORMAL = 1016;
constexpr int IDC_PLAY_LOOP = 1017;
constexpr int IDC_PLAY_PINGPONG = 1018;
constexpr int IDC_PLAY_END_SECS = 1019;
constexpr int IDC_PLAY_RESET_FRAMES = 1020;
constexpr int IDC_PLAY_SPEED = 1021;
constexpr int IDC_PLAY_SCROLL = 1023;
constexpr int IDC_PLAY_FIT_ALL = 1026;
constexpr int IDC_PLAY_RESET_VIEW = 1028;
constexpr int IDC_PLAY_CAMERA = 1030;
constexpr int IDC_PLAY_LIGHTING = 1033;
constexpr int IDC_PLAY_WIREFRAME = 1034;
constexpr int IDC_PLAY_TEXTURES = 1035;
constexpr int IDC_PLAY_GEOMETRY = 1036;
constexpr int IDC_PLAY_GRID = 1038;
constexpr int IDC_PLAY_CENTRES = 1040;
constexpr int IDC_PLAY_GO = 1041;
constexpr int IDC_PLAY_BGFG = 1042;
constexpr int IDC_PLAY_FULLSCREEN = 1046;
constexpr int IDC_PLAY_AUX = 1047;

// The object list (IDD_OBJECTS).
constexpr int IDC_OBJ_SELECT_ALL = 1022;
constexpr int IDC_OBJ_UNSELECT_ALL = 1023;
constexpr int IDC_OBJ_LIST = 1024;
constexpr int IDC_OBJ_SORTED = 1025;
constexpr int IDC_OBJ_TREE = 1026;
constexpr int IDC_OBJ_SHOW = 1028;
constexpr int IDC_OBJ_HIDE = 1029;
constexpr int IDC_OBJ_DEFAULT = 1030;
constexpr int IDC_OBJ_INVERT = 1031;
constexpr int IDC_OBJ_BRANCH = 1032;
constexpr int IDC_OBJ_SHOW_ANIM = 1033;

// The page switch (IDD_TABS).
constexpr int IDC_TAB_OBJECTS = 1048;
constexpr int IDC_TAB_CONTROLLERS = 1049;
constexpr int IDC_TAB_MORPH = 1050;

// The event sources (IDD_CONTROLLERS).
constexpr int IDC_CTL_LIST = 1049;
constexpr int IDC_CTL_ENABLE = 1051;
constexpr int IDC_CTL_INFO = 1052;
constexpr int IDC_CTL_STATUS = 1151; // why the selected source is silent, when it is

// The morph shapes (IDD_MORPH).
constexpr int IDC_MORPH_LIST = 1064;
constexpr int IDC_MORPH_VALUE = 1069;
constexpr int IDC_MORPH_SPIN = 1070;
constexpr int IDC_MORPH_VIEW = 1071;
constexpr int IDC_MORPH_OBJECT = 1072;
constexpr int IDC_MORPH_BLEND = 1073;

const platform::MenuTemplate& mainMenu();
// Registers every dialog template of the program (once).
void registerDialogTemplates();
