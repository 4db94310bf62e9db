/*
 * Owns every material in a list and finds one by owner and name or creates it on first request, so
 * repeated requests return the same object.
 */
#include "convert/PlainMaterialLibrary.h"

#include "base/TextHelpers.h"

PlainMaterialLibrary::~PlainMaterialLibrary() = default;

MaterialObj* PlainMaterialLibrary::materialFor(SceneObject* owner, const char* name) {
    if (MaterialObj* m = findMaterial(owner, name)) return m;
    auto m = std::make_unique<MaterialObj>();
    m->setName(name);
    m->owner = owner;
    m->library = this;
    materials_.push_back(std::move(m));
    return materials_.back().get();
}

MaterialObj* PlainMaterialLibrary::findMaterial(SceneObject* owner, const char* name) const {
    // A null owner matches any owner, and a null name compares as empty.
    for (const auto& m : materials_)
        if ((!owner || m->owner == owner) && compareNoCase(m->name, name ? name : "") == 0) return m.get();
    return nullptr;
}
