/*
 * Sizes a morph channel's four per-point arrays together and compacts them together, so that each
 * index j refers to the same point in every array.
 */
#include "scene/MorphChannel.h"

int MorphChannel::setMovedCount(int n) {
    // If any one resize fails, all four arrays are emptied, so the arrays never disagree in
    // length.
    if (vertexIndex.resize(n) != 0 || target.resize(n) != 0 || delta.resize(n) != 0 || extra.resize(n) != 0) {
        vertexIndex.resize(0);
        target.resize(0);
        delta.resize(0);
        extra.resize(0);
        return -1;
    }
    return 0;
}

int MorphChannel::dropInvalidPoints(int vertexCount) {
    const int n = vertexIndex.count();
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        const int v = vertexIndex[j];
        if (v < 0 || v >= vertexCount) continue;
        // This compacts the arrays in place, and kept never exceeds j, so no entry is overwritten
        // before it is read. For example, indices [0, 9, 2] in a 5-vertex mesh keep points 0 and 2
        // and return 1.
        vertexIndex[kept] = v;
        target[kept] = target[j];
        delta[kept] = delta[j];
        extra[kept] = extra[j];
        ++kept;
    }
    if (kept < n) {
        vertexIndex.truncate(kept);
        target.truncate(kept);
        delta.truncate(kept);
        extra.truncate(kept);
    }
    return n - kept;
}
