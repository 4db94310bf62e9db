/*
 * Switches which of the three list panels is shown under the tab radio buttons. The Engine arrives
 * as the dialog's init parameter. A command from a checked page button shows that page. showPage()
 * hides all three lists, shows the chosen one, syncs the radio buttons and records the index in
 * page.
 */
#include "panels/TabsPanel.h"

#include "engine/Engine.h"
#include "panels/ControllerPanel.h"
#include "panels/MorphPanel.h"
#include "panels/ObjectPanel.h"
#include "resources/AppResources.h"
#include "panels/PanelSet.h"

using namespace platform;

TabsPanel::TabsPanel() {
    dialogTemplate = IDD_TABS;
}

intptr_t TabsPanel::onInitDialog(LPARAM param) {
    engine = reinterpret_cast<Engine*>(param);
    // The objects page starts checked, matching page's initial 0.
    checkDlgButton(dialog, IDC_TAB_OBJECTS, 1);
    return 1;
}

intptr_t TabsPanel::onCommand(int id, unsigned code) {
    (void)code;
    const int pages[] = {IDC_TAB_OBJECTS, IDC_TAB_CONTROLLERS, IDC_TAB_MORPH};
    for (int i = 0; i < 3; ++i)
        if (id == pages[i]) {
            // Only the button that is now checked switches the page.
            if (isDlgButtonChecked(dialog, id)) showPage(i);
            return 1;
        }
    return 0;
}

void TabsPanel::checkPage(int index) {
    checkDlgButton(dialog, IDC_TAB_OBJECTS, index == 0);
    checkDlgButton(dialog, IDC_TAB_CONTROLLERS, index == 1);
    checkDlgButton(dialog, IDC_TAB_MORPH, index == 2);
}

void TabsPanel::showPage(int index) {
    // Before onInitDialog the engine is null, so nothing moves; indexes outside 0..2 are ignored.
    if (!engine || index < 0 || index > 2) return;
    // Every list is hidden first, so only the chosen page stays visible whichever one was shown
    // before.
    panelsOf(*engine).objectPanel.hide();
    panelsOf(*engine).controllerPanel.hide();
    panelsOf(*engine).morphPanel.hide();
    Panel* shown[] = {&panelsOf(*engine).objectPanel, &panelsOf(*engine).controllerPanel,
                      &panelsOf(*engine).morphPanel};
    shown[index]->show();
    checkPage(index);
    page = index;
}
