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

// low + (high - low) * u in single precision, u = a 15-bit draw / 32767,
// truncated toward zero.
float randomBetween(float low, float high);
