#pragma once
// One media command string ("open "a b.wav" type waveaudio alias song",
// "play song from 0 to 1500", ...) cut into its parts. Only the commands and
// words below are known; everything else is refused with an error code, and so
// are strings that are too long, have too many words, unbalanced quotes,
// numbers too large or names with odd characters. The parser only reads: a
// command string never does more than name a file to open.
#include <cstddef>

enum MciError {
    kMciOk = 0,
    kMciUnknownCommand = 1,
    kMciMissingParameter = 2,
    kMciBadParameter = 3,
    kMciBadNumber = 4,
    kMciTooLong = 5,
    kMciUnbalancedQuotes = 6,
    kMciTooManyWords = 7,
    kMciBadName = 8,
    kMciRefused = 9, // "wait": nothing may hold the program up
    kMciUnknownDevice = 10,
    kMciDeviceInUse = 11,
    kMciTooManyDevices = 12,
    kMciCannotOpen = 13,
    kMciDeviceFailed = 14,
    kMciBadTimeFormat = 15,
};

enum class MciVerb { None, Open, Play, Pause, Resume, Stop, Seek, Close, Status, Set };
enum class MciSeek { None, Start, End, Position };
enum class MciStatus { None, Position, Length, Mode };

struct MciCommand {
    static constexpr size_t kMaxLength = 1024; // characters of a whole command
    static constexpr int kMaxWords = 16;
    static constexpr size_t kNameSize = 256; // device names, file names
    static constexpr size_t kTypeSize = 32;
    // Milliseconds: up to nine digits (about eleven days).
    static constexpr int kMaxDigits = 9;

    MciVerb verb = MciVerb::None;
    char device[kNameSize] = ""; // the alias, "all" for close all, or the file name for open
    char file[kNameSize] = "";   // open only
    char type[kTypeSize] = "";   // open only, may stay empty
    bool hasFrom = false, hasTo = false;
    bool repeat = false;   // play only: start again at the end
    long from = 0, to = 0; // milliseconds
    MciSeek seek = MciSeek::None;
    long seekTo = 0; // milliseconds
    MciStatus status = MciStatus::None;
};

// Reads one command; kMciOk with *out filled, or an error code (then *out
// holds nothing of use). Null text is a missing parameter.
int parseMciCommand(const char* text, MciCommand* out);

// A short text for an error code ("unknown command", ...).
const char* mciErrorText(int code);
