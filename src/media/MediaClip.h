#pragma once
// One audio or video clip of a performance: its player, where its picture goes
// on the screen and which part of it plays.
#include <string>

#include "image/Image.h"
#include "platform/MediaPlayer.h"

struct MediaClip {
    int inUse = 0;
    char name[64] = "";
    platform::MediaPlayer player;
    // The file the player opened (a render's sound track decodes it again).
    std::string path;
    // The rectangle in view units, origin at the bottom-left corner.
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    int loop = 0;
    int videoOn = 1;
    int audioOn = 1;
    float rate = 1.0f; // kept, not used
    int visible = 1;
    int layer = 0; // 0 and 1 behind the scene, 2 and 3 in front of it
    float lastShownPosition = -1.0f;
    unsigned glTexture = 0;
    int textureCreated = 0;
    float rangeStart = 0.0f, rangeEnd = 0.0f;
    float seekPosition = 0.0f;
    int samplesPerFrame = 1;
    int blit = 0;

    // The texture's size, so a stream that changes size gets a new texture.
    int textureWidth = 0, textureHeight = 0;
    // The player's frame counter at the last refresh.
    unsigned lastFrameSerial = 0;
    // The picture copied out of the player: blitted as pixels, or the source
    // of the texture's first upload.
    Image frame;
};
