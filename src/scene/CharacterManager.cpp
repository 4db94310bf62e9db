/*
 * Both passes walk the tree under root depth first, using stack_ instead of recursion, so neither
 * can run while the other does.
 */
#include "scene/CharacterManager.h"

#include "scene/GeomObj.h"
#include "scene/Skin.h"

void CharacterManager::controllerPass(SceneObject* root) {
    if (!root) return;
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        SceneObject* o = stack_.back();
        stack_.pop_back();
        if (o->controller.active()) o->controller.evaluate(now, o);
        if (o->typeCode() == kTypeGeom) {
            GeomObj* mesh = static_cast<GeomObj*>(o);
            const int n = mesh->morphChannelCount();
            // A mesh without morph channels is not re-blended, so its vertices stay as they were.
            if (n > 0) {
                for (int c = 0; c < n; ++c)
                    mesh->morphs[c]->controller.evaluate(now, mesh);
                blendMorphs(mesh);
            }
        }
        // Children are pushed last to first so the first child is popped next; null children are
        // skipped.
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) stack_.push_back(c);
    }
    // Timelines programmed after this pass start their clocks at this time.
    passClock.time = now;
    passClock.valid = true;
}

void CharacterManager::skinPass(SceneObject* root) {
    if (!root) return;
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        SceneObject* o = stack_.back();
        stack_.pop_back();
        if (o->typeCode() == kTypeGeom) {
            GeomObj* mesh = static_cast<GeomObj*>(o);
            if (mesh->isSkinned()) updateSkin(mesh);
        }
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) stack_.push_back(c);
    }
}
