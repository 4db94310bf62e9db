#pragma once
// Windows, the message queue and the frame pass of the main loop.
//
// There is one top-level window (the main window, on SDL with a GL context) and
// any number of child windows laid out inside its client area: the 3D view,
// the desktop panels (dialogs). Messages are queued and dispatched to each
// window's procedure. A child window can own a GL surface: an offscreen
// framebuffer of its size into which the renderer draws, shown in the window at
// the end of every pass.
#include <cstdint>
#include <vector>

#include "platform/Win.h"

namespace platform {

struct MenuTemplate;

// Starts the video system. Returns 0, or -1 with a message on stderr when
// there is no display or no GL.
int initVideo();
void shutdownVideo();

// The main window: width x height outside size, resizable, titled, with the
// menu shown as a menu bar. Null (and a message on stderr) when the window or
// its GL context cannot be made.
WindowHandle createMainWindow(const char* className, const char* title, int width, int height, WndProc proc,
                              const MenuTemplate* menu);
WindowHandle createChildWindow(WindowHandle parent, const char* className, WndProc proc, int x, int y,
                               int width, int height, bool glSurface);
// Sends WM_DESTROY to the window and its children and forgets them.
void destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
WindowHandle mainWindow();

// Child windows: position and size within the parent's client area (sends WM_SIZE and WM_MOVE).
void moveWindow(WindowHandle window, int x, int y, int width, int height);
void showWindow(WindowHandle window, bool shown);
bool isWindowVisible(WindowHandle window);
void getClientRect(WindowHandle window, Rect* rect); // (0, 0, width, height)
void getWindowRect(WindowHandle window, Rect* rect); // in the main window's client coordinates
void setWindowUserData(WindowHandle window, void* data);
void* getWindowUserData(WindowHandle window);
void setWindowTitle(WindowHandle window, const char* title);
// Main window only: the icon the window system shows for it. Pixels in the
// program's picture layout: bottom row first, R, G, B[, A] (channels 3 or 4).
void setWindowIcon(WindowHandle window, int width, int height, int channels, const uint8_t* pixels);
// Frames follow the display's refresh (on by default): the swap waits for
// vertical sync, adaptive where the driver offers it, and where the driver
// cannot wait the pass sleeps out the rest of the refresh period. Off, frames
// come as fast as the machine allows (benchmarks, batch runs).
void setVsync(bool on);
bool vsyncEnabled();
// Main window only: ask the window system to iconify or restore it.
void minimizeWindow(WindowHandle window);
void restoreWindow(WindowHandle window);

// Messages
void postMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
void postQuitMessage(int exitCode);
// Takes the next queued message; false when the queue is empty.
bool peekMessage(Msg* msg);
LRESULT dispatchMessage(const Msg& msg);
// Dispatches everything queued (a WM_QUIT stays queued); returns how many.
int dispatchPendingMessages();
LRESULT sendMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
LRESULT defWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
// Blocks until the window system has an event (used while minimized).
void waitForEvent();

// One pass of the main loop: beginPass pumps the window system's events into
// messages and builds the frame's UI (menu, dialogs), whose controls post their
// notifications; endPass shows the GL surfaces, draws the UI over them and swaps.
void beginPass();
void endPass();

// GL surfaces. attachSurface makes the context current and the window's surface
// the draw target (0, or -1 when the window has no GL); presentSurface ends a
// frame drawn into it.
int attachSurface(WindowHandle window);
int bindSurface(WindowHandle window);
int presentSurface(WindowHandle window);
// The last presented frame of a window's surface, RGB, bottom row first.
int readSurfacePixels(WindowHandle window, std::vector<uint8_t>* rgb, int* width, int* height);

} // namespace platform
