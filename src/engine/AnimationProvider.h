#pragma once
// The script built-ins that animate the loaded scene (poses, frame ranges,
// morph shapes, visibility, lights, cameras) and the random-number helpers;
// and the built-in that scrolls a material's texture every frame.
#include "base/FunctionProvider.h"

class AnimationControllers;
class SceneSet;
class TextureLibrary;

class AnimationProvider : public FunctionProvider {
  public:
    AnimationControllers* controllers = nullptr;
    SceneSet* sceneSet = nullptr;
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;
};

class TextureTranslateProvider : public FunctionProvider {
  public:
    TextureLibrary* library = nullptr;
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;
};

// The results of rand and randF for a draw u from 0 to 1 (a 15-bit draw /
// 32767). rand cuts only the offset (high - low) * u toward zero, so low is as
// likely as any other value and high comes out only when u is 1, whichever way
// the range runs; randF cuts the whole of low + (high - low) * u, giving a
// whole number. Both compute in single precision.
int randomIntBetween(int low, int high, float u);
float randomFloatBetween(float low, float high, float u);
