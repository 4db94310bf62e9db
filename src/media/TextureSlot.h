#pragma once
// One texture of the TextureLibrary: a still picture, a moving one (an AVI
// file or an image list) or a group of other textures.
#include "image/Image.h"
#include "image/ImageLoader.h"

constexpr int kMaxGroupChildren = 32;

struct TextureSlot {
    TextureSlot() = default;
    TextureSlot(const TextureSlot&) = delete;
    TextureSlot& operator=(const TextureSlot&) = delete;

    int refCount = 0;
    char* name = nullptr; // owned copy of the file name; "MULTI" for a group
    // The decoded picture: kept for moving textures (each new frame goes into
    // it) and for still ones loaded with "c". For an AVI file it is the frame
    // source's own image and goes with the source.
    Image* image = nullptr;
    int uploaded = 0;
    int channels = 0;
    unsigned glTexture = 0;
    ImageLoader* source = nullptr; // moving textures: the open file
    int kind = 0;                  // 0 still, 1 AVI, 2 image list
    double startTime = 0.0;
    int loop = 0;
    int children[kMaxGroupChildren] = {};
    int childCount = 0;
    int direction = 0; // 0 paused, 1 forwards, -1 backwards
    int currentFrame = 0;
    int firstFrame = 0;
    int lastFrame = 0;
    float framesPerSecond = 1.0f;
    float speed = 1.0f;
};
