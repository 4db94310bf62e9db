// The media command strings: what the parser takes and refuses, and a sound
// file opened, played, asked about and closed through the interpreter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "media/MciCommand.h"
#include "media/MciInterpreter.h"
#include "support/MediaFixtures.h"
#include "support/TgaFixture.h"

using platform::useSilentAudio;

// parseMciCommand fills an MciCommand and returns kMciOk. Verbs and keywords match without regard
// to case. The device is the alias when one is given, otherwise the file name.
TEST(MciParser, ReadsTheKnownCommands) {
    MciCommand c;
    // The quoted file keeps its inner space.
    ASSERT_EQ(parseMciCommand("open \"my song.wav\" type waveaudio alias Song", &c), kMciOk);
    EXPECT_EQ(c.verb, MciVerb::Open);
    EXPECT_STREQ(c.file, "my song.wav");
    EXPECT_STREQ(c.type, "waveaudio");
    EXPECT_STREQ(c.device, "Song");
    ASSERT_EQ(parseMciCommand("OPEN tone.wav", &c), kMciOk);
    EXPECT_STREQ(c.device, "tone.wav"); // without an alias the file names the device
    // Extra spaces between and around words are skipped. 999999999 is accepted, while 1000000000
    // is refused below.
    ASSERT_EQ(parseMciCommand("  play song   from 250 to 999999999 ", &c), kMciOk);
    EXPECT_EQ(c.verb, MciVerb::Play);
    EXPECT_TRUE(c.hasFrom && c.hasTo);
    EXPECT_EQ(c.from, 250);
    EXPECT_EQ(c.to, 999999999);
    // from and to are independent; hasFrom stays false when only "to" is given.
    ASSERT_EQ(parseMciCommand("play song to 10", &c), kMciOk);
    EXPECT_FALSE(c.hasFrom);
    EXPECT_TRUE(c.hasTo);
    // "end" sets the seek kind only; a number sets Position and seekTo.
    ASSERT_EQ(parseMciCommand("seek song to end", &c), kMciOk);
    EXPECT_EQ(c.seek, MciSeek::End);
    ASSERT_EQ(parseMciCommand("seek song to 1500", &c), kMciOk);
    EXPECT_EQ(c.seek, MciSeek::Position);
    EXPECT_EQ(c.seekTo, 1500);
    // The status word matches "Mode" in mixed case as well.
    ASSERT_EQ(parseMciCommand("status song Mode", &c), kMciOk);
    EXPECT_EQ(c.status, MciStatus::Mode);
    ASSERT_EQ(parseMciCommand("set song time format ms", &c), kMciOk);
    EXPECT_EQ(c.verb, MciVerb::Set);
    // "all" is kept as the device name, for close to act on every open device.
    ASSERT_EQ(parseMciCommand("close all", &c), kMciOk);
    EXPECT_STREQ(c.device, "all");
    // "notify" is dropped: there is no window to tell.
    ASSERT_EQ(parseMciCommand("play song from 5 notify", &c), kMciOk);
    EXPECT_EQ(c.verb, MciVerb::Play);
    EXPECT_EQ(c.from, 5);
    EXPECT_FALSE(c.repeat);
    // Only the word "repeat" sets the repeat flag; "notify" next to it changes nothing.
    ASSERT_EQ(parseMciCommand("play song repeat notify", &c), kMciOk);
    EXPECT_TRUE(c.repeat);
    // A device opened without an alias is named by its file name.
    ASSERT_EQ(parseMciCommand("close sounds/chime.wav", &c), kMciOk);
    EXPECT_STREQ(c.device, "sounds/chime.wav");
    // Quotes around a device name are removed, as for a file.
    ASSERT_EQ(parseMciCommand("play \"my song.wav\" from 0", &c), kMciOk);
    EXPECT_STREQ(c.device, "my song.wav");
    for (const char* ok : {"pause song", "resume song", "stop song", "seek song to start", "stop song notify",
                           "open a.wav alias s notify", "seek song to 0 notify", "status song length",
                           "status song position", "set song time format milliseconds"})
        EXPECT_EQ(parseMciCommand(ok, &c), kMciOk) << ok;
}

TEST(MciParser, RefusesEverythingElse) {
    // Hundreds of words, short enough as a whole.
    std::string manyWords = "play song";
    for (int i = 0; i < 400; ++i)
        manyWords += " x";
    const std::string tooLong = "open \"" + std::string(2000, 'a') + "\"";
    // A 300-character name is refused as a bad name, though the whole command stays under the
    // length limit.
    const std::string longName = "open \"" + std::string(300, 'a') + "\"";
    struct Case {
        std::string text;
        int expected;
    } cases[] = {
        {"", kMciMissingParameter},
        {"   ", kMciMissingParameter},
        {"record song", kMciUnknownCommand},
        {"capture song", kMciUnknownCommand},
        {"\"play\" song", kMciUnknownCommand},
        {"play", kMciMissingParameter},
        {"open", kMciMissingParameter},
        {"open \"a.wav", kMciUnbalancedQuotes},
        {"open a\"b.wav", kMciUnbalancedQuotes},
        {"open \"a\"b", kMciUnbalancedQuotes},
        {"play \"song", kMciUnbalancedQuotes},
        {"play song wait", kMciRefused},
        {"play song from 0 wait", kMciRefused},
        {"open a.wav alias s wait", kMciRefused},
        {"seek song to 0 wait", kMciRefused},
        {"stop song wait", kMciRefused},
        {"play song from", kMciMissingParameter},
        {"play song from 1 from 2", kMciBadParameter},
        {"play song from -5", kMciBadNumber},
        {"play song from 1e9", kMciBadNumber},
        {"play song from 99999999999999999999999", kMciBadNumber},
        {"play song from 1000000000", kMciBadNumber},
        {"play song from \"5\"", kMciBadNumber},
        {"play song backwards", kMciBadParameter},
        {"seek song", kMciMissingParameter},
        {"seek song to", kMciMissingParameter},
        {"seek song to middle", kMciBadNumber},
        {"seek song at 5", kMciBadParameter},
        {"status song", kMciMissingParameter},
        {"status song volume", kMciBadParameter},
        {"status song mode now", kMciBadParameter},
        {"set song time format frames", kMciBadTimeFormat},
        {"set song time format smpte 30", kMciBadParameter},
        {"set song audio all off", kMciBadParameter},
        {"set song", kMciMissingParameter},
        {"pause song now", kMciBadParameter},
        {"open a.wav alias", kMciMissingParameter},
        {"open a.wav alias all", kMciBadName},
        {"open a.wav alias a;b", kMciBadName},
        {"open a.wav alias a alias b", kMciBadParameter},
        {"open a.wav shareable", kMciMissingParameter},
        {"open a.wav type", kMciMissingParameter},
        {"open a.wav type wave/audio", kMciBadName},
        {"open \"\"", kMciBadName},
        {"play \"\"", kMciBadName},
        {"play \"song\"", kMciOk}, // a quoted name is still a name
        {"play song\tfrom 1", kMciOk},
        {"play song\nfrom 1", kMciBadParameter},
        {"play song\x01", kMciBadParameter},
        {manyWords, kMciTooManyWords},
        {tooLong, kMciTooLong},
        {longName, kMciBadName},
    };
    // Every refusal must leave out.verb at None, so a half-parsed command never carries a verb.
    // The log shows at most 60 characters of each command.
    for (const Case& c : cases) {
        MciCommand out;
        EXPECT_EQ(parseMciCommand(c.text.c_str(), &out), c.expected) << "[" << c.text.substr(0, 60) << "]";
        if (c.expected != kMciOk) {
            EXPECT_EQ(out.verb, MciVerb::None);
        }
    }
    // A null command is a missing parameter, whether or not there is an output record.
    EXPECT_EQ(parseMciCommand(nullptr, nullptr), kMciMissingParameter);
    MciCommand out;
    EXPECT_EQ(parseMciCommand(nullptr, &out), kMciMissingParameter);
}

namespace {
// The suite turns on silent audio and writes a one-second WAV once into a shared temporary folder.
// Each test gets a fresh MciInterpreter, and with it an empty device table.
class MciDevices : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        useSilentAudio(true);
        dir = new TempDir();
        ASSERT_TRUE(makeTestWav(dir->file("tone.wav"), 1.0));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    std::string send(const std::string& command, int expected = kMciOk) {
        char reply[250];
        // Because of the 'x' fill, an empty reply compares equal to "" only if send wrote a
        // terminating NUL.
        std::memset(reply, 'x', sizeof reply);
        EXPECT_EQ(mci.send(command.c_str(), reply, sizeof reply), expected) << command;
        return reply;
    }
    // std::stol throws on a reply that is not a number, which fails the test.
    long number(const std::string& command) { return std::stol(send(command)); }
    static TempDir* dir;
    MciInterpreter mci;
};
TempDir* MciDevices::dir = nullptr;
} // namespace

TEST_F(MciDevices, OpenPlayStatusAndCloseASoundFile) {
    const std::string file = dir->file("tone.wav");
    // A successful open replies with an empty string.
    EXPECT_EQ(send("open \"" + file + "\" type waveaudio alias tone"), "");
    EXPECT_EQ(mci.deviceCount(), 1);
    // A second open of the same file under "TONE" is refused as in use; that alias differs from
    // "tone" only in case.
    send("open \"" + file + "\" alias TONE", kMciDeviceInUse);
    EXPECT_EQ(send("set tone time format milliseconds"), "");
    // The 1.0 s clip reads as 1000 once the time format is milliseconds.
    EXPECT_EQ(number("status tone length"), 1000);
    EXPECT_EQ(number("status tone position"), 0);
    EXPECT_EQ(send("status tone mode"), "stopped");
    send("play tone");
    EXPECT_EQ(send("status tone mode"), "playing");
    // The position moves on while it plays.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop polls every 20 ms for up to 20 s, so a slow audio start cannot hang the test.
    while (number("status tone position") < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(number("status tone position"), 200);
    send("pause tone");
    EXPECT_EQ(send("status tone mode"), "paused");
    const long paused = number("status tone position");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // During a 150 ms pause the position may move by at most 20 ms.
    EXPECT_NEAR(number("status tone position"), paused, 20);
    send("resume tone");
    EXPECT_EQ(send("status tone mode"), "playing");
    send("stop tone");
    EXPECT_EQ(send("status tone mode"), "stopped");
    send("seek tone to 700");
    EXPECT_EQ(number("status tone position"), 700);
    send("seek tone to end");
    EXPECT_EQ(number("status tone position"), 1000);
    send("seek tone to start");
    EXPECT_EQ(number("status tone position"), 0);
    // A part of the clip: it stops at the end asked for.
    send("play tone from 100 to 300");
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (send("status tone mode") == "playing" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(send("status tone mode"), "stopped");
    // The clip must stop within 5 ms of the requested end.
    EXPECT_NEAR(number("status tone position"), 300, 5);
    send("close tone");
    EXPECT_EQ(mci.deviceCount(), 0);
    // After close the alias is no longer known.
    send("status tone mode", kMciUnknownDevice);
}

TEST_F(MciDevices, BadCommandsLeaveTheDevicesAlone) {
    const std::string file = dir->file("tone.wav");
    send("open \"" + file + "\" alias a");
    send("open \"" + file + "\" alias b");
    // A refused command is never run, so device a stays stopped.
    send("play a wait", kMciRefused);
    EXPECT_EQ(send("status a mode"), "stopped");
    send("play nobody", kMciUnknownDevice);
    // Each failed open adds no device; the count below is still 2.
    send("open \"" + dir->file("missing.wav") + "\" alias c", kMciCannotOpen);
    // A device is not a file, nor is a folder.
    send("open /dev/zero alias z", kMciCannotOpen);
    send("open \"" + dir->path + "\" alias d", kMciCannotOpen);
    // Shell characters are only characters of a file name that does not exist.
    send("open \"x.wav; touch " + dir->file("pwned") + "\" alias e", kMciCannotOpen);
    EXPECT_FALSE(std::ifstream(dir->file("pwned")).good());
    send("set a time format frames", kMciBadTimeFormat);
    EXPECT_EQ(mci.deviceCount(), 2);
    send("close all");
    EXPECT_EQ(mci.deviceCount(), 0);
    // With nothing open, "close all" still returns kMciOk, the default expectation of send.
    send("close all"); // nothing left: still fine
    // A null reply buffer is fine; a short one is cut, not overrun.
    EXPECT_EQ(mci.send(("open \"" + file + "\" alias a").c_str(), nullptr, 0), kMciOk);
    char tiny[3] = {'x', 'x', 'x'};
    // The 3-byte buffer gets "10" and a terminator from the reply "1000".
    EXPECT_EQ(mci.send("status a length", tiny, sizeof tiny), kMciOk);
    EXPECT_STREQ(tiny, "10");
}

TEST_F(MciDevices, ADeviceOpenedWithoutAnAliasIsNamedByItsFile) {
    // Opened by a name with folders in it, as a script names its sounds.
    ASSERT_EQ(mkdir(dir->file("sounds").c_str(), 0755) == 0 || errno == EEXIST, true);
    std::ifstream in(dir->file("tone.wav"), std::ios::binary);
    // The chime is a byte-for-byte copy of tone.wav, placed in a subfolder.
    std::ofstream(dir->file("sounds/chime.wav"), std::ios::binary) << in.rdbuf();
    const std::string name = dir->file("sounds/chime.wav");
    std::string upper = name;
    // The full path in upper case is used for status, to show that a device named by a path
    // matches without case.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    send("open " + name);
    EXPECT_EQ(mci.deviceCount(), 1);
    // "notify" after the path is dropped and the play still runs.
    send("play " + name + " notify");
    EXPECT_EQ(send("status " + upper + " mode"), "playing");
    send("close " + name);
    // Closing by the same path must free the slot, leaving no device behind.
    EXPECT_EQ(mci.deviceCount(), 0) << "the device still holds its slot";
}

TEST_F(MciDevices, PlayWithRepeatStartsAgainAtTheEnd) {
    send("open \"" + dir->file("tone.wav") + "\" alias tone");
    // Here the test calls mci.process() on every pass, and it relies on that call to notice the
    // clip's end and start again from 800.
    send("play tone from 800 repeat");
    // It reaches the end of the 1 s clip and goes on from 800 ms, frame by frame.
    bool wentRound = false;
    long last = 800;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!wentRound && std::chrono::steady_clock::now() < deadline) {
        mci.process();
        const long at = number("status tone position");
        // A drop of more than 50 ms below the last reading counts as going round; smaller jitter
        // does not.
        if (at < last - 50) wentRound = true;
        last = at;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(wentRound) << "the clip did not start again";
    // Just after going round the position is back near 800, and at least 790.
    EXPECT_GE(last, 790);
    // Stop ends the repeating.
    send("stop tone");
    // process() after stop lets any pending repeat step run before the mode is read, so it cannot
    // start the clip again.
    mci.process();
    EXPECT_EQ(send("status tone mode"), "stopped");
    // Without "repeat" the clip stops at its end.
    send("play tone from 900");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (send("status tone mode") == "playing" && std::chrono::steady_clock::now() < end) {
        mci.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(send("status tone mode"), "stopped");
}

TEST_F(MciDevices, TheTableOfDevicesFillsUpAndEmptiesAgain) {
    const std::string file = dir->file("tone.wav");
    // Fills every slot with aliases d0 up to d(kMaxDevices-1), so the next open returns
    // kMciTooManyDevices.
    for (int i = 0; i < MciInterpreter::kMaxDevices; ++i)
        send("open \"" + file + "\" alias d" + std::to_string(i));
    send("open \"" + file + "\" alias more", kMciTooManyDevices);
    // Closing d3 frees a slot, and the next open takes it, so the count is back at the maximum.
    send("close d3");
    send("open \"" + file + "\" alias more");
    EXPECT_EQ(mci.deviceCount(), MciInterpreter::kMaxDevices);
}
