#pragma once
// The morph shapes of the object selected in the object list, each with its
// weight. With "View Shapes" on, picking a shape shows it alone at 100 %.
#include "panels/DialogPanel.h"

class GeomObj;

class MorphPanel : public DialogPanel {
  public:
    MorphPanel();

    char objectName[80] = "";
    int viewedShape = -1;
    int viewShapes = 0;

    intptr_t onInitDialog(platform::LPARAM param) override;
    intptr_t onCommand(int id, unsigned code) override;
    // Every time the page is shown: stops playback and lists the shapes of
    // the first selected morph object.
    void refresh() override;

    // Views shape index alone: the one viewed before goes back to 0 %.
    int viewShape(int index);
    int setViewShapes(int on, int fromUI = 0);
    // Sets a shape's weight (0..100) and rewrites its entry in place.
    int setShapeWeight(int index, float weight);
    // The mesh whose shapes are listed, or null.
    GeomObj* shownObject() const;

    static void shapeEntry(const char* name, float weight, char* text, int size);

  private:
    int inViewShapes_ = 0;
};
