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
// The program's last step with the window system, after everything that owns
// windows is gone: destroys the windows still open, shuts the video down and
// frees the window system's state. Nothing of it is left to the destruction
// of statics after main returns.
void releasePlatformState();

// The main window: width x height outside size, resizable, titled, with the
// menu shown as a menu bar. Null (and a message on stderr) when the window or
// its GL context cannot be made.
WindowHandle createMainWindow(const char* className, const char* title, int width, int height, WndProc proc,
                              const MenuTemplate* menu);
WindowHandle createChildWindow(WindowHandle parent, const char* className, WndProc proc, int x, int y,
                               int width, int height, bool glSurface);
// A window of the given WS_ style. Without WS_CHILD it floats over the main
// window (positions in the main window's client area); with WS_CAPTION it has
// a title bar (its client area starts below it) and with WS_SYSMENU a close
// box that sends WM_CLOSE. Hidden unless WS_VISIBLE.
WindowHandle createWindow(WindowHandle parent, const char* className, const char* title, unsigned style,
                          WndProc proc, int x, int y, int width, int height, bool glSurface);
unsigned getWindowStyle(WindowHandle window);
const char* getWindowTitle(WindowHandle window);
// What the close box of a window's title bar does: WM_CLOSE to the window.
// -1 (and nothing sent) when the window has no close box.
int pressCloseBox(WindowHandle window);
// A floating window with a close box that Esc closes while it has the
// keyboard (a tool window the user dismisses as a dialog).
void setCloseOnEscape(WindowHandle window, bool on);

// A GL surface of an explicit size that is never shown (batch rendering,
// video frames); the renderer attaches to it like to a view. Needs the main
// window's GL context. Destroy it with destroyWindow.
WindowHandle createOffscreenSurface(int width, int height);
// The last frame drawn into a surface in a video frame's layout: 24-bit,
// bottom row first, B, G, R (bgr) or R, G, B, each row padded to a multiple
// of rowAlignment bytes (1 or 4).
int readSurfaceFrame(WindowHandle window, bool bgr, int rowAlignment, std::vector<uint8_t>* frame, int* width,
                     int* height);

// Mode 1 shows a window alone over the main window, full screen; the menu bar
// and the other windows are not drawn meanwhile and mouse messages go to it.
// Mode 2 shows it in a window of its own beside the main window, at its own
// size and titled with its title, drawn by a GL context that shares the main
// one's objects; the main window keeps its menu and panels. Keys over that
// window reach the main window as keys over the view do, its mouse messages
// go to the window, and its close box sends the window WM_CLOSE. Where no second window can be
// made, mode 2 shows the window alone over the main window instead. Mode 0
// puts it back in its place.
void setWindowDetached(WindowHandle window, int mode);
// The window shown alone over the main window, or null.
WindowHandle detachedWindow();
// The window shown in a window of its own (mode 2), or null.
WindowHandle auxWindow();
// The size of the screen the main window is on.
void screenSize(int* width, int* height);

// The pointer is hidden while it is over the window (or one of its children).
void setCursorHidden(WindowHandle window, bool hidden);
bool cursorShown();

// The next pass's composed picture of the main window (menu, views, dialogs)
// is kept: RGB, bottom row first. -1 until a pass was captured.
void captureNextPass();
int capturedPass(std::vector<uint8_t>* rgb, int* width, int* height);
// The same pass's picture of the view's own window (mode 2), when it was open.
int capturedAuxPass(std::vector<uint8_t>* rgb, int* width, int* height);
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
// Whether the session is ending or a termination signal (SIGTERM, SIGINT)
// came since the window system started. Work that runs without a window
// (batch renders) asks this to stop in good order.
bool quitRequested();
LRESULT sendMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
LRESULT defWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
// Blocks until the window system has an event (used while minimized).
void waitForEvent();
// Whether the window needs no frame until something happens: no input for a
// few frames, no queued message, no modal window, no text being typed, no
// button held. Then restUntilEvent waits up to the given time for an event
// and says whether one came.
bool windowAtRest();
bool restUntilEvent(int timeoutMs);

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
