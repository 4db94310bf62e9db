/*
 * Implements the mesh object's bounding box, morph channel table and delta computation. Channels
 * are owned pointers in a fixed table of kMaxMorphChannels slots, created with the first channel
 * and freed channel by channel in the destructor. Lookups by index or by case-insensitive name
 * read that table, and computeDeltas measures each channel's moved points against the current
 * display vertices.
 */
#include "scene/GeomObj.h"

#include <new>

#include "base/TextHelpers.h"

GeomObj::~GeomObj() {
    for (int i = 0; i < morphCount; ++i)
        delete morphs[i];
    delete[] morphs;
}

int GeomObj::bounds(Renderer*, Vec3* min, Vec3* max) {
    // With no vertices lo stays above hi, so an empty mesh returns an inverted box.
    Vec3 lo(1.0e9f, 1.0e9f, 1.0e9f), hi(-1.0e9f, -1.0e9f, -1.0e9f);
    for (int i = 0; i < display.vertexCount(); ++i) {
        const Vec3 p = drawnVertex(i);
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    if (min) *min = lo;
    if (max) *max = hi;
    return 0;
}

KeyList* GeomObj::keyList(int channelCount, const int* channels, int valueType, int interpolation) {
    // A two-entry channel list led by the morph code selects the weight keys of channel
    // channels[1]; an index out of range gives null rather than the base lookup.
    if (channelCount == 2 && channels && channels[0] == kChannelMorph) {
        MorphChannel* m = morphChannel(channels[1]);
        return m ? &m->weightKeys : nullptr;
    }
    return SceneObject::keyList(channelCount, channels, valueType, interpolation);
}

MorphChannel* GeomObj::addMorphChannel(const char* channelName, int pointCount, int movedCount) {
    if (morphCount >= kMaxMorphChannels) return nullptr;
    // The table is zero-filled and made only once; if it cannot be had, the mesh is left
    // unchanged.
    if (!morphs) {
        morphs = new (std::nothrow) MorphChannel* [kMaxMorphChannels] {};
        if (!morphs) return nullptr;
    }
    auto* m = new (std::nothrow) MorphChannel;
    if (!m) return nullptr;
    copyText(m->name, sizeof m->name, channelName ? channelName : "");
    m->pointCount = pointCount;
    // A failed setMovedCount deletes the channel before it is stored, so morphCount grows only on
    // success.
    if (pointCount > 0 && movedCount > 0 && m->setMovedCount(movedCount) != 0) {
        delete m;
        return nullptr;
    }
    morphs[morphCount++] = m;
    return m;
}

MorphChannel* GeomObj::morphChannel(int index) const {
    if (index < 0 || index >= morphCount) return nullptr;
    return morphs[index];
}

MorphChannel* GeomObj::findMorphChannel(const char* channelName) const {
    if (!channelName) return nullptr;
    for (int i = 0; i < morphCount; ++i)
        if (compareNoCase(morphs[i]->name, channelName) == 0) return morphs[i];
    return nullptr;
}

void GeomObj::computeDeltas(int firstChannel) {
    const int nv = display.vertexCount();
    for (int c = firstChannel < 0 ? 0 : firstChannel; c < morphCount; ++c) {
        MorphChannel* m = morphs[c];
        for (int j = 0; j < m->movedCount(); ++j) {
            const int v = m->vertexIndex[j];
            // A moved index outside the display mesh keeps whatever delta it already had.
            if (v < 0 || v >= nv) continue;
            m->delta[j] = vecSub(m->target[j], display.vertices[v]);
        }
    }
}
