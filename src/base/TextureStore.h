#pragma once
// Pictures as shared textures: whoever needs a picture asks for it by file
// name and gets a texture index (0 or less means none); the same file is
// shared and counted. The texture library implements it; the in-scene windows
// and the scene's materials only see this.

class TextureStore {
  public:
    virtual ~TextureStore() = default;

    // Loads a picture; flags letters (either case): "u" do not share, "t"
    // upload a GL texture now, "c" keep a still picture's decoded image.
    // Returns the texture index, 0 when no slot is free, -1 when the file
    // cannot be read.
    virtual int load(const char* fileName, const char* flags) = 0;
    // Drops one reference; the last one frees the texture.
    virtual void release(int index) = 0;
    // GL name of a texture, 0 for a bad index or an empty slot.
    virtual unsigned glTextureOf(int index) const = 0;
    // Channels of a texture's picture (3 or 4), 0 for a bad index.
    virtual int channelsOf(int index) const = 0;
};
