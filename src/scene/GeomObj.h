#pragma once
// A triangle mesh object: the display mesh and its copies, morph channels,
// the skin and the material.
#include "scene/Mesh.h"
#include "scene/MorphChannel.h"
#include "scene/SceneObject.h"
#include "scene/Skin.h"

class MaterialObj;

constexpr int kMaxMorphChannels = 100;

class GeomObj : public SceneObject {
  public:
    GeomObj() { kind = kTypeGeom; }
    ~GeomObj() override;

    int bounds(Renderer* renderer, Vec3* min, Vec3* max) override;
    // Display vertex i where the renderer draws it: a skinned mesh's as it is
    // (already in world space), any other's through the world matrix.
    Vec3 drawnVertex(int i) const {
        return isSkinned() ? display.vertices[i] : transformPoint(worldMatrix, display.vertices[i]);
    }
    KeyList* keyList(int channelCount, const int* channels, int valueType, int interpolation) override;
    int keyListCount() const override { return 4; }
    int typeCode() const override { return kTypeGeom; }

    void setMaterial(MaterialObj* m) { material = m; }

    // A new morph channel, or null when the mesh holds 100 already or memory
    // runs out. The per-point arrays are sized when both counts are positive.
    MorphChannel* addMorphChannel(const char* channelName, int pointCount, int movedCount);
    int morphChannelCount() const { return morphCount; }
    MorphChannel* morphChannel(int index) const;
    MorphChannel* findMorphChannel(const char* channelName) const;
    // target minus the display vertex, for every moved point of the channels
    // from firstChannel on.
    void computeDeltas(int firstChannel = 0);
    bool isSkinned() const { return skin.isSkinned(); }

    Skin skin;
    Mesh display;
    // The file's vertex positions that deformation starts from (only the
    // vertex table is kept: the rest would repeat the display mesh's).
    Mesh rest;
    Mesh preSkin;
    // The channels, morphCount of them, in a table of kMaxMorphChannels made
    // with the first channel (most meshes have none).
    MorphChannel** morphs = nullptr;
    int morphCount = 0;
    MaterialObj* material = nullptr;
    // Set when the display mesh, or the morph channels and skin, change, so
    // the reader prepares normals, copies and deltas again only when needed.
    int geometryChanged = 1;
    int extrasChanged = 0;
    int copiesMade = 0;
    // Channels whose deltas were made from the display vertices as they are.
    int deltasMade = 0;
};

// Each channel with weight keys takes its weight from them at `time` (seconds).
void evaluateMorphKeys(GeomObj* mesh, double time);
// Applies every channel's weight (percent) to the moved vertices: rest shape
// plus the weighted deltas, into the pre-skin copy of a skinned mesh or else
// the display mesh (whose normals are then recomputed). Vertices no channel
// moves are never touched.
void blendMorphs(GeomObj* mesh);
