#pragma once
// Our own interpreter of the common media command strings that scripts send:
// open, play, pause, resume, stop, seek, close, status and set time format.
// Each open device is a `MediaPlayer` in its default mode (sound only). Times
// are milliseconds. Replies are written into a bounded buffer. File names
// only ever open files; nothing is handed to a shell or another program.
#include <cstddef>
#include <memory>
#include <string>

#include "media/MciCommand.h"
#include "platform/MediaPlayer.h"

class MciInterpreter {
  public:
    static constexpr int kMaxDevices = 16;

    MciInterpreter() = default;
    ~MciInterpreter() { closeAll(); }
    MciInterpreter(const MciInterpreter&) = delete;
    MciInterpreter& operator=(const MciInterpreter&) = delete;

    // Runs one command; kMciOk or an error code of MciCommand.h. reply (may
    // be null) receives the answer of "status", else an empty text.
    int send(const char* command, char* reply, size_t replySize);
    void closeAll();
    int deviceCount() const;
    // Once a frame: a device played with "repeat" starts again at its end.
    void process();

    // Told when a device's sound starts (`starting` 1, from `from` seconds
    // into its file) and when it ends (0), so that a render can mix what was
    // heard; `key` is kSoundKeyBase plus the device's slot.
    static constexpr int kSoundKeyBase = 100000;
    void (*soundHook)(void* context, int key, const char* path, int starting, double from) = nullptr;
    void* soundHookContext = nullptr;

  private:
    struct Device {
        char name[MciCommand::kNameSize] = "";
        std::string path;
        std::unique_ptr<platform::MediaPlayer> player;
        bool heard = false; // the sound hook was told it started
        bool paused = false;
        bool repeat = false;
        double repeatFrom = 0.0, repeatTo = -1.0; // seconds; -1 the clip's end
    };
    Device* find(const char* name);
    void tellStart(Device& d, double from);
    void tellStop(Device& d);
    int run(const MciCommand& c, char* reply, size_t replySize);
    Device devices_[kMaxDevices];
};

// The program's one interpreter, as the system-wide command interface it
// stands in for.
int mciSendString(const char* command, char* reply, size_t replySize);
// Closes every device of the program's interpreter.
void mciCloseAll();
// The program's interpreter's step, once a frame.
void mciProcess();
// The program's interpreter's sound hook (null: none).
void mciSetSoundHook(void (*hook)(void* context, int key, const char* path, int starting, double from),
                     void* context);
// Takes the hook away if it was set with this context (one that is going).
void mciDropSoundHook(void* context);
