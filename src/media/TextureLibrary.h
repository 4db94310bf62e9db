#pragma once
// The Engine's owner of picture textures and of the scene's materials.
// Every user of a picture asks for it by file name and gets a texture index
// (0 or less means none); textures of the same file are shared and counted.
// Moving textures (AVI files, image lists) advance with the Engine's time.
#include "base/Manager.h"
#include "image/ImageLoader.h"
#include "media/TextureSlot.h"
#include "scene/MaterialLibrary.h"
#include "scene/MaterialObj.h"

class EngineContext;
class Renderer;

constexpr int kMaxMaterials = 100;
constexpr int kMaxTextures = 1024;
constexpr int kMaxDirectories = 32;

class TextureLibrary : public Manager, public MaterialLibrary {
  public:
    TextureLibrary() = default;
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;
    ~TextureLibrary() override;

    int init(Engine* e) override;
    int process() override;
    // Whether the next process() can change a picture: a moving texture that
    // plays, or a material whose texture scrolls.
    bool animating() const;
    int draw() override { return 0; }
    int shutDown() override;

    // Deletes every material and every texture (GL textures only while a
    // renderer exists). The slot high-water mark and the directories stay.
    int freeAll();

    // ---- Textures ----
    // Loads a picture; flags letters (either case): "u" do not share, "t"
    // upload a GL texture now, "c" keep a still picture's decoded image.
    // Returns the texture index, 0 when no slot is free, -1 when the file
    // cannot be read. A name containing ".avi" or ".pli" is a moving texture.
    int load(const char* fileName, const char* flags) override;
    // Drops one reference; the last one frees the texture (and a group's children).
    void release(int index) override;
    // A new group slot "MULTI" that holds up to 32 other textures; 0 or -1
    // when no slot is free.
    int makeGroup();
    // Loads a file into a group; the child's index, or -1.
    int addToGroup(int groupIndex, const char* fileName, const char* flags);
    // GL name of a texture, 0 for a bad index or an empty slot.
    unsigned glTextureOf(int index) const override;
    int channelsOf(int index) const override;
    TextureSlot* slotOf(int index) const;
    int usedSlots() const { return used; }

    // Playback of moving textures (still ones only take the flags); -1 for a
    // bad index, else 0. Frames are shown by the next process().
    int setRange(int index, int first, int last, int current, const char* options, float speed);
    int play(int index, int direction);
    int seek(int index, int frame);
    int seekRelative(int index, int delta);
    int stop(int index);
    int pauseAll();

    // ---- Search directories ----
    void clearDirectories();
    // -1 when 32 are held; texts are kept up to 254 characters.
    int addDirectory(const char* text);
    int directoryCount() const { return directoryTotal; }
    const char* directory(int i) const;

    // ---- Materials ----
    // The material of that owner and name, created when it does not exist;
    // null when 100 materials are held and none matches.
    MaterialObj* materialFor(SceneObject* owner, const char* name) override;
    // With an owner, the first of its materials with that name; without one,
    // the first material of any owner with that name.
    MaterialObj* findMaterial(SceneObject* owner, const char* name) const override;
    int materialCount() const { return materialTotal; }
    MaterialObj* material(int index) const;

  private:
    double now() const;
    Renderer* renderer() const;
    int freeIndex() const;
    void destroySlot(int index);
    void stepMovingTexture(TextureSlot* s, double t);
    static bool isGroup(const TextureSlot* s);

    EngineContext* engine = nullptr;
    ImageLoader loader; // still pictures
    TextureSlot* slots[kMaxTextures] = {};
    int used = 1; // index 0 is never used
    char searchDirectories[kMaxDirectories][255] = {};
    int directoryTotal = 0;
    MaterialObj* materials[kMaxMaterials] = {};
    int materialTotal = 0;
};
