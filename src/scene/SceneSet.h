#pragma once
// The Engine's scene container: the root "_ROOT_", the built-in default
// camera "_SET_DEFCAM_", the current camera, the tables of cameras and lights
// found in the tree, and the scene's time range.
#include "scene/CameraObj.h"
#include "scene/LightObj.h"
#include "scene/SceneObject.h"

constexpr int kMaxSceneLights = 128;
constexpr int kMaxSceneCameras = 128;

class SceneSet {
  public:
    SceneSet();
    ~SceneSet();
    SceneSet(const SceneSet&) = delete;
    SceneSet& operator=(const SceneSet&) = delete;

    SceneObject* findObject(SceneObject* start, const char* path) const;
    // Rebuilds the light and camera tables, the time range and the flags.
    void scanScene();
    // Deletes every non-static object under the root and falls back to the
    // default camera.
    void clearScene();
    // The camera's fov converted to the axis wantedType.
    float cameraFov(const CameraObj* camera, int wantedType, float aspect) const;
    // Makes the named camera current; anything else leaves it as it is.
    int setCurrentCamera(const char* name);
    int addObject(SceneObject* object);
    void sceneBounds(const SceneObject* exclude, Vec3* min, Vec3* max, int visibleOnly);
    // Sets visible on the object and the levels below it, depth levels in all
    // with the object's own: 1 is the object alone, 0 or less the whole subtree.
    void setVisibleToDepth(SceneObject* object, int depth, int value);
    void collectLights();

    int scaledObjects = 0;
    CameraObj* currentCamera = nullptr;
    CameraObj defaultCamera;
    SceneObject* defaultTargetPtr = nullptr;
    CameraTargetObj defaultTarget;
    SceneObject root;
    int lightCount = 0;
    int cameraCount = 0;
    float fps = 30.0f;
    int animated = 0;
    float startTime = 999999.0f;
    float endTime = -999999.0f;
    char name[256];
    LightObj* lights[kMaxSceneLights] = {};
    CameraObj* cameras[kMaxSceneCameras] = {};
};
