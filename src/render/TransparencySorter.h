#pragma once
// Collects the triangles of meshes whose texture has an alpha channel and hands
// them back farthest first, so they blend over what lies behind them. Fixed
// tables: nothing is allocated per frame.
#include <memory>

#include "base/Vec3.h"

class CameraObj;
class SceneObject;

struct SortedTriangle {
    SceneObject* node;
    Vec3 corner[3];
    float u[3], v[3];
    float distance;
};

class TransparencySorter {
  public:
    static constexpr int kMaxObjects = 1000;
    static constexpr int kMaxTriangles = 20000;

    void clear(const CameraObj* frameCamera, const Vec3& eye);
    // A mesh put off to the transparent pass; further ones past the limit are not recorded.
    void defer(SceneObject* node);
    // Gathers the deferred meshes' triangles (objects farthest first) and sorts
    // them by descending distance.
    void collect();

    int objectCount() const { return objects_; }
    int triangleCount() const { return triangles_; }
    const SortedTriangle& triangle(int sortedIndex) const { return table_[order_[sortedIndex]]; }

  private:
    const CameraObj* camera_ = nullptr;
    Vec3 eye_;
    SceneObject* deferred_[kMaxObjects] = {};
    int objects_ = 0;
    // Allocated once with the sorter (the tables are too big for the stack of
    // whoever holds a Renderer by value).
    std::unique_ptr<SortedTriangle[]> table_{new SortedTriangle[kMaxTriangles]};
    std::unique_ptr<int[]> order_{new int[kMaxTriangles]};
    int triangles_ = 0;
};
