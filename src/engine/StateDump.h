#pragma once
// The state of a performance frame by frame, as one JSON object per line:
// the frame, the Engine clock, the current camera, every scene object's
// position, rotation and visibility, every morph channel's weight and every
// script variable. It makes a performance checkable and comparable.
#include <cstdio>
#include <string>

class Engine;

class StateDump {
  public:
    StateDump() = default;
    ~StateDump();
    StateDump(const StateDump&) = delete;
    StateDump& operator=(const StateDump&) = delete;

    // 0, or -1 with error() when the file cannot be created.
    int open(const char* path);
    // One line for the frame. -1 with error() when it cannot be written.
    int writeFrame(const Engine& engine, int frame);
    // -1 with error() when the file could not be completed.
    int close();
    const std::string& error() const { return error_; }

    // The line of one frame, without its line end.
    static std::string frameLine(const Engine& engine, int frame);

  private:
    std::FILE* file_ = nullptr;
    std::string error_;
};
