#pragma once
// Our own interpreter of the common media command strings that scripts send:
// open, play, pause, resume, stop, seek, close, status and set time format.
// Each open device is a `MediaPlayer` in its default mode (sound only). Times
// are milliseconds. Replies are written into a bounded buffer. File names
// only ever open files; nothing is handed to a shell or another program.
#include <cstddef>
#include <memory>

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

  private:
    struct Device {
        char name[MciCommand::kNameSize] = "";
        std::unique_ptr<platform::MediaPlayer> player;
        bool paused = false;
        bool repeat = false;
        double repeatFrom = 0.0, repeatTo = -1.0; // seconds; -1 the clip's end
    };
    Device* find(const char* name);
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
