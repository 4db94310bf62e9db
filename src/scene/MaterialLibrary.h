#pragma once
// What the scene and the scene reader need of the owner of textures and
// materials: textures by file name, and the table of materials. The texture
// library implements it; the scene only sees this, so that scene objects do
// not depend on how pictures are loaded or shared.
#include "base/TextureStore.h"

class MaterialObj;
class SceneObject;

class MaterialLibrary : public TextureStore {
  public:
    // The material of that owner and name, created when it does not exist;
    // null when the table is full and none matches.
    virtual MaterialObj* materialFor(SceneObject* owner, const char* name) = 0;
    // With an owner, the first of its materials with that name; without one,
    // the first material of any owner with that name.
    virtual MaterialObj* findMaterial(SceneObject* owner, const char* name) const = 0;
};
