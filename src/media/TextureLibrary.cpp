#include "media/TextureLibrary.h"

#include <new>

#include "engine/TextHelpers.h"

TextureLibrary::~TextureLibrary() { freeAll(); }

int TextureLibrary::init(Engine* e) {
    engine = e;
    return 0;
}

int TextureLibrary::process() {
    // Texture scrolling: the increments are per frame.
    for (int i = 0; i < materialTotal; ++i) {
        MaterialObj* m = materials[i];
        m->textureOffset = vecAdd(m->textureOffset, m->translateDelta);
    }
    return 0;
}

int TextureLibrary::shutDown() { return freeAll(); }

int TextureLibrary::freeAll() {
    for (int i = 0; i < materialTotal; ++i) {
        delete materials[i];
        materials[i] = nullptr;
    }
    materialTotal = 0;
    return 0;
}

MaterialObj* TextureLibrary::materialFor(SceneObject* owner, const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < materialTotal; ++i)
        if (materials[i]->owner == owner && compareNoCase(materials[i]->name, name) == 0) return materials[i];
    if (materialTotal >= kMaxMaterials) return nullptr;
    auto* m = new (std::nothrow) MaterialObj;
    if (!m) return nullptr;
    m->library = this;
    m->owner = owner;
    m->setName(name);
    materials[materialTotal++] = m;
    return m;
}

MaterialObj* TextureLibrary::findMaterial(SceneObject* owner, const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < materialTotal; ++i) {
        if (owner && materials[i]->owner != owner) continue;
        if (compareNoCase(materials[i]->name, name) == 0) return materials[i];
    }
    return nullptr;
}

MaterialObj* TextureLibrary::material(int index) const {
    if (index < 0 || index >= materialTotal) return nullptr;
    return materials[index];
}
