#pragma once
// The events of a take file as the recorder saves it, for tests that check
// what a take kept.
#include <string>
#include <vector>

struct TakeEvent {
    float time = 0;
    bool mouse = false;
    int type = 0; // keyboard: 0 character, 1 down, 2 up; mouse: 0 move
    int code = 0; // keyboard: key or character code
    double x = 0; // mouse: fraction of the view's width
};

// "index time KBD first type code data" and "index time MOUSE type flags x y
// extra" lines, in file order; other lines are left out.
std::vector<TakeEvent> readTake(const std::string& path);
