/*
 * Runs a private X server for end-to-end tests. SetUp starts it and builds env (DISPLAY plus SDL
 * drivers), which every child process started here receives. Pointer and keys go through xdotool
 * via xdo. Windows are found with xdotool search plus xwininfo's geometry, and screenshots are raw
 * 8-bit RGB from ImageMagick's import. Input places are relative to a Geometry from findWindow,
 * and each action sleeps so the program can draw before the next step. Nothing else works before
 * SetUp, since env and x.display are empty until then.
 */
#include "support/DesktopSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Xlib last: its macros (None, Status, Bool) would clash with names above.
#include <X11/Xlib.h>

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// ImageMagick crop geometry WxH+X+Y: cropOf(10, 20, 30, 40) gives "30x40+10+20".
std::string cropOf(int x, int y, int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}
} // namespace

void DesktopSession::SetUp() {
    // Without its helpers the test cannot see anything: that is a failure
    // of the set-up, and says so.
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import"})
        ASSERT_TRUE(haveProgram(tool)) << tool << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(x.start(screenWidth, screenHeight)) << x.error;
    // DISPLAY sends windows to the private server. The x11 video driver makes SDL draw there, and
    // the dummy audio driver needs no sound device.
    env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
}

// Returns xdotool's standard output; a search with no match gives an empty string. Each call is
// given 5000 ms.
std::string DesktopSession::xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, 5000, env).out;
}

bool DesktopSession::findWindow(Geometry* g, std::string* id) {
    // Generous: a loaded machine takes a while to start the program.
    return findWindowNamed("^Tovrel$", g, id, 40000);
}

bool DesktopSession::windowNamed(const std::string& pattern) {
    return !xdo({"search", "--name", pattern}).empty();
}

// Opens its own connection rather than sharing one. The id is parsed with base 0, so decimal or
// 0x-prefixed hex both work. An id that does not parse becomes 0, and then nothing is sent and
// false is returned, but the connection is still flushed and closed.
bool DesktopSession::askToClose(const std::string& id) {
    Display* display = XOpenDisplay(x.display.c_str());
    if (!display) return false;
    const ::Window window = static_cast<::Window>(std::strtoul(id.c_str(), nullptr, 0));
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = window != 0 && XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool DesktopSession::findWindowNamed(const std::string& pattern, Geometry* g, std::string* id,
                                     int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string found = xdo({"search", "--name", pattern});
        if (!found.empty()) {
            // When several windows match, only the first listed id is used.
            found = found.substr(0, found.find('\n'));
            // xwininfo gives the place on the screen also when a window
            // manager has put the window into a frame of its own.
            std::istringstream info(runProcess({"xwininfo", "-id", found}, 5000, env).out);
            std::string line;
            while (std::getline(info, line)) {
                // Reads the integer after a key on the current xwininfo line, such as "  Width:
                // 640". Lines without the key leave the value unchanged.
                auto field = [&](const char* key, int* value) {
                    const size_t at = line.find(key);
                    if (at != std::string::npos) *value = std::atoi(line.c_str() + at + std::strlen(key));
                };
                field("Absolute upper-left X:", &g->x);
                field("Absolute upper-left Y:", &g->y);
                field("Width:", &g->width);
                field("Height:", &g->height);
            }
            // A window whose width or height is not yet read as positive is searched for again
            // after 50 ms, until the deadline.
            if (g->width > 0 && g->height > 0) {
                if (id) *id = found;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// With a folder, the program is wrapped as sh -c 'cd "$0" && exec "$@"' folder tovrel args. Here
// $0 is the folder and "$@" is the program with its arguments. exec replaces the shell, so the
// started process becomes the program itself, and the quoting keeps a folder with spaces intact.
bool DesktopSession::startApp(BackgroundProcess& app, const std::vector<std::string>& args,
                              const std::string& folder) {
    std::vector<std::string> argv = {kTovrel};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!folder.empty()) {
        std::string command = "cd \"$0\" && exec \"$@\"";
        argv.insert(argv.begin(), {"/bin/sh", "-c", command, folder});
    }
    return app.start(argv, env, logs.file("tovrel.log"));
}

std::string DesktopSession::appLog() {
    return runProcess({"cat", logs.file("tovrel.log")}).out;
}

bool DesktopSession::pixel(int x0, int y0, int rgb[3]) {
    Shot s;
    if (!capture(x0, y0, 1, 1, &s)) return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = s.rgb[static_cast<size_t>(i)];
    return true;
}

// "rgb:-" writes raw pixels to standard output, 3 bytes each at depth 8. Output of any other
// length is rejected: a 1 x 1 crop must give exactly 3 bytes.
bool DesktopSession::capture(int x0, int y0, int width, int height, Shot* shot) {
    ProcessResult r = runProcess(
        {"import", "-window", "root", "-crop", cropOf(x0, y0, width, height), "-depth", "8", "rgb:-"}, 20000,
        env);
    if (r.exitCode != 0 || r.out.size() != static_cast<size_t>(width) * height * 3) return false;
    shot->width = width;
    shot->height = height;
    shot->rgb.assign(r.out.begin(), r.out.end());
    return true;
}

// The first successful grab only fills previous, since it starts empty. A later one counts as
// settled when it equals the shot before. After waitUntil's 20 s timeout, the last shot taken is
// returned anyway.
Shot DesktopSession::settledShot(const Geometry& area) {
    Shot out, previous;
    waitUntil([&] {
        if (!grab(area, &out)) return false;
        const bool still = !previous.rgb.empty() && out == previous;
        previous = out;
        return still;
    });
    return out;
}

std::string DesktopSession::keepPng(const Geometry& area, const std::string& name) {
    const std::string path = std::string(TOVREL_BINARY_DIR) + "/" + name + ".png";
    runProcess({"import", "-window", "root", "-crop", cropOf(area.x, area.y, area.width, area.height), path},
               20000, env);
    return path;
}

std::string DesktopSession::keepPpm(const Shot& s, const std::string& name) {
    const std::string path = std::string(TOVREL_BINARY_DIR) + "/" + name + ".ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        // Binary PPM: P6, width and height, maximum 255, then the RGB bytes. If the file cannot be
        // opened, nothing is written but the path is still returned.
        std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
        std::fwrite(s.rgb.data(), 1, s.rgb.size(), f);
        std::fclose(f);
    }
    return path;
}

// The pause after the move lets the program see the pointer position before the press arrives.
void DesktopSession::click(const Geometry& g, int x0, int y0) {
    xdo({"mousemove", std::to_string(g.x + x0), std::to_string(g.y + y0)});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The program receives three presses in all: the single click, then xdotool's two clicks 60 ms
// apart.
void DesktopSession::doubleClick(const Geometry& g, int x0, int y0) {
    click(g, x0, y0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdo({"click", "--repeat", "2", "--delay", "60", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void DesktopSession::hover(const Geometry& g, int x0, int y0) {
    xdo({"mousemove", std::to_string(g.x + x0), std::to_string(g.y + y0)});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

void DesktopSession::key(const std::string& name) {
    xdo({"key", name});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void DesktopSession::holdKey(const std::string& name) {
    xdo({"keydown", name});
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    xdo({"keyup", name});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void DesktopSession::replaceText(const Geometry& g, int x0, int y0, const std::string& text) {
    click(g, x0, y0);
    // A quick press, as people type it: the UI must still see Ctrl with the A.
    xdo({"key", "ctrl+a"});
    // Types one character every 60 ms so the program sees each one.
    xdo({"type", "--delay", "60", text});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Each channel must lie within 2 of 128, that is 126 to 130.
bool isBackgroundGrey(const int rgb[3]) {
    return std::abs(rgb[0] - 128) < 3 && std::abs(rgb[1] - 128) < 3 && std::abs(rgb[2] - 128) < 3;
}
