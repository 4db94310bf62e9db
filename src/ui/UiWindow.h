#pragma once
// The lightweight windows drawn inside the OpenGL picture. Each has a
// rectangle in its parent's layout units, is laid out into pixels every frame
// and drawn with the viewport set to its own pixel rectangle.
class UiLayer;
class UiListItems;
class SceneSet;

// Event codes sent between windows.
constexpr int kUiEventVisibility = 30;
constexpr int kUiEventCreated = 40;
constexpr int kUiEventChildClosing = 42;
constexpr int kUiEventAttachedClosed = 43;
constexpr int kUiEventLaidOut = 51;

// Window kind codes: what the standard look draws as text.
constexpr int kUiKindPlain = 0;
constexpr int kUiKindEdit = 2;
constexpr int kUiKindList = 3;
constexpr int kUiKindStatic = 4;
constexpr int kUiKindButton = 5;

// A colour and/or texture filling a window.
struct WindowFill {
    int textureOn = 0;
    int colourOn = 0;
    int texture = -1; // texture library index; 0 or less: none
    float colour[4] = {0, 0, 0, 1};
    UiLayer* layer = nullptr;

    // Loads the file through the texture library ("T") and keeps the new index.
    int setTexture(const char* fileName);
    // Components above 1 are taken as 0..255.
    void setColour(float r, float g, float b, float a);
    void setTextureOn(int on) { textureOn = on; }
    void setColourOn(int on) { colourOn = on; }
    // Gives the texture back to the library.
    void releaseTexture();
};

class UiWindow {
  public:
    static constexpr int kMaxChildren = 64;
    static constexpr int kNameSize = 128;

    UiWindow();
    UiWindow(const UiWindow&) = delete;
    UiWindow& operator=(const UiWindow&) = delete;

    int visible = 0;
    UiWindow* children[kMaxChildren] = {};
    int childTotal = 0;
    char name[kNameSize] = "";
    char text[kNameSize] = "";
    int kind = kUiKindPlain;
    WindowFill background;
    WindowFill overlay;
    int texturedText = 0;
    unsigned textTexture = 0;
    int pixelRect[4] = {0, 0, 0, 0};
    float layoutRect[4] = {0, 0, 1, 1};
    float placedRect[4] = {0, 0, 1, 1};
    float textColour[4] = {1, 1, 1, 1};
    int noParentNotify = 0;
    UiWindow* parent = nullptr;
    UiLayer* layer = nullptr;
    // Button: set while it is held down; the caption then moves 3 units left.
    int state = 0;
    // Edit text: the number of characters before the caret, and a switch
    // that hides the caret for good.
    int cursor = 0;
    int caretOff = 0;
    // List: the first row shown at the top and the selected row (-1: none).
    int first = 0;
    int selected = -1;
    // The window shown again when this one closes (see attachTo).
    UiWindow* attachedTo = nullptr;

    virtual int onLayout() { return handleEvent(this, kUiEventLaidOut, 0, 0); }
    virtual int childCount() const { return childTotal; }
    virtual UiWindow* child(int index) const;
    virtual int handleEvent(UiWindow* source, int code, long a, long b);
    virtual int draw();
    virtual ~UiWindow();

    void setVisible(int flag) { visible = flag; }
    int isVisible() const { return visible; }
    void show(int flag);
    int addChild(UiWindow* window);
    int removeChild(UiWindow* window);
    // Tells the parent (when asked to), leaves it and destroys the window with
    // its children; the pointer is invalid afterwards. -1, doing nothing, for
    // the windows that live as long as the layer: its root and the scene
    // view "mainMenu".
    int close();
    int isPermanent() const;
    void setName(const char* value);
    void setText(const char* value);
    void setTextColour(float r, float g, float b, float a);
    // A window that stands in for another one while it is open (a dialog in
    // place of its menu): closing it shows the other window again and sends
    // it event 43. The caller hides the other window; null undoes the link.
    void attachTo(UiWindow* other);
    // A list's rows: -1 when the window cannot hold more.
    int addItem(const char* text);
    void clearItems();
    int itemCount() const;
    const char* item(int index) const;

  protected:
    // Background colour and texture, the text of the window's kind, then the
    // overlay, over the window's placed size.
    void drawStandardLook();

  private:
    void drawKindText();
    void drawButtonText();
    void drawEditText();
    void drawListText();
    // Forgets every link from a window of the layer's tree to this one.
    void detachOthers();
    UiListItems* items = nullptr;

    friend class UiLayer;
    // Deletes the window and everything under it, permanent or not (the
    // layer's shut-down), and makes sure the layer no longer names any of
    // them as the last one created.
    void destroy();
};

class UiStaticWindow : public UiWindow {
  public:
    UiStaticWindow() { kind = kUiKindStatic; }
};

// The window "mainMenu": the 3D scene drawn over the window's own look.
class UiSceneView : public UiWindow {
  public:
    int handleEvent(UiWindow* source, int code, long a, long b) override;
    int draw() override;
};
