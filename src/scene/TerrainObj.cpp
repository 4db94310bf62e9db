/*
 * Stores terrain as a table of rows, each owning an array of points that carry an integer value
 * and a position. Every setter and getter first checks the row and point index and returns -1 when
 * either is out of range. Bounds come from the points moved by the object's world matrix.
 */
#include "scene/TerrainObj.h"

#include <cstdlib>

TerrainObj::~TerrainObj() {
    // Going through setRowCount(0) frees each row's point array.
    setRowCount(0);
}

int TerrainObj::setRowCount(int n) {
    for (int r = 0; r < rows.count(); ++r)
        std::free(rows[r].points);
    // Old rows are freed and emptied even if the new size then fails, so a failure leaves no rows.
    rows.resize(0);
    if (n > 0 && rows.resize(n) != 0) return -1;
    return 0;
}

int TerrainObj::setRowPointCount(int row, int n) {
    if (row < 0 || row >= rows.count()) return -1;
    TerrainRow& r = rows[row];
    std::free(r.points);
    r.points = nullptr;
    r.pointCount = 0;
    // An n of zero or less leaves the row empty and returns 0.
    if (n <= 0) return 0;
    r.points = static_cast<TerrainPoint*>(std::calloc(static_cast<size_t>(n), sizeof(TerrainPoint)));
    if (!r.points) return -1;
    r.pointCount = n;
    return 0;
}

int TerrainObj::rowPointCount(int row) const {
    if (row < 0 || row >= rows.count()) return 0;
    // A row whose points are null counts as empty, whatever its pointCount says.
    return rows[row].points ? rows[row].pointCount : 0;
}

bool TerrainObj::validPoint(int row, int index) const {
    return row >= 0 && row < rows.count() && rows[row].points && index >= 0 && index < rows[row].pointCount;
}

int TerrainObj::setPoint(int row, int index, const Vec3& p) {
    if (!validPoint(row, index)) return -1;
    rows[row].points[index].position = p;
    return 0;
}

int TerrainObj::setPointValue(int row, int index, int value) {
    if (!validPoint(row, index)) return -1;
    rows[row].points[index].value = value;
    return 0;
}

int TerrainObj::getPoint(int row, int index, Vec3* p) const {
    if (!validPoint(row, index)) return -1;
    if (p) *p = rows[row].points[index].position;
    return 0;
}

int TerrainObj::getPointValue(int row, int index) const {
    if (!validPoint(row, index)) return -1;
    return rows[row].points[index].value;
}

long TerrainObj::totalPoints() const {
    // The sum is kept in a long, since it spans every row.
    long total = 0;
    for (int r = 0; r < rows.count(); ++r)
        total += rowPointCount(r);
    return total;
}

int TerrainObj::bounds(Renderer*, Vec3* min, Vec3* max) {
    // With no points the box comes back inverted (min 1e9, max -1e9); the renderer argument is not
    // used.
    Vec3 lo(1.0e9f, 1.0e9f, 1.0e9f), hi(-1.0e9f, -1.0e9f, -1.0e9f);
    for (int r = 0; r < rows.count(); ++r) {
        for (int i = 0; i < rowPointCount(r); ++i) {
            const Vec3 p = transformPoint(worldMatrix, rows[r].points[i].position);
            if (p.x < lo.x) lo.x = p.x;
            if (p.y < lo.y) lo.y = p.y;
            if (p.z < lo.z) lo.z = p.z;
            if (p.x > hi.x) hi.x = p.x;
            if (p.y > hi.y) hi.y = p.y;
            if (p.z > hi.z) hi.z = p.z;
        }
    }
    if (min) *min = lo;
    if (max) *max = hi;
    return 0;
}
