#pragma once
// Rows of points drawn as polylines in the object's wire colour.
#include "scene/OwnedArray.h"
#include "scene/SceneObject.h"

struct TerrainPoint {
    int value;
    Vec3 position;
};

struct TerrainRow {
    int pointCount;
    TerrainPoint* points;
};

class TerrainObj : public SceneObject {
  public:
    TerrainObj() { kind = kTypeTerrain; }
    ~TerrainObj() override;
    int typeCode() const override { return kTypeTerrain; }
    int bounds(Renderer* renderer, Vec3* min, Vec3* max) override;

    // Discards every row and makes n empty rows (none when memory runs out).
    int setRowCount(int n);
    int rowCount() const { return rows.count(); }
    // Replaces the row's points by n new ones; -1 for a row out of range.
    int setRowPointCount(int row, int n);
    int rowPointCount(int row) const;
    int setPoint(int row, int index, const Vec3& position);
    int setPointValue(int row, int index, int value);
    int getPoint(int row, int index, Vec3* position) const;
    int getPointValue(int row, int index) const;
    // Total number of points over all rows.
    long totalPoints() const;

    int setting = 0;

  private:
    bool validPoint(int row, int index) const;
    OwnedArray<TerrainRow> rows;
};
