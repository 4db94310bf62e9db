#pragma once
// The points the renderer draws, in world space: the vertices of visible
// meshes and the points of terrains (drawn whether visible or not). Lights,
// cameras, bones and empty nodes draw nothing of their own but a centre
// marker, and only while centres are shown.
#include <vector>

#include "scene/GeomObj.h"
#include "scene/TerrainObj.h"

// Hands fn every drawn point below root, leaving out `exclude` and its subtree.
template <typename Fn> void forEachDrawnPoint(SceneObject* root, const SceneObject* exclude, Fn&& fn) {
    if (!root) return;
    std::vector<SceneObject*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o == exclude) continue;
        if (o->typeCode() == kTypeGeom && o->visible) {
            const auto* mesh = static_cast<const GeomObj*>(o);
            for (int i = 0; i < mesh->display.vertexCount(); ++i)
                fn(mesh->drawnVertex(i));
        } else if (o->typeCode() == kTypeTerrain) {
            const auto* terrain = static_cast<const TerrainObj*>(o);
            Vec3 p;
            for (int r = 0; r < terrain->rowCount(); ++r)
                for (int i = 0; i < terrain->rowPointCount(r); ++i)
                    if (terrain->getPoint(r, i, &p) == 0) fn(transformPoint(o->worldMatrix, p));
        }
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (SceneObject* c = o->child(i)) stack.push_back(c);
    }
}
