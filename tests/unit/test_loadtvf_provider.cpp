#include <gtest/gtest.h>

#include <cstring>

#include "engine/Engine.h"
#include "engine/LoadTvfProvider.h"
#include "scripting/ScriptThread.h"

TEST(LoadTvfProvider, AnswersItsSignatureAndNothingElse) {
    LoadTvfProvider p;
    char text[FunctionProvider::kSignatureSize];
    std::strcpy(text, "LoadTVF");
    EXPECT_EQ(p.tryCommand(nullptr, text, 1, nullptr), 1);
    EXPECT_STREQ(text, "S");
    const char* others[] = {"poseToFrame", "", "   ", "loadtvfx", "(loadtvf"};
    for (const char* name : others) {
        std::strcpy(text, name);
        EXPECT_EQ(p.tryCommand(nullptr, text, 1, nullptr), 0) << name;
        EXPECT_STREQ(text, name);
    }
}

TEST(LoadTvfProvider, CallLeavesIntZeroWhetherOrNotTheLoadWorks) {
    Engine engine;
    LoadTvfProvider p;
    p.engine = &engine;
    ScriptThread thread;
    ScriptValue arg;
    arg.setText("no/such/scene.tvf");
    thread.pushValue(arg);
    thread.accumulator.setText("stale");
    char text[FunctionProvider::kSignatureSize];
    std::strcpy(text, "loadtvf");
    EXPECT_EQ(p.tryCommand(&thread, text, 0, nullptr), 1);
    EXPECT_EQ(thread.accumulator.kind, SV_INT);
    EXPECT_EQ(thread.accumulator.intValue, 0);
    EXPECT_EQ(thread.stackCount(), 1); // the caller's POP removes the argument
}

TEST(LoadTvfProvider, EngineRegistersItWithTheScriptManager) {
    Engine engine;
    EXPECT_EQ(engine.scriptManager.providerCount(), 0);
    engine.registerProviders();
    // Animation, texture translation, backgrounds and foregrounds, the media
    // clips, the in-scene UI and the keyboard (which hold their places
    // without answering a name), the mouse, the microphone, the timer, MIDI
    // and OSC; "loadtvf" is last.
    EXPECT_EQ(engine.scriptManager.providerCount(), 12);
    engine.registerProviders(); // registering again adds nothing
    EXPECT_EQ(engine.scriptManager.providerCount(), 12);
    char signature[FunctionProvider::kSignatureSize];
    EXPECT_EQ(engine.scriptManager.querySignature("loadtvf", signature), 0);
    EXPECT_STREQ(signature, "S");
    EXPECT_EQ(engine.scriptManager.querySignature("poseToFrame", signature), 0);
    EXPECT_STREQ(signature, "SIISF");
    EXPECT_EQ(engine.scriptManager.querySignature("MediaSetRange", signature), 0);
    EXPECT_STREQ(signature, "SIIISF");
    EXPECT_EQ(engine.scriptManager.querySignature("noSuchBuiltin", signature), -1);
}
