// What a new user does with takes, in the real program on a private X server
// with a window manager: record keys that pose the puppet, play them back
// without keys, save, reset, load and merge take files through the file
// dialog, and render the take into a video from the Render panel while the
// view counts the frames. Screenshots are kept in the build folder
// (e2e_takes_*.png) to be looked at.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/MediaReport.h"
#include "support/TakeFile.h"
#include "support/ViewText.h"
#include "tvf/DemoScene.h"

namespace {

// The frame number the render's status line shows, or -1 when the shot has
// no such line.
int renderedFrame(const Shot& s, int total) {
    const std::string prefix = "* RENDERING Frame ";
    const int prefixWidth = static_cast<int>(prefix.size()) * 10;
    for (int y = 0; y + 13 <= s.height; ++y)
        for (int x = 0; x + prefixWidth <= s.width; ++x) {
            if (!showsViewText(s, x, y, prefix)) continue;
            for (int n = 0; n <= total; ++n)
                if (showsViewText(s, x, y, prefix + std::to_string(n) + " of " + std::to_string(total) + " "))
                    return n;
            return -1;
        }
    return -1;
}

// Pixels that differ clearly between two shots of the same place.
int differing(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int i = 0; i < 3; ++i)
                if (std::abs(a.at(x, y)[i] - b.at(x, y)[i]) > 24) {
                    ++n;
                    break;
                }
    return n;
}

bool exists(const std::string& path) {
    std::ifstream in(path);
    return in.good();
}

// Places in the 800 x 600 window (client coordinates). The Record and Render
// panels open in the top left corner below the menu bar; their controls are
// at their dialog's places plus kDialogTop.
constexpr int kDialogTop = 38;
constexpr int kRecPlay[2] = {42, 22}, kRecStop[2] = {182, 22}, kRecReset[2] = {272, 22};
constexpr int kRecRender[2] = {370, 22}, kRecKbd[2] = {30, 72}, kPlayKbd[2] = {150, 72};
constexpr int kTakeLoad[2] = {52, 216}, kTakeMerge[2] = {122, 216}, kTakeSave[2] = {192, 216};
constexpr int kRecordClose[2] = {408, 28}; // the Record window's close box
// The Render window opens right of the Record window, at kRenderLeft.
constexpr int kRenderLeft = 424;
constexpr int kWidthEdit[2] = {kRenderLeft + 100, 41}, kHeightEdit[2] = {kRenderLeft + 230, 41};
constexpr int kFramesEdit[2] = {kRenderLeft + 120, 91};
constexpr int kSaveFile[2] = {kRenderLeft + 60, 126}, kRenderStart[2] = {kRenderLeft + 60, 164};
// The file dialog's name field (white while the dialog is up), and a spot of
// the codec chooser's list.
constexpr int kFileName[2] = {306, 409}, kCodecList[2] = {500, 320}, kCodecOk[2] = {349, 377};
constexpr int kShade[2] = {790, 52}; // beside the view; shaded under a modal box

class TakesWalkthrough : public DesktopSession {
  protected:
    void press(const int p[2]) { click(g, p[0], kDialogTop + p[1]); }
    Geometry area(int x0, int y0, int w, int h) const { return {g.x + x0, g.y + y0, w, h}; }
    bool isWhite(const int rgb[3]) { return rgb[0] > 235 && rgb[1] > 235 && rgb[2] > 235; }

    // A file dialog opened by the last press: types the name and presses
    // Enter, as a person does. The name field has the keyboard when the
    // dialog opens, its pattern selected, so typing replaces it.
    void chooseFile(const std::string& name) {
        int rgb[3];
        ASSERT_TRUE(
            waitForPixel(g.x + kFileName[0], g.y + kFileName[1], rgb, [&](int* c) { return isWhite(c); }))
            << "no file dialog: " << keepPng(g, "e2e_takes_no_dialog");
        xdo({"type", "--delay", "60", name});
        holdKey("Return");
        ASSERT_TRUE(
            waitForPixel(g.x + kFileName[0], g.y + kFileName[1], rgb, [&](int* c) { return !isWhite(c); }))
            << "the file dialog stayed: " << keepPng(g, "e2e_takes_dialog_stayed");
    }

    // Waits until a part of the screen holds still, and returns it.
    bool settled(const Geometry& a, Shot* out) {
        Shot previous;
        return waitUntil([&] {
            if (!grab(a, out)) return false;
            const bool still = !previous.rgb.empty() && *out == previous;
            previous = *out;
            return still;
        });
    }

    Geometry g;
    std::string window;
};

} // namespace

TEST_F(TakesWalkthrough, RecordPlayBackSaveLoadMergeAndRenderATake) {
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    {
        // The space bar raises the puppet's arm, R brings it back.
        std::ofstream pde(work.file("live.pde"));
        pde << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
            << "');\nendsub\n"
               "onevent KBD 0 press KEY_SPACE\nposeToFrame('puppet', 0, 110, '', 0);\nendonevent\n"
               "onevent KBD 0 press KEY_R\nposeToFrame('puppet', 0, 0, '', 0);\nendonevent\n";
        // A second take to merge: a key without a handler, before the others.
        std::ofstream(work.file("second.txt"))
            << "    0    0.05  KBD  0 1 72 0\n    1    0.05  KBD  0 2 72 0\n";
    }
    BackgroundProcess wm;
    std::string why;
    ASSERT_TRUE(startHelper(wm, {"twm"}, env, logs.file("twm.log"), &why)) << why;
    BackgroundProcess app;
    // Started in the work folder: the file dialogs open there.
    ASSERT_TRUE(startApp(app, {work.file("live.pde")}, work.path));
    ASSERT_TRUE(findWindow(&g, &window)) << appLog() << " running=" << app.running();

    // The puppet, right of where the panels open. Its rest pose is taken once
    // the performance is loaded (the view asks for Ctrl+G): before that the
    // view holds the logo, as still as any pose.
    const Geometry puppet = area(480, 220, 240, 160);
    const Geometry hintLine = area(236, 40, 800 - 236, 24);
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && findViewText(s, "Press Ctrl+G to start the performance");
    })) << "the performance did not load: "
        << keepPng(g, "e2e_takes_not_loaded");
    Shot rest;
    ASSERT_TRUE(settled(puppet, &rest)) << keepPng(g, "e2e_takes_start");
    const Geometry keys = area(197, kDialogTop + 124, 76, 18); // the "# Keys" read-out

    xdo({"key", "--window", window, "ctrl+g"});
    // The hint goes once the performance runs.
    ASSERT_TRUE(waitUntil([&] {
        Shot s;
        return grab(hintLine, &s) && !findViewText(s, "Press Ctrl+G to start the performance");
    })) << "Ctrl+G did not start the performance: "
        << keepPng(g, "e2e_takes_not_started");
    Shot panelBefore, keysEmpty;
    const Geometry panel = area(0, kDialogTop, 420, 250);
    ASSERT_TRUE(grab(panel, &panelBefore));
    xdo({"key", "--window", window, "ctrl+r"});
    ASSERT_TRUE(waitUntil([&] {
        Shot now;
        return grab(panel, &now) && differing(now, panelBefore) > 1000;
    })) << "Ctrl+R showed no Record panel: "
        << keepPng(g, "e2e_takes_no_panel");
    ASSERT_TRUE(settled(keys, &keysEmpty));

    // Record: keyboard recorded and played; Play, then the keys.
    press(kRecKbd);
    press(kPlayKbd);
    press(kRecPlay);
    xdo({"key", "--window", window, "space"});
    Shot raised;
    ASSERT_TRUE(waitUntil([&] { return settled(puppet, &raised) && differing(raised, rest) > 200; }))
        << "the space bar did not pose the puppet: " << keepPng(g, "e2e_takes_recording");
    keepPng(g, "e2e_takes_recorded_pose");
    // The pose holds for a while before R takes it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    xdo({"key", "--window", window, "r"});
    Shot now;
    ASSERT_TRUE(waitUntil([&] { return grab(puppet, &now) && differing(now, rest) < 20; }))
        << "R did not bring the rest pose back: " << keepPng(g, "e2e_takes_not_back");
    press(kRecStop);
    Shot keysRecorded;
    ASSERT_TRUE(settled(keys, &keysRecorded));
    EXPECT_NE(keysRecorded, keysEmpty) << "no events were counted: " << keepPng(g, "e2e_takes_stopped");

    // Play back: the take poses the puppet again with no key pressed.
    press(kRecPlay);
    EXPECT_TRUE(waitUntil([&] { return grab(puppet, &now) && differing(now, raised) < 20; }))
        << "the take did not raise the arm: " << keepPng(g, "e2e_takes_playback");
    keepPng(g, "e2e_takes_played_pose");
    EXPECT_TRUE(waitUntil([&] { return grab(puppet, &now) && differing(now, rest) < 20; }))
        << "the take did not bring the arm down: " << keepPng(g, "e2e_takes_playback_end");
    press(kRecStop);

    // Save through the file dialog, by a typed name.
    press(kTakeSave);
    ASSERT_NO_FATAL_FAILURE(chooseFile("first.txt"));
    ASSERT_TRUE(waitUntil([&] { return exists(work.file("first.txt")); })) << appLog();
    const std::vector<TakeEvent> first = readTake(work.file("first.txt"));
    // Each key gives a press, a character and a release.
    ASSERT_EQ(first.size(), 6u) << runProcess({"cat", work.file("first.txt")}).out;
    EXPECT_EQ(first[0].type, 1);
    EXPECT_EQ(first[0].code, 32);
    EXPECT_EQ(first[3].type, 1);
    EXPECT_EQ(first[3].code, 'R');
    EXPECT_GT(first[3].time - first[0].time, 1.5);

    // Reset empties the take; Load brings it back.
    press(kRecReset);
    EXPECT_TRUE(waitUntil([&] { return grab(keys, &now) && now == keysEmpty; }))
        << "Reset left events: " << keepPng(g, "e2e_takes_reset");
    press(kTakeLoad);
    ASSERT_NO_FATAL_FAILURE(chooseFile("first.txt"));
    EXPECT_TRUE(waitUntil([&] { return grab(keys, &now) && now == keysRecorded; }))
        << "the loaded take has another number of events: " << keepPng(g, "e2e_takes_loaded");

    // Merge the second take, and save the result to see it.
    press(kTakeMerge);
    ASSERT_NO_FATAL_FAILURE(chooseFile("second.txt"));
    EXPECT_TRUE(waitUntil([&] { return grab(keys, &now) && now != keysRecorded && now != keysEmpty; }))
        << "the merge added nothing: " << keepPng(g, "e2e_takes_merged");
    press(kTakeSave);
    ASSERT_NO_FATAL_FAILURE(chooseFile("merged.txt"));
    ASSERT_TRUE(waitUntil([&] { return exists(work.file("merged.txt")); })) << appLog();
    const std::vector<TakeEvent> merged = readTake(work.file("merged.txt"));
    ASSERT_EQ(merged.size(), 8u) << runProcess({"cat", work.file("merged.txt")}).out;
    // In time order: the second take's key comes first.
    EXPECT_EQ(merged[0].code, 72);
    EXPECT_EQ(merged[1].code, 72);
    EXPECT_EQ(merged[2].code, 32);

    // Render from the Render panel: a small size, a few seconds of frames, a
    // file name; the Record window is closed so the whole view shows.
    Shot renderBefore;
    const Geometry renderPanel = area(kRenderLeft, kDialogTop, 300, 190);
    ASSERT_TRUE(grab(renderPanel, &renderBefore));
    press(kRecRender);
    ASSERT_TRUE(waitUntil([&] {
        Shot p;
        return grab(renderPanel, &p) && differing(p, renderBefore) > 1000;
    })) << "no Render panel: "
        << keepPng(g, "e2e_takes_no_render_panel");
    replaceText(g, kWidthEdit[0], kDialogTop + kWidthEdit[1], "160");
    replaceText(g, kHeightEdit[0], kDialogTop + kHeightEdit[1], "120");
    replaceText(g, kFramesEdit[0], kDialogTop + kFramesEdit[1], "150");
    press(kSaveFile);
    ASSERT_NO_FATAL_FAILURE(chooseFile("take.avi"));
    keepPng(g, "e2e_takes_render_panel");
    click(g, kRecordClose[0], kRecordClose[1]);
    press(kRenderStart);
    // The codec chooser: Motion JPEG is offered first.
    int rgb[3];
    ASSERT_TRUE(
        waitForPixel(g.x + kCodecList[0], g.y + kCodecList[1], rgb, [&](int* c) { return isWhite(c); }))
        << "no codec chooser: " << keepPng(g, "e2e_takes_no_codec");
    click(g, kCodecOk[0], kCodecOk[1]);

    // The status line at the view's top left counts the frames until the
    // message at the end shades the view (the spot beside the view is in
    // the same shot).
    const Geometry statusLine = area(236, 40, kShade[0] + 4 - 236, 24);
    const int shadeInShot[2] = {kShade[0] - 236, kShade[1] - 40};
    std::vector<int> seen;
    bool kept = false;
    waitUntil(
        [&] {
            Shot s;
            if (!grab(statusLine, &s)) return false;
            const int n = renderedFrame(s, 150);
            if (n >= 0) {
                if (seen.empty() || seen.back() != n) seen.push_back(n);
                if (!kept && n > 30) {
                    keepPng(g, "e2e_takes_rendering");
                    kept = true;
                }
            }
            // (The codec chooser's shade may still be up at the start.)
            return !seen.empty() && s.at(shadeInShot[0], shadeInShot[1])[0] < 110;
        },
        120000);
    ASSERT_GE(seen.size(), 3u) << "the status line did not count: " << keepPng(g, "e2e_takes_render_status");
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_LT(seen.back(), 150);

    // The end is told in a message box; Enter closes it.
    EXPECT_TRUE(waitForPixel(
        g.x + kShade[0], g.y + kShade[1], rgb, [](int* c) { return c[0] < 110; }, 60000))
        << "no message at the end of the render: " << keepPng(g, "e2e_takes_render_end");
    keepPng(g, "e2e_takes_rendered");
    holdKey("Return");

    MediaReport d = discoverMedia(work.file("take.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    EXPECT_EQ(d.field("Width"), "160") << d.text;
    EXPECT_EQ(d.field("Height"), "120") << d.text;
    EXPECT_EQ(d.field("Frame rate"), "30/1") << d.text;
    // 150 frames at 30 per second.
    EXPECT_EQ(d.field("Duration"), "0:00:05.000000000") << d.text;

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0) << appLog();
    wm.signal(SIGTERM);
}
