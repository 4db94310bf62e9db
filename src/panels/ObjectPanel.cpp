/*
 * Fills one list box with the scene's objects, either sorted by name or as an indented tree, and
 * acts on the selected entries. The actions map entries back to objects by reading the name out of
 * the entry text with entryName and looking it up in the scene. The text format written by
 * entryText and the one read by entryName must therefore stay in step. treeMode picks which
 * rebuild runs after visibility changes. Commands also copy the Engine's showAnimation and
 * branchMode flags from their check boxes.
 */
#include "panels/ObjectPanel.h"

#include <cstdio>
#include <cstring>

#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "resources/AppResources.h"
#include "scene/GeomObj.h"

using namespace platform;

namespace {
// Size of the entry buffers; snprintf in entryText truncates longer text to fit.
constexpr int kEntrySize = 256;
}

ObjectPanel::ObjectPanel() {
    dialogTemplate = IDD_OBJECTS;
}

intptr_t ObjectPanel::onInitDialog(LPARAM param) {
    engine = reinterpret_cast<Engine*>(param);
    // Only the animation check box is set from the Engine; the branch box keeps the template's
    // state.
    if (engine) checkDlgButton(dialog, IDC_OBJ_SHOW_ANIM, engine->showAnimation);
    return 1;
}

intptr_t ObjectPanel::onCommand(int id, unsigned code) {
    (void)code;
    switch (id) {
    case IDC_OBJ_SELECT_ALL:
        applyToSelection(1);
        return 1;
    case IDC_OBJ_UNSELECT_ALL:
        applyToSelection(0);
        return 1;
    case IDC_OBJ_INVERT:
        applyToSelection(-1);
        return 1;
    case IDC_OBJ_SORTED:
        if (haveScene()) rebuildSorted();
        return 1;
    case IDC_OBJ_TREE:
        if (haveScene()) rebuildTree();
        return 1;
    case IDC_OBJ_SHOW:
        setSelectedVisible(1);
        return 1;
    case IDC_OBJ_HIDE:
        setSelectedVisible(0);
        return 1;
    case IDC_OBJ_DEFAULT:
        restoreDefaults();
        return 1;
    case IDC_OBJ_SHOW_ANIM:
        if (engine) engine->showAnimation = isDlgButtonChecked(dialog, id);
        return 1;
    case IDC_OBJ_BRANCH:
        if (engine) engine->branchMode = isDlgButtonChecked(dialog, id);
        return 1;
    default:
        return 0;
    }
}

bool ObjectPanel::haveScene() const {
    // All three are required: a scene set can exist while sceneLoaded is still false.
    return engine && engine->sceneSet && engine->sceneLoaded;
}

void ObjectPanel::entryText(const SceneObject* o, int depth, char* text, int size) {
    if (!text || size <= 0) return;
    text[0] = 0;
    if (!o) return;
    // A mesh is marked morph only when it has at least one channel.
    const bool morph = o->typeCode() == kTypeGeom && static_cast<const GeomObj*>(o)->morphChannelCount() > 0;
    const bool animated = o->positionKeys.hasKeys() || o->rotationKeys.hasKeys();
    // Tree entries are indented three spaces per level, so depth 2 gives six spaces; "%*s" with ""
    // prints that many.
    const int indent = depth > 0 ? depth * 3 : 0;
    // A hidden morph mesh "Head" at depth 0 gives "Head    (hm)"; a visible animated "Arm" at
    // depth 1 gives "   Arm    (a)".
    std::snprintf(text, static_cast<size_t>(size), "%*s%s    (%s%s%s)", indent, "", o->name,
                  o->visible ? "" : "h", morph ? "m" : "", animated ? "a" : "");
    trimTrailing(text);
}

void ObjectPanel::entryName(const char* entry, char* name, int size, bool* morph) {
    if (morph) *morph = false;
    if (!name || size <= 0) return;
    name[0] = 0;
    if (!entry) return;
    // Leading spaces are the tree indent.
    while (*entry == ' ')
        ++entry;
    int n = 0;
    // The name ends at the first space, so a name that contains a space is cut there; at most size
    // - 1 characters are copied.
    while (entry[n] && entry[n] != ' ' && n < size - 1) {
        name[n] = entry[n];
        ++n;
    }
    name[n] = 0;
    if (morph) {
        // The marks are searched from the first space after the name, so an "m" in the name itself
        // is not counted.
        const char* marks = std::strchr(entry, ' ');
        *morph = marks && (std::strchr(marks, 'm') || std::strchr(marks, 'M'));
    }
}

void ObjectPanel::rebuildSorted() {
    treeMode = 0;
    listReset(dialog, IDC_OBJ_LIST);
    objectCount = 0;
    if (!haveScene()) return;
    // collect fills at most kMaxObjects pointers and reports their count.
    engine->sceneSet->root.collect(objects, kMaxObjects, &objectCount);
    for (int i = 0; i < objectCount; ++i)
        order[i] = i;
    // Bubble sort by name, byte-wise: equal names keep the order they were
    // gathered in.
    for (int pass = 0; pass + 1 < objectCount; ++pass) {
        bool swapped = false;
        for (int i = 0; i + 1 < objectCount - pass; ++i) {
            // The comparison is byte-wise, so "Z" sorts before "a".
            if (std::strcmp(objects[order[i]]->name, objects[order[i + 1]]->name) > 0) {
                int t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    char text[kEntrySize];
    for (int i = 0; i < objectCount; ++i) {
        entryText(objects[order[i]], 0, text, sizeof text);
        listAddString(dialog, IDC_OBJ_LIST, text);
    }
}

void ObjectPanel::rebuildTree() {
    treeMode = 1;
    listReset(dialog, IDC_OBJ_LIST);
    objectCount = 0;
    if (!haveScene()) return;
    addTree(&engine->sceneSet->root, 0);
}

void ObjectPanel::addTree(SceneObject* object, int depth) {
    // Objects are added depth-first, parents before children; once kMaxObjects is reached, the
    // remaining objects are left out.
    if (!object || objectCount >= kMaxObjects) return;
    // In tree mode the list index equals the objects index, so order is the identity.
    order[objectCount] = objectCount;
    objects[objectCount++] = object;
    char text[kEntrySize];
    entryText(object, depth, text, sizeof text);
    listAddString(dialog, IDC_OBJ_LIST, text);
    for (int i = 0; i < object->childCount(); ++i)
        addTree(object->child(i), depth + 1);
}

void ObjectPanel::rebuild() {
    if (treeMode)
        rebuildTree();
    else
        rebuildSorted();
}

void ObjectPanel::applyToSelection(int select) {
    // The top index is saved so that changing the selection does not scroll the list.
    const int top = listGetTopIndex(dialog, IDC_OBJ_LIST);
    const int n = listCount(dialog, IDC_OBJ_LIST);
    for (int i = 0; i < n; ++i) {
        // When inverting, only an entry that reads exactly 0 (unselected) is turned on.
        const bool on = select < 0 ? listGetSel(dialog, IDC_OBJ_LIST, i) == 0 : select == 1;
        listSetSel(dialog, IDC_OBJ_LIST, i, on);
    }
    listSetTopIndex(dialog, IDC_OBJ_LIST, top);
}

void ObjectPanel::setSelectedVisible(int visible) {
    if (!haveScene()) return;
    const int top = listGetTopIndex(dialog, IDC_OBJ_LIST);
    int n = listCount(dialog, IDC_OBJ_LIST);
    // savedSelection holds kMaxObjects flags, so entries beyond that are neither changed nor
    // reselected.
    if (n > kMaxObjects) n = kMaxObjects;
    for (int i = 0; i < n; ++i)
        savedSelection[i] = listGetSel(dialog, IDC_OBJ_LIST, i) > 0 ? 1 : 0;
    char entry[kEntrySize], name[kNameSize];
    for (int i = 0; i < n; ++i) {
        if (!savedSelection[i]) continue;
        listGetText(dialog, IDC_OBJ_LIST, i, entry, sizeof entry);
        entryName(entry, name, sizeof name);
        SceneObject* o = engine->sceneSet->findObject(&engine->sceneSet->root, name);
        if (!o) continue; // the entry no longer names an object
        o->visible = visible;
    }
    // The rebuild rewrites the entries' "h" marks; the selection is then restored by index.
    rebuild();
    const int after = listCount(dialog, IDC_OBJ_LIST);
    for (int i = 0; i < n && i < after; ++i)
        listSetSel(dialog, IDC_OBJ_LIST, i, savedSelection[i] != 0);
    listSetTopIndex(dialog, IDC_OBJ_LIST, top);
}

void ObjectPanel::restoreDefaults() {
    if (!haveScene()) return;
    const int top = listGetTopIndex(dialog, IDC_OBJ_LIST);
    // Each object's visible flag is reset from authoredVisible across the whole tree.
    forEachObject(&engine->sceneSet->root, [](SceneObject* o) { o->visible = o->authoredVisible; });
    rebuild();
    listSetTopIndex(dialog, IDC_OBJ_LIST, top);
}

bool ObjectPanel::firstSelectedName(char* name, int size) const {
    // The name is emptied first so that a caller sees "" when nothing is selected.
    if (name && size > 0) name[0] = 0;
    const int n = listCount(dialog, IDC_OBJ_LIST);
    char entry[kEntrySize];
    for (int i = 0; i < n; ++i) {
        // A result of 0 or less skips unselected entries and errors alike.
        if (listGetSel(dialog, IDC_OBJ_LIST, i) <= 0) continue;
        listGetText(dialog, IDC_OBJ_LIST, i, entry, sizeof entry);
        entryName(entry, name, size);
        return true;
    }
    return false;
}

bool ObjectPanel::firstSelectedMorphName(char* name, int size) const {
    if (name && size > 0) name[0] = 0;
    const int n = listCount(dialog, IDC_OBJ_LIST);
    char entry[kEntrySize];
    for (int i = 0; i < n; ++i) {
        if (listGetSel(dialog, IDC_OBJ_LIST, i) <= 0) continue;
        listGetText(dialog, IDC_OBJ_LIST, i, entry, sizeof entry);
        bool morph = false;
        entryName(entry, name, size, &morph);
        if (morph) return true;
    }
    // The last entry read may have been a non-morph name, so the buffer is emptied again.
    if (name && size > 0) name[0] = 0;
    return false;
}
