/*
 * Tests the scroll bar helper and the microphone panel against a scripted dialog system, a manual
 * clock and a started engine. ScrollbarSet is checked alone on a registered template: it clamps
 * each scroll code to its bar's range and mirrors the position into an optional read-out. The
 * panel tests build a PanelEngine, open the panel, then drive its controls and dispatch the queued
 * messages before reading the engine's microphone settings. The vowel test loads a hand-made model
 * whose answer never changes, so that only the smoothing of the bars decides their positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/MicPanel.h"
#include "panels/ScrollbarSet.h"
#include "platform/Modal.h"
#include "platform/Window.h"
#include "resources/MicDialog.h"

using namespace platform;

namespace {

// Template 9301: bar 1 is paired with the read-only edit 2 as its read-out, while bar 3 gets none.
const DialogTemplate kBars{9301,
                           "Bars",
                           200,
                           100,
                           {{ControlType::ScrollBar, 1, "", 0, 0, 100, 16},
                            {ControlType::Edit, 2, "", 110, 0, 40, 20, ES_READONLY},
                            {ControlType::ScrollBar, 3, "", 0, 30, 100, 16}}};

// Reads a control's text through a 32-byte buffer, which is enough for the short numbers these
// tests compare.
std::string text(const Dialog* d, int id) {
    char buf[32];
    getDlgItemText(d, id, buf, sizeof buf);
    return buf;
}

// The page step follows the range: 0..30 gives 3 here, and 0..100 gives 10 for bar 3 below.
TEST(ScrollbarSet, ScrollCodesMoveWithinTheRange) {
    registerDialogTemplate(&kBars);
    Dialog* d = createDialog(
        9301, nullptr, [](Dialog*, unsigned, WPARAM, LPARAM) -> intptr_t { return 0; }, nullptr);
    ASSERT_NE(d, nullptr);
    ScrollbarSet set;
    set.attach(d);
    ASSERT_EQ(set.add(1, 0, 30, 29, 2, 7), 0);
    EXPECT_EQ(d->control(1)->scrollMin, 0);
    EXPECT_EQ(d->control(1)->scrollMax, 30);
    EXPECT_EQ(getScrollPos(d, 1), 29);
    EXPECT_EQ(text(d, 2), "29");
    EXPECT_EQ(set.find(1)->pageStep, 3);
    EXPECT_EQ(set.find(1)->value, 7);
    struct {
        unsigned code;
        int thumb;
        int expected;
    } steps[] = {
        {SB_LINERIGHT, 0, 30}, {SB_LINERIGHT, 0, 30}, // stays at the end
        {SB_PAGELEFT, 0, 27},  {SB_LINELEFT, 0, 26},       {SB_THUMBTRACK, 12, 12}, {SB_THUMBPOSITION, -5, 0},
        {SB_PAGELEFT, 0, 0},   {SB_THUMBPOSITION, 99, 30}, {SB_ENDSCROLL, 3, 30},
    };
    // Trace: 29 goes up one line to 30 and stays there, pages down to 27, drops a line to 26,
    // tracks to 12, clamps -5 to 0 and 99 to 30, and ENDSCROLL ignores its thumb value.
    for (const auto& s : steps) {
        int pos = s.thumb;
        ASSERT_EQ(set.handle(1, s.code, &pos), 0);
        EXPECT_EQ(pos, s.expected) << s.code;
        EXPECT_EQ(getScrollPos(d, 1), s.expected) << s.code;
        EXPECT_EQ(text(d, 2), std::to_string(s.expected)) << s.code;
    }
    // A bar without a read-out; a bar nobody registered.
    ASSERT_EQ(set.add(3, 0, 100, 50, -1, 0), 0);
    int pos = 0;
    set.handle(3, SB_PAGERIGHT, &pos);
    EXPECT_EQ(pos, 60);
    pos = 4;
    // An unknown id returns -1 and leaves the caller's position untouched.
    EXPECT_EQ(set.handle(99, SB_LINERIGHT, &pos), -1);
    EXPECT_EQ(pos, 4);
    // 32 bars at most.
    set.clear();
    // Fills the set to kCapacity, so the next add has no room and must fail.
    for (int i = 0; i < ScrollbarSet::kCapacity; ++i)
        ASSERT_EQ(set.add(100 + i, 0, 10, 0, -1, 0), 0);
    EXPECT_EQ(set.add(200, 0, 10, 0, -1, 0), -1);
    destroyDialog(d);
}

// Each test builds its own engine and panel, so settings never leak from one test to the next.
struct PanelEngine {
    ManualClock clock;
    Engine e;
    MicPanel panel;
    PanelEngine() {
        clockSetManual(&clock);
        // Any modal box the engine raises is answered with IDOK at once, so no test waits on one.
        setModalResponder([](const ModalRequest&) { return IDOK; });
        e.startUp(nullptr, nullptr);
        panel.engine = &e;
        panel.init(nullptr, nullptr, 2);
    }
    // Teardown runs in reverse order, and it clears the manual clock and the modal responder,
    // which are shared by the whole process.
    ~PanelEngine() {
        if (panel.window) destroyWindow(panel.window);
        e.shutDown();
        setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    // The refresh loads the engine's current values into the controls after they are shown.
    Dialog* open() {
        panel.show();
        panel.refresh();
        return panel.dialog;
    }
    // The scroll only queues a message, so the dispatch is what lets the panel's handler update
    // the engine before any check runs.
    void scroll(int id, unsigned code, int thumb = 0) {
        scrollControl(panel.dialog, id, code, thumb);
        dispatchPendingMessages();
    }
};

TEST(MicPanel, OpensWithTheDevicesAndTheCurrentSettings) {
    PanelEngine p;
    p.e.micSource.setThreshold(0.29f);
    p.e.micSource.setMaximum(0.8f);
    p.e.micSource.setFilterLength(4);
    p.e.micSource.setDisplayWaveforms(1);
    Dialog* d = p.open();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(getWindowTitle(p.panel.window), "Microphone Control");
    EXPECT_EQ(getWindowStyle(p.panel.window) & WS_CAPTION, WS_CAPTION);
    // The device list, the default device first and selected.
    ASSERT_EQ(listCount(d, IDC_MIC_DEVICE), p.e.micInput.deviceCount());
    char name[128];
    listGetText(d, IDC_MIC_DEVICE, 0, name, sizeof name);
    EXPECT_STREQ(name, MicInput::kDefaultDeviceName);
    EXPECT_EQ(listGetCurSel(d, IDC_MIC_DEVICE), 0);
    // Truncated, not rounded: 0.29 x 100 is a hair under 29.
    EXPECT_EQ(getScrollPos(d, IDC_MIC_THRESHOLD), static_cast<int>(0.29f * 100.0f));
    EXPECT_EQ(text(d, IDC_MIC_THRESHOLD_TEXT), std::to_string(static_cast<int>(0.29f * 100.0f)));
    EXPECT_EQ(getScrollPos(d, IDC_MIC_MAXIMUM), 80);
    EXPECT_EQ(text(d, IDC_MIC_MAXIMUM_TEXT), "80");
    EXPECT_EQ(getScrollPos(d, IDC_MIC_FRAMES), 4);
    // The frame bar's range ends at 30, which also gives it a page step of 3.
    EXPECT_EQ(d->control(IDC_MIC_FRAMES)->scrollMax, 30);
    EXPECT_EQ(isDlgButtonChecked(d, IDC_MIC_WAVEFORMS), 1);
    // The window fits the dialog below its caption.
    Rect client;
    getClientRect(p.panel.window, &client);
    EXPECT_EQ(client.width(), d->width);
    EXPECT_EQ(client.height(), d->height);
}

TEST(MicPanel, ScrollBarsSetThresholdMaximumAndFilter) {
    PanelEngine p;
    ASSERT_NE(p.open(), nullptr);
    MicSource& s = p.e.micSource;
    // Positions are hundredths, so 50 becomes a threshold of 0.5f.
    p.scroll(IDC_MIC_THRESHOLD, SB_THUMBPOSITION, 50);
    EXPECT_FLOAT_EQ(s.threshold, 0.5f);
    EXPECT_EQ(text(p.panel.dialog, IDC_MIC_THRESHOLD_TEXT), "50");
    p.scroll(IDC_MIC_MAXIMUM, SB_PAGELEFT); // 100 - 10
    EXPECT_FLOAT_EQ(s.maximum, 0.9f);
    p.scroll(IDC_MIC_MAXIMUM, SB_THUMBTRACK, 50);
    EXPECT_FLOAT_EQ(s.maximum, 0.5f);
    // Threshold and maximum both at 50: the opening value is 0 whatever comes in.
    s.updateLevel(0.9f);
    EXPECT_EQ(s.currentLevel(), 0.0f);
    s.updateLevel(0.5f);
    EXPECT_EQ(s.currentLevel(), 0.0f);
    // "# Frames": the arrow at 30 stays at 30; the trough moves by 3.
    p.scroll(IDC_MIC_FRAMES, SB_THUMBPOSITION, 30);
    EXPECT_EQ(s.filterLength, 30);
    p.scroll(IDC_MIC_FRAMES, SB_LINERIGHT);
    EXPECT_EQ(s.filterLength, 30);
    EXPECT_EQ(getScrollPos(p.panel.dialog, IDC_MIC_FRAMES), 30);
    p.scroll(IDC_MIC_FRAMES, SB_PAGELEFT);
    EXPECT_EQ(s.filterLength, 27);
    EXPECT_EQ(text(p.panel.dialog, IDC_MIC_FRAMES_TEXT), "27");
    p.scroll(IDC_MIC_FRAMES, SB_LINELEFT);
    EXPECT_EQ(s.filterLength, 26);
}

TEST(MicPanel, DisplayWaveformsCheckBox) {
    PanelEngine p;
    ASSERT_NE(p.open(), nullptr);
    pressControl(p.panel.dialog, IDC_MIC_WAVEFORMS);
    dispatchPendingMessages();
    EXPECT_EQ(p.e.micSource.displayWaveforms, 1);
    pressControl(p.panel.dialog, IDC_MIC_WAVEFORMS);
    dispatchPendingMessages();
    EXPECT_EQ(p.e.micSource.displayWaveforms, 0);
    // From the program: the check box follows.
    p.panel.setDisplayWaveforms(1, 0);
    EXPECT_EQ(isDlgButtonChecked(p.panel.dialog, IDC_MIC_WAVEFORMS), 1);
    EXPECT_EQ(p.e.micSource.displayWaveforms, 1);
}

// The choice of device is only recorded: while the microphone is not running, no capture device is
// opened.
TEST(MicPanel, ChoosingADeviceWhileDisabledOnlyRecordsIt) {
    PanelEngine p;
    // Two devices besides the default, whatever the machine has.
    p.e.micInput.setDeviceNames({"first microphone", "second microphone"});
    Dialog* d = p.open();
    ASSERT_EQ(listCount(d, IDC_MIC_DEVICE), 3);
    selectListItem(d, IDC_MIC_DEVICE, 2);
    dispatchPendingMessages();
    EXPECT_EQ(p.e.micInput.deviceIndex, 2);
    EXPECT_FALSE(p.e.micInput.captureOpen());
}

TEST(MicPanel, ClosedAndShownAgainItReadsTheCurrentValues) {
    PanelEngine p;
    ASSERT_NE(p.open(), nullptr);
    p.scroll(IDC_MIC_FRAMES, SB_THUMBPOSITION, 12);
    ASSERT_EQ(pressCloseBox(p.panel.window), 0);
    dispatchPendingMessages();
    EXPECT_EQ(p.panel.dialog, nullptr);
    // The settings live in the engine's micSource, so closing the window keeps them, and the next
    // open shows both the value 12 and a threshold set in the meantime.
    EXPECT_EQ(p.e.micSource.filterLength, 12); // the settings outlive the window
    p.e.micSource.setThreshold(0.1f);
    Dialog* d = p.open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(getScrollPos(d, IDC_MIC_FRAMES), 12);
    EXPECT_EQ(getScrollPos(d, IDC_MIC_THRESHOLD), 10);
}

// A model whose network always hears vowel `winner` (1..5) in a loud buffer,
// following each buffer completely.
std::string alwaysVowel(int winner) {
    using Vr = VowelRecognizer;
    // With mean 0, scale 1 and every weight 0, each output is only its bias. Class `winner` gets
    // 12 and every other class 0, so it wins whatever the features are.
    std::ostringstream m;
    m << "tovrel-vowels " << Vr::kModelVersion << "\nfeatures " << Vr::kFeatures << "\nclasses "
      << Vr::kClasses << "\nhidden 1\nsmoothing 0.5\nmean";
    for (int i = 0; i < Vr::kFeatures; ++i)
        m << " 0";
    m << "\nscale";
    for (int i = 0; i < Vr::kFeatures; ++i)
        m << " 1";
    m << "\nhidden-weights";
    for (int i = 0; i < Vr::kFeatures; ++i)
        m << " 0";
    m << "\nhidden-bias 0\noutput-weights";
    for (int k = 0; k < Vr::kClasses; ++k)
        m << " 0";
    m << "\noutput-bias";
    for (int k = 0; k < Vr::kClasses; ++k)
        m << (k == winner ? " 12" : " 0");
    m << "\nend\n";
    return m.str();
}

TEST(MicPanel, VowelBarsFollowEachMeasuredBuffer) {
    PanelEngine p;
    // Class 4 is shown on the fourth bar, IDC_MIC_VOWEL_FIRST + 3.
    const std::string model = alwaysVowel(4); // E
    ASSERT_EQ(p.e.micInput.vowels.parseModel(model.data(), model.size()), 0);
    Dialog* d = p.open();
    ASSERT_NE(d, nullptr);
    std::vector<int16_t> loud(MicInput::kSamples);
    for (int i = 0; i < MicInput::kSamples; ++i)
        loud[static_cast<size_t>(i)] = static_cast<int16_t>(8000.0 * std::sin(i * 0.3));
    const std::vector<int16_t> quiet(MicInput::kSamples, 0);
    for (int v = 0; v < VowelRecognizer::kVowels; ++v) {
        EXPECT_EQ(d->control(IDC_MIC_VOWEL_FIRST + v)->tmpl.type, ControlType::Progress);
        EXPECT_EQ(d->control(IDC_MIC_VOWEL_FIRST + v)->scrollMax, 100);
        EXPECT_EQ(getScrollPos(d, IDC_MIC_VOWEL_FIRST + v), 0);
    }
    // Half way to E with each loud buffer, half way back with each quiet one.
    const struct {
        const std::vector<int16_t>* buffer;
        int e;
    } steps[] = {{&loud, 50}, {&loud, 75}, {&loud, 87}, {&quiet, 44}, {&quiet, 22}};
    for (const auto& s : steps) {
        p.e.micInput.processBuffer(s.buffer->data(), MicInput::kSamples);
        EXPECT_NEAR(getScrollPos(d, IDC_MIC_VOWEL_FIRST + 3), s.e, 1);
        for (int v : {0, 1, 2, 4})
            EXPECT_EQ(getScrollPos(d, IDC_MIC_VOWEL_FIRST + v), 0) << v;
    }
    // Closed, the panel shows nothing and buffers go on; shown again, the
    // bars start from the current weights.
    ASSERT_EQ(pressCloseBox(p.panel.window), 0);
    dispatchPendingMessages();
    ASSERT_EQ(p.panel.dialog, nullptr);
    // The weights go on changing while the panel is closed: 21.9 moves half way to 100, about 61,
    // and the reopened bar shows that.
    p.e.micInput.processBuffer(loud.data(), MicInput::kSamples);
    d = p.open();
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(getScrollPos(d, IDC_MIC_VOWEL_FIRST + 3), 61, 1);
}

} // namespace
