#include <gtest/gtest.h>

#include <vector>

#include "ui/UiLayer.h"

namespace {
struct Layer : UiLayer {
    Layer() { setLayoutRect(&root, 0, 0, 1024, 768); }
};

class RecordingWindow : public UiWindow {
  public:
    std::vector<int>* events;
    explicit RecordingWindow(std::vector<int>* log) : events(log) {}
    int handleEvent(UiWindow*, int code, long, long) override {
        events->push_back(code);
        return 0;
    }
};
} // namespace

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
        w->close();
    }
}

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
    UiWindow* loose = layer.createWindowUnder("window", "loose", "missing", "", 0, 0, 10, 10, "");
    EXPECT_EQ(loose->parent, &layer.root);
    EXPECT_EQ(layer.lastCreated, loose);
    layer.closeAll();
    EXPECT_EQ(layer.root.childTotal, 0);
}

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
    b->close(); // no notification asked for
    EXPECT_TRUE(events.empty());
    layer.closeAll();
}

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
