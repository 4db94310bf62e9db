#pragma once
// The surface description meshes point to. Materials live outside the scene
// tree: the TextureLibrary creates, owns and deletes them.
#include "base/Vec3.h"
#include "scene/SceneObject.h"

class MaterialLibrary;

class MaterialObj {
  public:
    MaterialObj() {
        name[0] = '\0';
        textureName[0] = '\0';
    }
    MaterialObj(const MaterialObj&) = delete;
    MaterialObj& operator=(const MaterialObj&) = delete;
    // Gives back the texture it holds.
    virtual ~MaterialObj();

    // Loads the material's texture through its library (flags "T", plus "U"
    // when options hold "U" or "u": a texture of its own), giving back the
    // one it held. -1 without a library, else 0; a file that cannot be read
    // leaves the material without a texture.
    int loadTexture(const char* fileName, const char* options);
    // 1 when the texture's picture has four channels (RGBA).
    int hasAlpha() const;

    void setTranslateDelta(float du, float dv, float dw) { translateDelta = Vec3(du, dv, dw); }
    void setName(const char* text);

    int glTexture = 0;
    Vec3 translateDelta{0.0f, 0.0f, 0.0f};
    int textureSlot = -1;
    MaterialLibrary* library = nullptr;
    SceneObject* owner = nullptr;
    float selfIllumination = 0.0f;
    int flags = 0;
    int hasTexture = 0;
    Vec3 textureOffset{0.0f, 0.0f, 0.0f};
    Vec3 secondOffset{0.0f, 0.0f, 0.0f};
    Vec3 textureTiling{1.0f, 1.0f, 1.0f};
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    char name[kNameSize];
    // The image file the scene names for this material, kept so that the
    // texture can be (re)loaded once a texture loader is present.
    char textureName[256];
};
