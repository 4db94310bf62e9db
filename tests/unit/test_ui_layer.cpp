/*
 * Unit tests for UiLayer: each test builds a Layer whose root spans 1024 by 768 layout units,
 * makes windows with createWindow, addWindow or createWindowUnder, and then checks the fields,
 * return codes and events that follow. RecordingWindow writes each event code it receives into a
 * vector the test owns, so the order of notifications can be compared. Most tests end with
 * closeAll, which must leave the root with no children and lastCreated null. The texture test
 * writes TGA files and a clip list into a temporary directory. The caret test swaps the engine for
 * a clock the test sets by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/TextureLibrary.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"
#include "ui/UiLayer.h"
#include "ui/UiListItems.h"

namespace {
// Gives the root a 1024 by 768 layout rect, so the window coordinates in these tests are in that
// space, whatever pixel viewport is passed to layout.
struct Layer : UiLayer {
    Layer() { setLayoutRect(&root, 0, 0, 1024, 768); }
};

// Heap-allocated and handed to addWindow, which puts it in the tree; the events vector is borrowed
// and must outlive the window.
class RecordingWindow : public UiWindow {
  public:
    std::vector<int>* events;
    explicit RecordingWindow(std::vector<int>* log) : events(log) {}
    // Returns 0 for every code; the tests only look at the codes and their order.
    int handleEvent(UiWindow*, int code, long, long) override {
        events->push_back(code);
        return 0;
    }
};
} // namespace

// Each case maps a layout rect into a viewport: 800/1024 gives 512 units as 400 pixels, and y is
// measured from the bottom, 600 - (0+384)*600/768 = 300. With the viewport at 10,20 and a 1024 by
// 768 size, 512,384 becomes 522,20.
TEST(UiLayer, LayoutTurnsLayoutUnitsIntoPixelsFromTheBottom) {
    Layer layer;
    struct Case {
        float x, y, w, h;
        int view[4];
        int want[4];
    } cases[] = {
        {0, 0, 512, 384, {0, 0, 800, 600}, {0, 300, 400, 300}}, // the top-left quarter
        {0, 0, 1024, 768, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {512, 384, 512, 384, {10, 20, 1024, 768}, {522, 20, 512, 384}}, // one unit one pixel
        {100, 100, 200, 100, {0, 0, 1024, 768}, {100, 568, 200, 100}},
    };
    for (const auto& c : cases) {
        UiWindow* w = layer.createWindow("window", "w", &layer.root, "", c.x, c.y, c.w, c.h, "VI");
        layer.layout(c.view);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w->pixelRect[i], c.want[i]) << "case at " << c.x << "," << c.y << " #" << i;
        // Closed each time so the next case starts from an empty root.
        w->close();
    }
}

// Flag words are read without regard to case and may be separated by spaces: "VI" and "vi" both
// set visible, and an empty flag string leaves a window hidden. findWindow also ignores case.
TEST(UiLayer, FlagsNamesAndKinds) {
    Layer layer;
    UiWindow* bg = layer.createWindow("window", "mainBG", &layer.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* fg =
        layer.createWindow("static", "mainFG", &layer.root, "caption", 0, 0, 1024, 768, "vi nop ttex");
    EXPECT_EQ(bg->visible, 1);
    EXPECT_EQ(bg->noParentNotify, 0);
    EXPECT_EQ(fg->visible, 1);
    EXPECT_EQ(fg->noParentNotify, 1);
    EXPECT_EQ(fg->texturedText, 1);
    EXPECT_EQ(fg->kind, kUiKindStatic);
    EXPECT_EQ(bg->kind, kUiKindPlain);
    EXPECT_EQ(layer.findWindow(&layer.root, "MAINFG"), fg);
    EXPECT_EQ(layer.findWindow(&layer.root, "nothing"), nullptr);
    UiWindow* pic = layer.createWindowUnder("window", "pic", "mainbg", "caption", 0, 0, 10, 10, "");
    EXPECT_EQ(pic->parent, bg);
    EXPECT_EQ(pic->visible, 0);
    // A parent name that does not match any window makes the new window a child of the root
    // instead of failing.
    UiWindow* loose = layer.createWindowUnder("window", "loose", "missing", "", 0, 0, 10, 10, "");
    EXPECT_EQ(loose->parent, &layer.root);
    EXPECT_EQ(layer.lastCreated, loose);
    layer.closeAll();
    EXPECT_EQ(layer.root.childTotal, 0);
}

// Only a child created with NOP sends kUiEventChildClosing to its parent when it closes. Removing
// the first child moves the remaining siblings down without changing their order.
TEST(UiLayer, ClosingTellsTheParentWhenAskedAndKeepsSiblingOrder) {
    Layer layer;
    std::vector<int> events;
    auto* parent = new RecordingWindow(&events);
    layer.addWindow("parent", parent, &layer.root, "", 0, 0, 100, 100, "VI");
    EXPECT_EQ(events, std::vector<int>{kUiEventCreated});
    UiWindow* a = layer.createWindow("window", "a", parent, "", 0, 0, 1, 1, "NOP");
    UiWindow* b = layer.createWindow("window", "b", parent, "", 0, 0, 1, 1, "");
    UiWindow* c = layer.createWindow("window", "c", parent, "", 0, 0, 1, 1, "");
    a->close();
    EXPECT_EQ(events.back(), kUiEventChildClosing);
    ASSERT_EQ(parent->childTotal, 2);
    EXPECT_EQ(parent->child(0), b);
    EXPECT_EQ(parent->child(1), c);
    events.clear();
    // b was made with an empty flag string, so its parent gets no event.
    b->close(); // no notification asked for
    EXPECT_TRUE(events.empty());
    layer.closeAll();
}

// Once the parent holds kMaxChildren children, addChild returns -1 and leaves the count as it was.
// extra is on the stack and never joins the tree, so closeAll does not touch it.
TEST(UiLayer, SixtyFifthChildStaysOutOfTheTree) {
    Layer layer;
    UiWindow* parent = layer.createWindow("window", "p", &layer.root, "", 0, 0, 10, 10, "VI");
    for (int i = 0; i < UiWindow::kMaxChildren; ++i)
        ASSERT_NE(layer.createWindow("window", "c", parent, "", 0, 0, 1, 1, ""), nullptr);
    UiWindow extra;
    EXPECT_EQ(parent->addChild(&extra), -1);
    EXPECT_EQ(parent->childTotal, UiWindow::kMaxChildren);
    layer.closeAll();
}

// close returns -1 for the root and for a UiSceneView and leaves each one where it is in the tree.
// closeAll still removes the scene view.
TEST(UiLayer, RootAndSceneViewRefuseToClose) {
    Layer layer;
    UiWindow* bg = layer.createWindow("window", "mainBG", &layer.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* view =
        layer.addWindow("mainMenu", new UiSceneView(), &layer.root, "caption", 0, 0, 1024, 768, "VI");
    UiWindow* fg = layer.createWindow("window", "mainFG", &layer.root, "caption", 0, 0, 1024, 768, "VI");
    EXPECT_EQ(layer.root.close(), -1);
    EXPECT_EQ(view->close(), -1);
    // Both are still where they were, and still found.
    ASSERT_EQ(layer.root.childTotal, 3);
    EXPECT_EQ(layer.root.child(0), bg);
    EXPECT_EQ(layer.root.child(1), view);
    EXPECT_EQ(layer.root.child(2), fg);
    EXPECT_EQ(layer.findWindow(&layer.root, "MAINMENU"), view);
    EXPECT_EQ(view->parent, &layer.root);
    // Other windows close as before.
    EXPECT_EQ(fg->close(), 0);
    EXPECT_EQ(layer.root.childTotal, 2);
    // The layer's shut-down takes the scene view too (the sanitizer build
    // would report it lost otherwise).
    layer.closeAll();
    EXPECT_EQ(layer.root.childTotal, 0);
}

// The first case closes pic itself, the second closes pic's parent, which takes pic with it. In
// both cases lastCreated is cleared. Closing an unrelated window (keep) leaves lastCreated
// pointing at next.
TEST(UiLayer, LastCreatedNeverNamesAClosedWindow) {
    Layer layer;
    struct Case {
        const char* what;
        bool closeParent; // close the new window's parent instead of the window
    } cases[] = {{"the window itself", false}, {"its parent", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiWindow* keep = layer.createWindow("window", "keep", &layer.root, "", 0, 0, 10, 10, "VI");
        UiWindow* parent = layer.createWindow("window", "parent", &layer.root, "", 0, 0, 10, 10, "VI");
        UiWindow* pic = layer.createWindow("window", "pic", parent, "", 0, 0, 5, 5, "VI");
        ASSERT_EQ(layer.lastCreated, pic);
        EXPECT_EQ(c.closeParent ? parent->close() : pic->close(), 0);
        EXPECT_EQ(layer.lastCreated, nullptr);
        // Closing something else leaves it alone.
        UiWindow* next = layer.createWindow("window", "next", &layer.root, "", 0, 0, 5, 5, "VI");
        keep->close();
        EXPECT_EQ(layer.lastCreated, next);
        layer.closeAll();
        EXPECT_EQ(layer.lastCreated, nullptr);
    }
}

// Builds a three-frame clip from solid red, green and blue images. For each texture holder,
// setting the same clip a second time has to reuse the slot: same index, refCount still 1, and the
// range and playback started by setRange and play left as they were.
TEST(UiLayer, SettingTheSamePictureAgainKeepsItPlaying) {
    TempDir dir;
    writeSolidTga(dir.file("r.tga"), 4, 4, 255, 0, 0);
    writeSolidTga(dir.file("g.tga"), 4, 4, 0, 255, 0);
    writeSolidTga(dir.file("b.tga"), 4, 4, 0, 0, 255);
    const std::string clip = dir.file("clip.pli");
    ASSERT_TRUE(writeText(clip, "imagesize 4 4\nimgfile \"" + dir.file("r.tga") + "\"\nimgfile \"" +
                                    dir.file("g.tga") + "\"\nimgfile \"" + dir.file("b.tga") + "\"\n"));
    TextureLibrary lib;
    Layer layer;
    layer.textureLibrary = &lib;
    UiWindow* pic = layer.createWindow("window", "pic", &layer.root, "", 0, 0, 10, 10, "VI");
    struct Case {
        const char* what;
        std::function<int(const char*)> set;
        std::function<int()> index;
    } cases[] = {
        {"background", [&](const char* f) { return pic->background.setTexture(f); },
         [&] { return pic->background.texture; }},
        {"overlay", [&](const char* f) { return pic->overlay.setTexture(f); },
         [&] { return pic->overlay.texture; }},
        {"font texture", [&](const char* f) { return layer.setFontTexture(f); },
         [&] { return layer.fontTexture; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.set(clip.c_str()), 0);
        const int index = c.index();
        TextureSlot* slot = lib.slotOf(index);
        ASSERT_NE(slot, nullptr);
        // Sets a range from frame 1 to frame 2 that loops, and play starts it, so the checks below
        // can see whether the second set reset it.
        ASSERT_EQ(lib.setRange(index, 1, 2, 2, "loop", 1.0f), 0);
        ASSERT_EQ(lib.play(index, 1), 0);

        ASSERT_EQ(c.set(clip.c_str()), 0);
        EXPECT_EQ(c.index(), index);
        EXPECT_EQ(lib.slotOf(index), slot);
        EXPECT_EQ(slot->refCount, 1);
        EXPECT_EQ(slot->firstFrame, 1);
        EXPECT_EQ(slot->currentFrame, 2);
        EXPECT_EQ(slot->direction, 1);
        EXPECT_EQ(slot->loop, 1);

        // A picture that cannot be read still lets the old one go.
        EXPECT_EQ(c.set(dir.file("missing.tga").c_str()), -1);
        EXPECT_LE(c.index(), 0);
        EXPECT_EQ(lib.slotOf(index), nullptr);
    }
    layer.closeAll();
}

// Kind words are matched without regard to case. Words the layer does not know, and "dialog", give
// kUiKindPlain.
TEST(UiLayer, KindWordsGiveTheTextOfTheirKind) {
    Layer layer;
    struct Case {
        const char* word;
        int kind;
    } cases[] = {{"window", kUiKindPlain},  {"dialog", kUiKindPlain},  {"unknown", kUiKindPlain},
                 {"static", kUiKindStatic}, {"button", kUiKindButton}, {"BUTTON", kUiKindButton},
                 {"edit", kUiKindEdit},     {"list", kUiKindList}};
    for (const Case& c : cases) {
        UiWindow* w = layer.createWindow(c.word, "w", &layer.root, "", 0, 0, 10, 10, "VI");
        ASSERT_NE(w, nullptr) << c.word;
        EXPECT_EQ(w->kind, c.kind) << c.word;
        w->close();
    }
}

// menu is made with an empty flag string, so it starts hidden. Closing the dialog attached to it
// first makes menu visible with a kUiEventVisibility event, then sends kUiEventAttachedClosed, and
// only the menu is left under the root.
TEST(UiLayer, ClosingAWindowShowsTheOneItWasAttachedTo) {
    Layer layer;
    std::vector<int> events;
    auto* menu = new RecordingWindow(&events);
    layer.addWindow("menu", menu, &layer.root, "", 0, 0, 100, 100, "");
    UiWindow* dialog = layer.createWindow("dialog", "dialog", &layer.root, "", 0, 0, 50, 50, "VI");
    dialog->attachTo(menu);
    events.clear();
    ASSERT_EQ(menu->visible, 0);
    EXPECT_EQ(dialog->close(), 0);
    EXPECT_EQ(menu->visible, 1);
    // Shown first (event 30 with the new state), then told why.
    EXPECT_EQ(events, (std::vector<int>{kUiEventVisibility, kUiEventAttachedClosed}));
    EXPECT_EQ(layer.root.childTotal, 1);

    // A window that is not attached to anything tells nobody.
    events.clear();
    UiWindow* plain = layer.createWindow("window", "plain", &layer.root, "", 0, 0, 5, 5, "VI");
    // attachTo with the window itself as the argument leaves attachedTo null, so closing plain
    // sends no events.
    plain->attachTo(plain); // attaching to itself is no link
    EXPECT_EQ(plain->attachedTo, nullptr);
    plain->close();
    EXPECT_TRUE(events.empty());
    layer.closeAll();
}

// Closing the attach target, either directly or by closing its parent holder, must clear
// dialog->attachedTo so that the dialog's own close does not touch it. The root then holds holder
// in the first case and nothing in the second.
TEST(UiLayer, AWindowClosedFirstIsNotShownByTheOneAttachedToIt) {
    // Closed in either order, the second close must not reach the first
    // window (the sanitizer build reports a use after free otherwise).
    struct Case {
        const char* what;
        bool closeParentOfTarget; // the target goes with its parent
    } cases[] = {{"the target itself", false}, {"the target's parent", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer layer;
        UiWindow* holder = layer.createWindow("window", "holder", &layer.root, "", 0, 0, 100, 100, "VI");
        UiWindow* target = layer.createWindow("window", "target", holder, "", 0, 0, 10, 10, "");
        UiWindow* dialog = layer.createWindow("dialog", "dialog", &layer.root, "", 0, 0, 50, 50, "VI");
        dialog->attachTo(target);
        EXPECT_EQ(c.closeParentOfTarget ? holder->close() : target->close(), 0);
        EXPECT_EQ(dialog->attachedTo, nullptr);
        EXPECT_EQ(dialog->close(), 0);
        EXPECT_EQ(layer.root.childTotal, c.closeParentOfTarget ? 0 : 1);
        layer.closeAll();
    }
}

// A 300-character row is stored as its first 127 characters. addItem returns nonzero once
// kMaxItems rows are stored, and item returns null for an index out of range on either side.
// clearItems also resets first to 0 and selected to -1.
TEST(UiLayer, ListRowsAreCutAndCounted) {
    Layer layer;
    UiWindow* list = layer.createWindow("list", "list", &layer.root, "", 0, 0, 100, 100, "VI");
    EXPECT_EQ(list->itemCount(), 0);
    EXPECT_EQ(list->item(0), nullptr);
    const std::string longRow(300, 'r');
    EXPECT_EQ(list->addItem(longRow.c_str()), 0);
    EXPECT_EQ(std::string(list->item(0)), std::string(127, 'r'));
    while (list->addItem("more") == 0) {
    }
    EXPECT_EQ(list->itemCount(), UiListItems::kMaxItems);
    EXPECT_EQ(list->item(UiListItems::kMaxItems), nullptr);
    EXPECT_EQ(list->item(-1), nullptr);
    list->first = 5;
    list->selected = 7;
    list->clearItems();
    EXPECT_EQ(list->itemCount(), 0);
    EXPECT_EQ(list->first, 0);
    EXPECT_EQ(list->selected, -1);
    layer.closeAll();
}

namespace {
// The frame's time without an Engine.
struct ClockOnly : EngineContext {
    double now = 0.0;
    double frameNow() const override { return now; }
    Renderer* frameRenderer() const override { return nullptr; }
    SceneSet* frameScene() const override { return nullptr; }
};
} // namespace

TEST(UiLayer, CaretBlinksEverySecondOfTheEngineClock) {
    Layer layer;
    ClockOnly clock;
    layer.engine = &clock;
    std::vector<int> seen;
    for (double t : {0.5, 1.0, 1.01, 1.5, 2.0, 2.02, 3.1}) {
        clock.now = t;
        layer.process();
        seen.push_back(layer.caretOn);
    }
    // It toggles once the time is later than a full interval after the last toggle.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 1, 0, 1}));
}
