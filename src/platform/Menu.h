#pragma once
// Menus as data: the main window shows its menu as a menu bar whose items post
// WM_COMMAND with their id to the main window.
#include <vector>

namespace platform {

struct MenuItem {
    const char* text = nullptr; // "&" marks the mnemonic; null is a separator
    int id = 0;
    std::vector<MenuItem> submenu; // non-empty for a popup
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> popups;
};

// Drops the "&" mnemonic markers ("&&" stays as one "&").
void stripMnemonic(const char* text, char* out, int size);
// The lower-case letter or digit a single "&" marks, 0 when there is none.
char mnemonicOf(const char* text);

} // namespace platform
