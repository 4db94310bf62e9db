#pragma once
// Backgrounds and foregrounds: pictures, image lists and AVI clips shown
// behind the scene (windows under "mainBG") or in front of it (under
// "mainFG"), placed, switched and played by the performance script.
#include "base/FunctionProvider.h"
#include "base/Manager.h"

class EngineContext;
class TextureLibrary;
class UiLayer;
class UiWindow;

class BFManager : public Manager, public FunctionProvider {
  public:
    EngineContext* engine = nullptr;
    UiLayer* ui = nullptr;
    UiWindow* bgRoot = nullptr;
    UiWindow* fgRoot = nullptr;
    // Plays the moving pictures the windows show.
    TextureLibrary* library = nullptr;
    // Put directly in front of every file name a script gives (the folder of
    // the performance definition, ending in a separator, or empty).
    const char* mediaDirectory = nullptr;

    int init(Engine* e) override;
    int process() override { return 0; }
    int draw() override { return 0; }
    int shutDown() override;

    // Back to the grey background, with every background and foreground gone.
    void reset();

    // The script's built-ins. Each one leaves INT 0 and does nothing with a
    // name it cannot find.
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    // layer "_BG_" or "_FG_" (any case); x, y, w and h are fractions of the
    // layer's root window. A name already used under that root keeps its
    // window, place and size and only changes the picture.
    int add(const char* layer, const char* name, const char* file, float x, float y, float w, float h);
    // Removes the window's children, then the window itself unless it is one
    // of the roots (or a window the layer keeps for good).
    int close(const char* name);
    int setVisible(const char* name, int visible);
    int setColour(float r, float g, float b);
    // The texture index the named window shows, or -1.
    int textureOf(const char* name);

  private:
    void closeChildren(UiWindow* w);
    UiWindow* findBelow(UiWindow* root, const char* name);
};
