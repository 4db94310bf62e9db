#pragma once
// The Engine's one OpenGL drawing object, bound to the 3D view's window.
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "platform/Win.h"
#include "render/TransparencySorter.h"

class CameraObj;
class GeomObj;
class Image;
class MaterialObj;

// A rectangle in view units filled with a texture or a translucent colour
// (the status overlay's panel). Translucent when textured with hasAlpha, or
// untextured with a colour alpha below 1.
struct OverlayRect {
    unsigned texture = 0;
    int hasTexture = 0;
    int hasAlpha = 0; // the texture's image has 4 channels
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float w = 1.0f, h = 1.0f, depth = 1.0f;
};
class SceneObject;
class SceneSet;

// What the microphone display draws: the capture buffer and the levels (0..1).
struct MicDisplayData {
    const int16_t* samples = nullptr;
    int count = 0;
    float level = 0.0f;
    float threshold = 0.0f;
    float maximum = 0.0f;
};

// The window the Renderer draws into and its drawable size.
struct GlWindow {
    platform::WindowHandle window = nullptr;
    int attached = 0;
    int width = 0;
    int height = 0;
    unsigned fontBase = 0;
};

class Renderer {
  public:
    GlWindow gl;
    int viewport[4] = {0, 0, 0, 0};
    float clearColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    int textureFilter = 1; // 0 nearest, 1 linear, 2 linear with mipmaps
    char lastError[256] = "";

    // Display options of the scene view.
    int showGrid = 0;
    int showObjectCentres = 0;
    int wireframe = 0;
    int showGeometry = 1;
    int lighting = 0;
    int textures = 1;
    int cameraLight = 0;
    int showNormals = 0;
    int smoothNormals = 1;
    // Meshes sent one glBegin/glEnd per triangle instead of one vertex-array
    // draw per mesh: the reference the array path must match pixel for pixel.
    int immediateMode = 0;
    float normalLength = 1.0f;
    int trianglesDrawn = 0;
    TransparencySorter sorter;
    // Screen layers around the scene (video clips): the scene view calls it
    // with layers 0 and 1 before the scene and 2 and 3 after it.
    void (*layerHook)(void* context, int layer) = nullptr;
    void* layerHookContext = nullptr;

    void setShowGrid(int on) { showGrid = on; }
    void setShowObjectCentres(int on) { showObjectCentres = on; }
    void setWireframe(int on) { wireframe = on; }
    void setShowGeometry(int on) { showGeometry = on; }
    void setLighting(int on) { lighting = on; }
    void setTextures(int on) { textures = on; }
    void setCameraLight(int on) { cameraLight = on; }
    void setShowNormals(int on) { showNormals = on; }
    void setSmoothNormals(int on) { smoothNormals = on; }
    void setImmediateMode(int on) { immediateMode = on; }
    void setTextureFilter(int mode) { textureFilter = mode; }
    void setNormalLength(float length) { normalLength = length; }

    // Binds to a window and sets the initial GL state; 0, or -1 when the window
    // has no GL surface to draw into.
    int attach(platform::WindowHandle window);
    int beginFrame();
    int endFrame();
    int resize(int width, int height);
    int setViewport(const int rect[4]);
    int getViewport(int rect[4]) const;
    // Components above 1 are taken as 0..255 and divided by 255; below 0 become 0.
    void setClearColour(float r, float g, float b);
    int checkGlError(char* textOut);
    // Text in the built-in 8 x 13 bitmap font, formatted with printf rules.
    // printAt places the first character's origin at pixel (x, y) from the
    // lower-left corner; printLine at column * 8, height - row * 12 - 12, so
    // row 0 is the top line. Texts longer than 1023 characters are cut.
    int printAt(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int printLine(int column, int row, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int release();

    // Textures
    int createTexture(unsigned* name, const Image* image);
    // Replaces the top-left width x height texels of an existing texture with
    // 3-channel pixels (rows bottom first, no padding). -1 without pixels.
    int updateTexture(unsigned name, int width, int height, const uint8_t* pixels);
    // Gives a material its texture through the material's library (flags
    // "U"/"u": a texture of its own). -1 without a material or library.
    int setMaterialTexture(MaterialObj* material, const char* fileName, const char* flags);
    // The same with the renderer as context, in the shape of the scene
    // reader's texture hook.
    static void materialTextureHook(void* renderer, MaterialObj* material, const char* fileName,
                                    const char* options);
    // Puts a changed image of a moving texture into its texture, keeping the
    // texture's name and taking the current filter: in place when the image
    // is a 3-channel power-of-two picture of the texture's size and the
    // texture has no mipmaps, else by uploading it afresh. -1 without pixels.
    int refreshTexture(unsigned name, const Image* image);
    void deleteTexture(unsigned name);
    // An opaque textured rectangle in view units (0..1, origin lower left).
    int drawScreenImage(unsigned texture, float x, float y, float w, float h);
    // A textured rectangle in view units at depth z, optionally alpha-tested and blended.
    int drawLayerQuad(unsigned texture, int withAlpha, float x, float y, float z, float w, float h);
    // An image copied as pixels with its lower-left corner at (x, y) in view
    // units, zoomed so that it spans scaleX of the viewport's width and scaleY
    // of its height. -1 without an image.
    int drawLayerPixels(const Image* image, const int viewport[4], float x, float y, float scaleX,
                        float scaleY);
    int drawOverlayRect(const OverlayRect& rect);

    // Scene drawing. The projection is built from the camera (view transform in
    // the projection matrix, only object transforms in the modelview).
    int applyCamera(const CameraObj* camera);
    // Camera, grid, opaque scene and transparent pass for the scene's current camera.
    int drawSceneView(SceneSet* scene);
    int drawScene(SceneSet* scene, const CameraObj* camera);
    int drawTransparent();
    void drawGrid(int countX, int countY, float spacingX, float spacingY);
    // The selected object's name, key counts, position and rotation over the scene;
    // -1 when no object has that name.
    int drawObjectInfo(SceneSet* scene, const char* objectName);
    // The microphone's waveform, level bar and guides; -1 without data.
    int drawMicDisplay(const MicDisplayData* mic);

    // World transforms of the node tree (computed without GL).
    void updateWorldTransforms(SceneObject* root);
    void storeBindPose(SceneObject* root);
    void updateInverseOrientation(SceneObject* node);

    int isAttached() const { return gl.attached; }

  private:
    // Filters, wrap, environment and pixels of a texture object (the work of createTexture).
    void specifyTexture(unsigned tex, const Image* image);
    void printv(int x, int y, const char* format, va_list args);
    void drawNode(SceneObject* node);
    void drawSkinned(SceneObject* node);
    void drawMesh(GeomObj* mesh);
    void drawFacesImmediate(const GeomObj* mesh);
    void drawFacesArrays(const GeomObj* mesh);
    // One run of transparent triangles of one node, from sorted index first
    // to last (exclusive).
    void drawTransparentRun(int first, int last, int twoSided);
    void drawTerrain(SceneObject* node);
    void drawCentreMarker();
    // Material state of a mesh; sendColours also sets the GL material colours.
    // Returns 1 when it switched lighting off for a self-illuminated material.
    int applyMaterial(const MaterialObj* material, int wireColour, int sendColours,
                      int handleSelfIllumination);

    // The vertex arrays of the mesh being drawn, kept between frames so a
    // frame allocates nothing once the largest mesh was seen. A vertex is one
    // distinct (position, normal, texture coordinate) of the mesh's corners.
    struct ArrayVertex {
        float position[3];
        float normal[3];
        float uv[2];
    };
    std::vector<ArrayVertex> arrayVertices_;
    std::vector<unsigned> arrayIndices_;
    std::vector<int> firstOfVertex_; // per mesh vertex: its first array vertex, or -1
    std::vector<int> nextOfVertex_;  // per array vertex: the next one of the same mesh vertex
};

// Name of a GL error code as the program reports it.
const char* glErrorName(unsigned code);
