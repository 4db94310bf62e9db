/*
 * Turns the meshes deferred during a frame into a list of triangles ordered by depth. clear sets
 * the eye and empties both counts, defer records nodes, and collect, called after all defers,
 * copies each deferred mesh's triangles into a fixed table and sorts an index array over it, so
 * triangle(i) reads farthest first.
 */
#include "render/TransparencySorter.h"

#include <algorithm>

#include "scene/GeomObj.h"

void TransparencySorter::clear(const CameraObj* frameCamera, const Vec3& eye) {
    camera_ = frameCamera;
    eye_ = eye;
    objects_ = 0;
    triangles_ = 0;
}

void TransparencySorter::defer(SceneObject* node) {
    if (objects_ < kMaxObjects) deferred_[objects_++] = node;
}

void TransparencySorter::collect() {
    triangles_ = 0;
    // Objects farthest first; their triangles are sorted again below.
    std::sort(deferred_, deferred_ + objects_, [this](SceneObject* a, SceneObject* b) {
        return vecLength(vecSub(a->worldPosition, eye_)) > vecLength(vecSub(b->worldPosition, eye_));
    });
    for (int o = 0; o < objects_; ++o) {
        auto* geom = static_cast<GeomObj*>(deferred_[o]);
        const Mesh& m = geom->display;
        bool skinned = geom->isSkinned();
        const int vcount = m.vertexCount(), uvcount = m.uvCount();
        // Texture coordinates are read only when every face has a texture face; otherwise, or for
        // an out-of-range index, a corner gets 0,0.
        const bool hasUv = uvcount > 0 && m.textureFaceCount() >= m.faceCount();
        // Once the table is full, later faces and objects are skipped without notice.
        for (int f = 0; f < m.faceCount() && triangles_ < kMaxTriangles; ++f) {
            const Int3& face = m.faces[f];
            const int idx[3] = {face.a, face.b, face.c};
            if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vcount || idx[1] >= vcount ||
                idx[2] >= vcount)
                continue;
            SortedTriangle& t = table_[triangles_];
            t.node = geom;
            Vec3 centre;
            for (int k = 0; k < 3; ++k) {
                t.corner[k] = m.vertices[idx[k]];
                t.u[k] = t.v[k] = 0.0f;
                if (hasUv) {
                    const Int3& tf = m.textureFaces[f];
                    int ti = k == 0 ? tf.a : (k == 1 ? tf.b : tf.c);
                    if (ti >= 0 && ti < uvcount) {
                        t.u[k] = m.uvs[ti].u;
                        t.v[k] = m.uvs[ti].v;
                    }
                }
                // Skinned corners are already in world space, so only rigid meshes go through the
                // world matrix.
                Vec3 world = skinned ? t.corner[k] : transformPoint(geom->worldMatrix, t.corner[k]);
                centre = vecAdd(centre, world);
            }
            t.distance = vecLength(vecSub(vecScale(centre, 1.0f / 3.0f), eye_));
            order_[triangles_] = triangles_;
            ++triangles_;
        }
    }
    // Indices are sorted rather than the triangles themselves; equal distances come back in no
    // fixed order.
    std::sort(order_.get(), order_.get() + triangles_,
              [this](int a, int b) { return table_[a].distance > table_[b].distance; });
}
