/*
 * Lists the morph channels of the mesh that the object panel's first selected morph entry names,
 * and lets the user view one shape at a time. refresh stores that name in objectName. shownObject
 * looks the name up in the scene on every call, so a mesh that has left the scene gives null
 * rather than a stale pointer. setShapeWeight writes a channel's weight and redraws its list
 * entry. viewShape and setViewShapes build on it, with viewedShape recording the channel currently
 * at 100 %.
 */
#include "panels/MorphPanel.h"

#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "panels/ObjectPanel.h"
#include "panels/PlayPanel.h"
#include "resources/AppResources.h"
#include "scene/GeomObj.h"
#include "scene/MorphChannel.h"
#include "panels/PanelSet.h"

using namespace platform;

MorphPanel::MorphPanel() {
    dialogTemplate = IDD_MORPH;
}

intptr_t MorphPanel::onInitDialog(LPARAM param) {
    // Unlike MicPanel, param is taken even when it is zero.
    engine = reinterpret_cast<Engine*>(param);
    checkDlgButton(dialog, IDC_MORPH_VIEW, viewShapes);
    enableControl(dialog, IDC_MORPH_LIST, viewShapes != 0);
    return 1;
}

intptr_t MorphPanel::onCommand(int id, unsigned code) {
    switch (id) {
    case IDC_MORPH_LIST:
        // Only a selection change views a shape; other list notifications are accepted and
        // ignored.
        if (code == LBN_SELCHANGE) viewShape(listGetCurSel(dialog, IDC_MORPH_LIST));
        return 1;
    case IDC_MORPH_VIEW:
        setViewShapes(isDlgButtonChecked(dialog, id), 1);
        return 1;
    default:
        return 0;
    }
}

void MorphPanel::shapeEntry(const char* name, float weight, char* text, int size) {
    if (!text || size <= 0) return;
    // The weight is printed as a truncated whole percent: "Smile" at 87.9 gives "Smile  ( 87%)".
    std::snprintf(text, static_cast<size_t>(size), "%s  (%3d%%)", name ? name : "", static_cast<int>(weight));
}

GeomObj* MorphPanel::shownObject() const {
    // An empty objectName means no morph entry was selected when the page was last refreshed.
    if (!engine || !engine->sceneSet || !objectName[0]) return nullptr;
    SceneObject* o = engine->sceneSet->findObject(&engine->sceneSet->root, objectName);
    // An object that is found but is not geometry counts as no mesh.
    if (!o || o->typeCode() != kTypeGeom) return nullptr;
    return static_cast<GeomObj*>(o);
}

void MorphPanel::refresh() {
    if (!engine) return;
    panelsOf(*engine).playPanel.pause();
    listReset(dialog, IDC_MORPH_LIST);
    char name[sizeof objectName];
    panelsOf(*engine).objectPanel.firstSelectedMorphName(name, sizeof name);
    // Another object's shapes: the shape viewed before belongs to the old one.
    if (std::strcmp(name, objectName) != 0) viewedShape = -1;
    // Both buffers have the size of objectName and entryName terminates name, so copying the whole
    // array carries the terminator.
    std::memcpy(objectName, name, sizeof objectName);
    setDlgItemText(dialog, IDC_MORPH_OBJECT, objectName);
    GeomObj* mesh = shownObject();
    if (!mesh) return;
    char text[128];
    for (int i = 0; i < mesh->morphChannelCount(); ++i) {
        const MorphChannel* c = mesh->morphChannel(i);
        shapeEntry(c ? c->name : "", c ? c->weight : 0.0f, text, sizeof text);
        listAddString(dialog, IDC_MORPH_LIST, text);
    }
}

int MorphPanel::setShapeWeight(int index, float weight) {
    GeomObj* mesh = shownObject();
    MorphChannel* c = mesh ? mesh->morphChannel(index) : nullptr;
    if (!c) return -1;
    c->weight = weight;
    // The weight is set even when the list has no entry for it; only an existing entry is redrawn.
    if (index < listCount(dialog, IDC_MORPH_LIST)) {
        const int top = listGetTopIndex(dialog, IDC_MORPH_LIST);
        char text[128];
        shapeEntry(c->name, weight, text, sizeof text);
        // Delete-then-insert replaces the text; because deleting can move the selection and
        // scroll, both are put back afterwards.
        listDeleteString(dialog, IDC_MORPH_LIST, index);
        listInsertString(dialog, IDC_MORPH_LIST, index, text);
        listSetCurSel(dialog, IDC_MORPH_LIST, index);
        listSetTopIndex(dialog, IDC_MORPH_LIST, top);
    }
    return 0;
}

int MorphPanel::viewShape(int index) {
    GeomObj* mesh = shownObject();
    // Picking the shape already viewed does nothing and returns -1.
    if (!mesh || index < 0 || index >= mesh->morphChannelCount() || index == viewedShape) return -1;
    // The range check skips a viewedShape left over from a mesh with more channels.
    if (viewedShape >= 0 && viewedShape < mesh->morphChannelCount()) setShapeWeight(viewedShape, 0.0f);
    setShapeWeight(index, 100.0f);
    viewedShape = index;
    return 0;
}

int MorphPanel::setViewShapes(int on, int fromUI) {
    // Guards against re-entry while the check box, the list and the weights are being updated.
    if (inViewShapes_) return 0;
    inViewShapes_ = 1;
    viewShapes = on ? 1 : 0;
    if (!fromUI) checkDlgButton(dialog, IDC_MORPH_VIEW, viewShapes);
    enableControl(dialog, IDC_MORPH_LIST, viewShapes != 0);
    // Both ways every shape starts from 0 %: switched on, the shapes the keys
    // had blended in would otherwise stay mixed into each shape viewed.
    if (GeomObj* mesh = shownObject())
        for (int i = 0; i < mesh->morphChannelCount(); ++i)
            setShapeWeight(i, 0.0f);
    // With every weight at 0 no shape is viewed, so the selection is cleared to match viewedShape
    // -1.
    listSetCurSel(dialog, IDC_MORPH_LIST, -1);
    viewedShape = -1;
    inViewShapes_ = 0;
    return 1;
}
