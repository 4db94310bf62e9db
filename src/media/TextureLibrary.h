#pragma once
// The Engine's owner of picture textures and of the scene's materials.
// Textures join this class later; for now it keeps the material table.
#include "engine/Manager.h"
#include "scene/MaterialObj.h"

constexpr int kMaxMaterials = 100;

class TextureLibrary : public Manager {
public:
    TextureLibrary() = default;
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;
    ~TextureLibrary() override;

    int init(Engine* e) override;
    int process() override;
    int draw() override { return 0; }
    int shutDown() override;

    // Deletes every material (and, once textures live here, every texture).
    int freeAll();

    // ---- Materials ----
    // The material of that owner and name, created when it does not exist;
    // null when 100 materials are held and none matches.
    MaterialObj* materialFor(SceneObject* owner, const char* name);
    // With an owner, the first of its materials with that name; without one,
    // the first material of any owner with that name.
    MaterialObj* findMaterial(SceneObject* owner, const char* name) const;
    int materialCount() const { return materialTotal; }
    MaterialObj* material(int index) const;

private:
    Engine* engine = nullptr;
    MaterialObj* materials[kMaxMaterials] = {};
    int materialTotal = 0;
};
