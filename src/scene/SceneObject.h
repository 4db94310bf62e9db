#pragma once
// A node of the scene tree: a name, a parent, the children, a local transform
// split into the node part (inherited by children) and the offset part (applied
// to the node's own geometry only), three transform key lists and visibility.
#include "base/Vec3.h"
#include "scene/ClipController.h"
#include "scene/KeyList.h"

class Renderer;

// Type codes reported by typeCode() and the object kinds of the TVF file.
constexpr int kTypeGroup = 10;
constexpr int kTypeGeom = 20;
constexpr int kTypeMorph = 30;
constexpr int kTypeSkin = 40;
constexpr int kTypeDummy = 50;
constexpr int kTypeCamera = 60;
constexpr int kTypeCameraTarget = 70;
constexpr int kTypeLight = 80;
constexpr int kTypeLightTarget = 90;
constexpr int kTypeMaterial = 100;
constexpr int kTypeTerrain = 110;

// Channel path words naming a key list of an object.
constexpr int kChannelPosition = 0x40000000;
constexpr int kChannelRotation = 0x40000001;
constexpr int kChannelScale = 0x40000002;
constexpr int kChannelMorph = 0x40000003;

constexpr int kNameSize = 64;

class SceneObject {
  public:
    SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Stores this object, then its subtree depth first, until count reaches
    // capacity. Returns the count.
    virtual int collect(SceneObject** array, int capacity, int* count);
    virtual int childCount() const;
    virtual SceneObject* child(int index) const;
    // Removes a direct child (order kept); -1 when it is not a child.
    virtual int removeChild(SceneObject* child);
    // Appends a child, taking it from its previous parent first; -1 for a null
    // child, for this object or one of its ancestors, or when the array
    // cannot grow (the tree is then unchanged).
    virtual int addChild(SceneObject* child);
    // World-space box of the object; grouping objects give their position.
    virtual int bounds(Renderer* renderer, Vec3* min, Vec3* max);
    // The key list named by a channel path, or null.
    virtual KeyList* keyList(int channelCount, const int* channels, int valueType, int interpolation);
    virtual int keyListCount() const { return 3; }
    virtual int classGroup() const { return 10; }
    virtual int typeCode() const { return kTypeGroup; }
    virtual ~SceneObject();

    void setName(const char* text);
    // The kind the object was created as (10, 50, 70, 90 report typeCode 10).
    int kind = kTypeGroup;

    SceneObject** children = nullptr;
    int childCapacity = 0;
    int childTotal = 0;
    int isStatic = 0;

    float inverseBindMatrix[16];
    float bindMatrix[16];
    float worldMatrix[16];
    float inverseWorldMatrix[16];
    float inverseOrientation[16];

    Vec3KeyList positionKeys;
    Vec3KeyList rotationKeys;
    Vec3KeyList scaleKeys;
    // Drives the transform while a performance runs.
    ClipController controller;

    int wireColour = -1;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 rotation{0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 worldPosition{0.0f, 0.0f, 0.0f};
    Vec3 offsetPosition{0.0f, 0.0f, 0.0f};
    Vec3 offsetRotation{0.0f, 0.0f, 0.0f};
    Vec3 offsetScale{1.0f, 1.0f, 1.0f};
    int visible = 1;
    int authoredVisible = 1;
    SceneObject* parent = nullptr;
    char name[kNameSize];
};

// True when `candidate` is `node` itself or lies below it.
bool isInSubtree(const SceneObject* node, const SceneObject* candidate);

// Searches the tree under start for a name path: "B" (depth first), "A::B" (a
// direct child B of an object named A) or "A:B" (B anywhere below A). Names
// compare ignoring case.
SceneObject* findObject(SceneObject* start, const char* path);

// Deletes every non-static object below `node` (and `node` itself when it is
// not static); static objects stay with no children.
void clearTree(SceneObject* node);

// Visits `root` and every object below it, parents before children, in child order.
template <typename Fn> void forEachObject(SceneObject* root, Fn&& fn);

#include "scene/SceneObjectWalk.h"
