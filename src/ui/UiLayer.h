#pragma once
// The tree of in-scene windows through which the main view is composed, laid
// out and drawn every frame.
#include "base/EngineContext.h"
#include "base/FunctionProvider.h"
#include "base/Manager.h"
#include "render/PixelFont.h"
#include "ui/UiWindow.h"

class TextureStore;

class UiLayer : public Manager, public FunctionProvider {
  public:
    UiLayer();

    EngineContext* engine = nullptr;
    TextureStore* textureLibrary = nullptr;
    UiWindow root;
    FontTable fonts;
    int fontTexture = -1;
    float defaultTextColour[4] = {1, 1, 1, 1};
    UiWindow* lastCreated = nullptr;
    int caretOn = 0;
    double lastBlink = 0.0;
    double blinkInterval = 1.0;

    // Windows by kind word: "static" makes a static window, any other word a
    // plain one; "button", "edit" and "list" give it the text of that kind.
    UiWindow* createWindow(const char* kind, const char* name, UiWindow* parent, const char* text, float x,
                           float y, float width, float height, const char* flags);
    UiWindow* addWindow(const char* name, UiWindow* window, UiWindow* parent, const char* text, float x,
                        float y, float width, float height, const char* flags);
    // The parent found by name under the root (the root itself when not found).
    UiWindow* createWindowUnder(const char* kind, const char* name, const char* parentName, const char* text,
                                float x, float y, float width, float height, const char* flags);
    UiWindow* findWindow(UiWindow* from, const char* name);
    void setLayoutRect(UiWindow* window, float x, float y, float width, float height);
    int setFontTexture(const char* fileName);
    void releaseFontTexture();
    int loadFont(const char* fileName, const char* key) { return fonts.loadFont(fileName, key); }
    void clearFonts() { fonts.clearFonts(); }
    void setDefaultTextColour(float r, float g, float b, float a);
    // Destroys every window under the root, the scene view included (shut-down).
    void closeAll();

    // Lays the whole tree out into pixels for the given view rectangle.
    void layout(const int viewport[4]);

    int init(Engine* e) override;
    int process() override;
    int draw() override;
    int shutDown() override { return 0; }

  private:
    UiWindow* findCut(UiWindow* from, const char* name);
    void layoutWindow(UiWindow* w, UiWindow* p);
    void drawWindow(UiWindow* w);
};
