// Audio and video clips of a performance: the clips table, option words,
// ranges, looping and stopping at the range's end, and the built-ins as a
// script calls them. Media files are made by GStreamer when the suite starts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "media/MediaManager.h"
#include "media/MciInterpreter.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "support/MediaFixtures.h"
#include "support/ScriptTestSupport.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

namespace {
// Once for the suite, this turns on silent audio and makes four files in a temporary folder: two
// 32x24 AVIs, a 64x48 Ogg and a 1 s WAV. The tests read their lengths back as 10 s, 3 s, 0.6 s and
// 1 s. Each test has its own MediaManager, with the folder set as its media directory.
class MediaClips : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::useSilentAudio(true);
        dir = new TempDir();
        ASSERT_TRUE(makeTestVideo(dir->file("ten.avi"), "avi", 32, 24, 50, 5));
        ASSERT_TRUE(makeTestVideo(dir->file("three.avi"), "avi", 32, 24, 30, 10, "smpte", true));
        ASSERT_TRUE(makeTestVideo(dir->file("short.ogg"), "ogg", 64, 48, 6, 10));
        ASSERT_TRUE(makeTestWav(dir->file("tone.wav"), 1.0));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        // folder is a member, so the c_str pointer given to mediaDirectory stays valid for the
        // whole test.
        folder = dir->path + "/";
        media.mediaDirectory = folder.c_str();
    }
    // getPosition fills both the position and the length; only the position is returned.
    static double position(MediaClip* c) {
        double at = 0, length = 0;
        c->player.getPosition(&at, &length);
        return at;
    }
    // Runs the per-frame step until the condition holds or the time is up.
    bool processUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            media.process();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    static TempDir* dir;
    std::string folder;
    MediaManager media;
};
TempDir* MediaClips::dir = nullptr;
} // namespace

TEST_F(MediaClips, AddedVideoTakesItsDefaultsAndTopEdgeFromTheTop) {
    // The arguments are name, file, x, y, w, h and options. The stored y is 1 - y - h = 1 - 0 -
    // 0.25 = 0.75.
    ASSERT_EQ(media.addVideo("intro", "ten.avi", 0.1f, 0.0f, 0.5f, 0.25f, ""), 0);
    // The upper-case lookup finds "intro", so clip names match without case.
    MediaClip* c = media.findClip("INTRO");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->x, 0.1f);
    EXPECT_FLOAT_EQ(c->y, 0.75f); // the top edge at the top of the view
    EXPECT_FLOAT_EQ(c->w, 0.5f);
    EXPECT_FLOAT_EQ(c->h, 0.25f);
    EXPECT_EQ(c->loop, 0);
    EXPECT_EQ(c->videoOn, 1);
    EXPECT_EQ(c->audioOn, 1);
    EXPECT_EQ(c->visible, 1);
    EXPECT_EQ(c->layer, 0);
    EXPECT_EQ(c->blit, 0);
    EXPECT_EQ(c->samplesPerFrame, 1);
    // -1 means no frame has been shown yet, and seekPosition starts at the range end.
    EXPECT_FLOAT_EQ(c->lastShownPosition, -1.0f);
    EXPECT_FLOAT_EQ(c->rangeStart, 0.0f);
    EXPECT_NEAR(c->rangeEnd, 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(c->seekPosition, c->rangeEnd);
    EXPECT_EQ(c->player.isOpen(), 1);
    EXPECT_EQ(c->player.isPlaying(), 0); // added stopped
    // Any format GStreamer decodes, not only AVI.
    ASSERT_EQ(media.addVideo("other", "short.ogg", 0, 0.5f, 1, 0.5f, ""), 0);
    // The Ogg is 0.6 s long, and its range end follows.
    EXPECT_NEAR(media.findClip("other")->rangeEnd, 0.6f, 0.01f);
}

TEST_F(MediaClips, OptionWordsSetFlagsAndTheLastWins) {
    struct Case {
        const char* options;
        int loop, videoOn, audioOn, layer, blit, samples;
    } cases[] = {
        {"", 0, 1, 1, 0, 0, 1},
        {"loop", 1, 1, 1, 0, 0, 1},
        {"vl2 BLT fdr3", 0, 1, 1, 2, 1, 3},
        {"VL3 vl1", 0, 1, 1, 1, 0, 1},
        {"noaud Loop", 1, 1, 0, 0, 0, 1},
        {"fdr2 fdr5", 0, 1, 1, 0, 0, 5},
        {"fdr fdrx fdr-1 vl4 blit2", 0, 1, 1, 0, 0, 1}, // not option words
        {"fdr99999999999999", 0, 1, 1, 0, 0, 1000},
    };
    // Each pass adds "clip" again and replaces the previous one, so no option carries over between
    // cases. The table shows that option words match without case, that a later word of the same
    // kind wins, that malformed words are ignored, and that a huge fdr count is capped at 1000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(media.addVideo("clip", "ten.avi", 0, 0, 1, 1, c.options), 0);
        MediaClip* m = media.findClip("clip");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->loop, c.loop);
        EXPECT_EQ(m->videoOn, c.videoOn);
        EXPECT_EQ(m->audioOn, c.audioOn);
        EXPECT_EQ(m->layer, c.layer);
        EXPECT_EQ(m->blit, c.blit);
        EXPECT_EQ(m->samplesPerFrame, c.samples);
    }
    // BLT keeps the video's own size for the pixels.
    ASSERT_EQ(media.addVideo("clip", "ten.avi", 0, 0, 1, 1, "vl2 BLT fdr3"), 0);
    MediaClip* m = media.findClip("clip");
    // The frame image is read under the player's frame lock.
    std::lock_guard<std::mutex> lock(m->player.frameMutex());
    EXPECT_EQ(m->player.frameImage().width, 32);
    EXPECT_EQ(m->player.frameImage().height, 24);
}

TEST_F(MediaClips, AddingByAnExistingNameReplacesTheClip) {
    ASSERT_EQ(media.addVideo("screen", "ten.avi", 0, 0, 1, 1, "loop vl3"), 0);
    ASSERT_EQ(media.addVideo("other", "short.ogg", 0, 0, 1, 1, ""), 0);
    ASSERT_EQ(media.addVideo("Screen", "three.avi", 0, 0, 0.5f, 0.5f, ""), 0);
    // The second "Screen" replaces the first in slot 0, so only two records are in use.
    EXPECT_EQ(media.used, 2); // the first record was freed and taken again
    MediaClip* c = media.findClip("screen");
    ASSERT_EQ(c, media.clipAt(0));
    // The record takes the newest spelling and options; the earlier "loop vl3" is gone.
    EXPECT_STREQ(c->name, "Screen");
    EXPECT_NEAR(c->rangeEnd, 3.0f, 0.01f);
    EXPECT_EQ(c->loop, 0);
    EXPECT_EQ(c->layer, 0);
    EXPECT_EQ(media.closeClip("screen"), 0);
    EXPECT_EQ(media.findClip("screen"), nullptr);
    // Closing a name that is no longer there returns -1.
    EXPECT_EQ(media.closeClip("screen"), -1);
}

TEST_F(MediaClips, ABackwardRangeAlwaysLandsOnItsStartAndStopsAtOnce) {
    ASSERT_EQ(media.addVideo("v", "ten.avi", 0, 0, 1, 1, ""), 0);
    MediaClip* c = media.findClip("v");
    // The arguments are name, start, end, seek, options and rate. A start after the end is kept as
    // given. The clip goes to the start, any later seek is pulled back to it, and a play stops on
    // the first process().
    ASSERT_EQ(media.setRange("v", 5, 2, 7, "", 2.0f), 0);
    EXPECT_FLOAT_EQ(c->rangeStart, 5.0f);
    EXPECT_FLOAT_EQ(c->rangeEnd, 2.0f);
    EXPECT_FLOAT_EQ(c->seekPosition, 5.0f);
    EXPECT_FLOAT_EQ(c->rate, 2.0f);
    EXPECT_NEAR(position(c), 5.0, 0.01);
    media.seek("v", 1.0f);
    EXPECT_NEAR(position(c), 5.0, 0.01);
    ASSERT_EQ(media.play("v", 1), 0);
    media.process();
    EXPECT_EQ(c->player.isStarted(), 0) << "stopped at once";
    EXPECT_NEAR(position(c), 5.0, 0.01);
    // Out-of-clip ends: the start becomes 0, the end the clip's length.
    ASSERT_EQ(media.setRange("v", -3, 99, 4, "", 1.0f), 0);
    EXPECT_FLOAT_EQ(c->rangeStart, 0.0f);
    EXPECT_NEAR(c->rangeEnd, 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(c->seekPosition, 4.0f);
    EXPECT_NEAR(position(c), 4.0, 0.01);
}

TEST_F(MediaClips, SeekOutsideTheRangeGoesToItsStartAndStopLeavesItPausedThere) {
    ASSERT_EQ(media.addVideo("v", "ten.avi", 0, 0, 1, 1, ""), 0);
    MediaClip* c = media.findClip("v");
    ASSERT_EQ(media.setRange("v", 2, 8, 3, "", 1.0f), 0);
    // The seek to 1 lies before the start of 2, so the clip goes to the start.
    media.seek("v", 1.0f);
    EXPECT_NEAR(position(c), 2.0, 0.01);
    media.seek("v", 6.0f);
    EXPECT_NEAR(position(c), 6.0, 0.01);
    media.seekRelative("v", 1.0f);
    EXPECT_NEAR(position(c), 7.0, 0.01);
    // 7 + 5 = 12 lies beyond the end of 8, so the clip goes to the start of 2.
    media.seekRelative("v", 5.0f); // beyond the end: to the start
    EXPECT_NEAR(position(c), 2.0, 0.01);
    ASSERT_EQ(media.play("v", 1), 0);
    EXPECT_EQ(c->player.isStarted(), 1);
    // A negative direction still returns 0 but changes nothing.
    EXPECT_EQ(media.play("v", -1), 0); // backwards does nothing
    EXPECT_EQ(c->player.isStarted(), 1);
    media.seek("v", 5.0f);
    // stop pauses the clip and goes back to the range start of 2, even though the seek was at 5.
    ASSERT_EQ(media.stop("v"), 0);
    EXPECT_EQ(c->player.isStarted(), 0);
    EXPECT_NEAR(position(c), 2.0, 0.01);
}

TEST_F(MediaClips, AtTheRangeEndALoopingClipGoesOnFromTheStartAndAnotherStops) {
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "looping" : "not looping");
        ASSERT_EQ(media.addVideo("v", "three.avi", 0, 0, 1, 1, ""), 0);
        MediaClip* c = media.findClip("v");
        // The range is 1..2 s inside the 3 s clip, so its end comes about a second after the play
        // starts.
        ASSERT_EQ(media.setRange("v", 1, 2, 1, looping ? "loop" : "", 1.0f), 0);
        EXPECT_EQ(c->loop, looping ? 1 : 0);
        ASSERT_EQ(media.play("v", 1), 0);
        // Watch the frames: the position passes 1.5 s, then comes back below it.
        bool passedMiddle = false;
        // The wait ends once the position has passed 1.5 and then dropped below it (going round)
        // or the player has stopped.
        ASSERT_TRUE(processUntil([&] {
            const double at = position(c);
            if (at > 1.5) passedMiddle = true;
            return passedMiddle && (at < 1.5 || !c->player.isStarted());
        })) << position(c);
        if (looping) {
            EXPECT_EQ(c->player.isStarted(), 1);
            EXPECT_GE(position(c), 1.0);
            EXPECT_LT(position(c), 1.5);
        } else {
            EXPECT_EQ(c->player.isStarted(), 0);
            // A clip that does not loop ends paused at its range start of 1.0, and it stays there
            // on later frames.
            EXPECT_NEAR(position(c), 1.0, 0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            media.process();
            EXPECT_NEAR(position(c), 1.0, 0.01) << "stays paused";
        }
    }
}

TEST_F(MediaClips, ALoopingClipOverItsWholeLengthStartsAgainAtTheEndOfTheFile) {
    ASSERT_EQ(media.addVideo("v", "short.ogg", 0, 0, 1, 1, "loop"), 0);
    MediaClip* c = media.findClip("v");
    ASSERT_EQ(c->loop, 1);
    ASSERT_EQ(media.play("v", 1), 0);
    double highest = 0.0;
    // A peak above 0.4 followed by a reading under 0.3 shows the 0.6 s clip started again.
    ASSERT_TRUE(processUntil([&] {
        const double at = position(c);
        if (at > highest) highest = at;
        return highest > 0.4 && at < 0.3;
    })) << highest;
    EXPECT_EQ(c->player.isStarted(), 1);
    // Without looping it ends paused at the start of its range.
    ASSERT_EQ(media.addVideo("v", "short.ogg", 0, 0, 1, 1, ""), 0);
    c = media.findClip("v");
    ASSERT_EQ(media.play("v", 1), 0);
    ASSERT_TRUE(processUntil([&] { return !c->player.isStarted(); }));
    EXPECT_NEAR(position(c), 0.0, 0.01);
}

TEST_F(MediaClips, HiddenClipsKeepPlayingButAreNotRefreshed) {
    ASSERT_EQ(media.addVideo("v", "three.avi", 0, 0, 1, 1, ""), 0);
    MediaClip* c = media.findClip("v");
    media.process();
    // The first process() shows the frame at 0.0 while the clip is visible.
    EXPECT_FLOAT_EQ(c->lastShownPosition, 0.0f);
    ASSERT_EQ(media.show("v", 0), 0);
    ASSERT_EQ(media.play("v", 1), 0);
    ASSERT_TRUE(processUntil([&] { return position(c) > 0.3; }));
    // While the clip is hidden, process() keeps the clip playing but does not update
    // lastShownPosition.
    EXPECT_FLOAT_EQ(c->lastShownPosition, 0.0f);
    EXPECT_EQ(c->player.isStarted(), 1);
    ASSERT_EQ(media.show("v", 1), 0);
    media.process();
    // One process() after showing it records the current position.
    EXPECT_GT(c->lastShownPosition, 0.3f);
    // pauseAll stops every clip where it is.
    media.pauseAll();
    EXPECT_EQ(c->player.isStarted(), 0);
    EXPECT_GT(position(c), 0.3);
}

TEST_F(MediaClips, MissingFilesLeaveAClipThatNeverPlays) {
    // A missing file returns -1 yet still leaves an unopened record, with a range end of 0.
    // Playing it fails, and process() does not start it.
    EXPECT_EQ(media.addVideo("gone", "missing.avi", 0, 0, 1, 1, "loop"), -1);
    MediaClip* c = media.findClip("gone");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->player.isOpen(), 0);
    EXPECT_FLOAT_EQ(c->rangeEnd, 0.0f);
    EXPECT_EQ(media.play("gone", 1), -1);
    media.process();
    EXPECT_EQ(c->player.isStarted(), 0);
    // Audio through the default output; a sound clip has no rectangle.
    ASSERT_EQ(media.addAudio("music", "tone.wav", "vl3 loop"), 0);
    MediaClip* a = media.findClip("music");
    EXPECT_EQ(a->videoOn, 0);
    EXPECT_EQ(a->audioOn, 1);
    EXPECT_EQ(a->layer, 0);
    EXPECT_EQ(a->loop, 1);
    EXPECT_NEAR(a->rangeEnd, 1.0f, 0.01f);
    // Names that match no clip do nothing.
    EXPECT_EQ(media.play("nobody", 1), -1);
    EXPECT_EQ(media.stop("nobody"), -1);
    EXPECT_EQ(media.setRange("nobody", 0, 1, 0, "loop", 1), -1);
    EXPECT_EQ(media.show("nobody", 0), -1);
}

TEST_F(MediaClips, TheTableHoldsAThousandClips) {
    // Missing files still take slots, so this fills all kMaxClips of them. The extra add finds no
    // free slot and leaves no record.
    for (int i = 0; i < MediaManager::kMaxClips; ++i)
        media.addVideo(("c" + std::to_string(i)).c_str(), "missing.avi", 0, 0, 1, 1, "");
    EXPECT_EQ(media.used, MediaManager::kMaxClips);
    media.addVideo("one-more", "missing.avi", 0, 0, 1, 1, "");
    EXPECT_EQ(media.findClip("one-more"), nullptr);
    media.closeClip("c500");
    // Closing c500 frees slot 500, and the next add takes it.
    media.addVideo("one-more", "missing.avi", 0, 0, 1, 1, "");
    EXPECT_EQ(media.findClip("one-more"), media.clipAt(500));
    // closeAll empties the table, and used drops to 0.
    media.closeAll();
    EXPECT_EQ(media.used, 0);
    EXPECT_EQ(media.findClip("c1"), nullptr);
}

TEST_F(MediaClips, ScriptsDriveClipsThroughTheBuiltIns) {
    ScriptManager scripts;
    // The media manager is added as a provider, so the script's Media… and MCICmd calls reach it.
    scripts.addProvider(&media);
    Script* s = scripttest::compileText(
        scripts,
        "sub OnLoad\n"
        "MediaAddVideo('screen', 'ten.avi', 0, 0, 0.5, 0.25, 'vl2 loop');\n"
        "MediaAddAudio('music', 'tone.wav', '');\n"
        "MediaSetRange('screen', 2, 6, 3, 'loop', 1.0);\n"
        "MediaHide('screen');\n"
        "r = MCICmd('open tone.wav alias x', '');\n"
        "endsub\n"
        "sub Later\nMediaSeek('screen', 5);\nMediaPlay('music', 1);\nMediaClose('music');\nendsub\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(scripts.errorCount(), 0) << scripttest::logText(scripts);
    // OnLoad adds both clips, sets the range 2..6 with a seek to 3, hides the screen clip and
    // stores MCICmd's result in r.
    scripts.runSub(s, "OnLoad", nullptr);
    MediaClip* c = media.findClip("screen");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->y, 0.75f);
    EXPECT_EQ(c->layer, 2);
    EXPECT_EQ(c->loop, 1);
    EXPECT_FLOAT_EQ(c->rangeStart, 2.0f);
    EXPECT_FLOAT_EQ(c->rangeEnd, 6.0f);
    EXPECT_NEAR(position(c), 3.0, 0.01);
    EXPECT_EQ(c->visible, 0);
    ASSERT_NE(media.findClip("music"), nullptr);
    ScriptVariable* r = scripts.findVariable("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value.kind, SV_INT);
    EXPECT_EQ(r->value.intValue, 0);
    // Later seeks the screen clip to 5, then plays and closes the music clip, which removes it.
    scripts.runSub(s, "Later", nullptr);
    EXPECT_NEAR(position(c), 5.0, 0.01);
    EXPECT_EQ(media.findClip("music"), nullptr);
    char signature[FunctionProvider::kSignatureSize];
    // Each signature has one letter per argument, in the same order as the calls in the script
    // above.
    for (auto [name, sig] : {std::pair{"MediaAddVideo", "SSFFFFS"},
                             {"MediaAddAudio", "SSS"},
                             {"MediaClose", "S"},
                             {"MediaPlay", "SI"},
                             {"MediaPause", "S"},
                             {"MediaStop", "S"},
                             {"MediaSetRange", "SIIISF"},
                             {"MediaSeek", "SI"},
                             {"MediaSeekRel", "SI"},
                             {"MediaShow", "S"},
                             {"MediaHide", "S"},
                             {"MCICmd", "SS"}}) {
        ASSERT_EQ(scripts.querySignature(name, signature), 0) << name;
        EXPECT_STREQ(signature, sig) << name;
    }
    // This closes device "x", which the script opened through MCICmd.
    mciCloseAll();
}

TEST_F(MediaClips, TheEngineClosesClipsForANewSceneAndPausesThemWhenThePerformanceStops) {
    Engine engine;
    MediaManager& m = engine.mediaManager;
    const std::string clip = dir->file("three.avi");
    ASSERT_EQ(m.addVideo("v", clip.c_str(), 0, 0, 1, 1, ""), 0);
    ASSERT_EQ(m.play("v", 1), 0);
    engine.performing = 1;
    // stopPerformance pauses the clip but keeps its record.
    engine.stopPerformance();
    ASSERT_NE(m.findClip("v"), nullptr);
    EXPECT_EQ(m.findClip("v")->player.isStarted(), 0);
    ASSERT_EQ(writeDemoScene(dir->path), 0);
    // Loading a scene closes every clip, and used drops to 0.
    ASSERT_EQ(engine.loadTvf(dir->file("puppet.tvf").c_str()), 0);
    EXPECT_EQ(m.findClip("v"), nullptr);
    EXPECT_EQ(m.used, 0);
    ASSERT_EQ(m.addVideo("v", clip.c_str(), 0, 0, 1, 1, ""), 0);
    // clearAll also removes the clips.
    engine.clearAll();
    EXPECT_EQ(m.findClip("v"), nullptr);
    engine.shutDown();
}

namespace {
// One record per hook call: the clip key, the file path, 1 for a start or 0 for a stop, and the
// position it plays from.
struct SoundNote {
    int key;
    std::string path;
    int starting;
    double from;
};
} // namespace

TEST_F(MediaClips, ASoundIsToldOnceWhenItStartsAndOnceWhenItStops) {
    // A render's sound track hears of each clip sound through this hook.
    std::vector<SoundNote> notes;
    media.soundHookContext = &notes;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector travels
    // through soundHookContext.
    media.soundHook = [](void* context, int key, const char* path, int starting, double from) {
        static_cast<std::vector<SoundNote>*>(context)->push_back({key, path, starting, from});
    };
    ASSERT_EQ(media.addAudio("tone", "tone.wav", ""), 0);
    ASSERT_EQ(media.addVideo("mute", "ten.avi", 0, 0, 0.5f, 0.5f, "noaud"), 0);
    EXPECT_TRUE(notes.empty()) << "opening plays nothing";
    ASSERT_EQ(media.seek("tone", 0.25f), 0);
    EXPECT_TRUE(notes.empty()) << "a seek while stopped plays nothing";
    ASSERT_EQ(media.play("tone", 1), 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].starting, 1);
    EXPECT_NE(notes[0].path.find("tone.wav"), std::string::npos) << notes[0].path;
    // The start note carries the position set by the seek before it, 0.25.
    EXPECT_NEAR(notes[0].from, 0.25, 0.02);
    media.play("tone", 1);
    EXPECT_EQ(notes.size(), 1u) << "playing again while it plays changes nothing";
    media.play("mute", 1);
    EXPECT_EQ(notes.size(), 1u) << "a clip without sound is never told";
    ASSERT_EQ(media.seek("tone", 0.5f), 0);
    // A seek while playing sends a stop note and then a start note from the new position, 0.5.
    ASSERT_EQ(notes.size(), 3u) << "a seek while playing stops and starts again";
    EXPECT_EQ(notes[1].starting, 0);
    EXPECT_EQ(notes[2].starting, 1);
    EXPECT_NEAR(notes[2].from, 0.5, 1e-6);
    media.pause("tone");
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[3].starting, 0);
    // Notes for one clip share one key across its starts and stops.
    EXPECT_EQ(notes[3].key, notes[0].key);
    media.closeClip("tone");
    // A paused clip has already sent its stop note, so closing it adds none.
    EXPECT_EQ(notes.size(), 4u) << "closing a paused clip stops nothing more";
    media.closeAll();
}
