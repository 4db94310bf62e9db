#pragma once
// The scene's objects as a sorted list or a tree, each with its marks: "h"
// hidden, "m" a mesh with morph shapes, "a" animated. Shows and hides the
// selected objects and puts every object's visibility back as the file had it.
#include "panels/DialogPanel.h"

class SceneObject;

class ObjectPanel : public DialogPanel {
  public:
    static constexpr int kMaxObjects = 2000;

    ObjectPanel();

    SceneObject* objects[kMaxObjects] = {};
    int order[kMaxObjects] = {};
    int objectCount = 0;
    char savedSelection[kMaxObjects] = {};
    int treeMode = 0; // 0 sorted list, 1 tree

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;

    void rebuildSorted();
    void rebuildTree();
    // Rebuilds in the current mode.
    void rebuild();
    // Sets the visibility of every selected entry's object and keeps the
    // selection and the list's position across the rebuild.
    void setSelectedVisible(int visible);
    // Every object's visibility as the file gave it, from the root down.
    void restoreDefaults();
    // The name of the first selected entry (false when none is selected);
    // the second form only takes entries marked as morph objects.
    bool firstSelectedName(char* name, int size) const;
    bool firstSelectedMorphName(char* name, int size) const;

    // The text of an object's entry: name, four spaces and the marks in
    // parentheses, indented by three spaces per level in tree mode.
    static void entryText(const SceneObject* object, int depth, char* text, int size);
    // The object name an entry starts with, and whether its marks hold "m".
    static void entryName(const char* entry, char* name, int size, bool* morph = nullptr);

  private:
    bool haveScene() const;
    void addTree(SceneObject* object, int depth);
    void applyToSelection(int select); // 1 all, 0 none, -1 invert
};
