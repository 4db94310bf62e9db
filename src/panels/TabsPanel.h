#pragma once
// Left of the 3D view: the switch between the object, controller and morph
// lists, which sit below it inside its window.
#include "panels/DialogPanel.h"

class TabsPanel : public DialogPanel {
  public:
    TabsPanel();

    int page = 0; // 0 objects, 1 controllers, 2 morph

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    // Hides the three list panels and shows the page's.
    void showPage(int index);
    // The radio button of a page, checked without a notification.
    void checkPage(int index);
};
