// Hooks for the window's tests and benchmarks: they put real events into SDL's own queue, so the
// window's event handling is what they exercise, and they read back what the window shows and
// holds. Only tests and benchmarks link them; the shipped program has none of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/sdl_platform.h"
#include "platform/window_view.h"

namespace virn::sdltest {

enum class KeyName {
    backspace, enter, keypadEnter, escape, up, down, left, right, f4, f11, f12, letterA,
    tab, f1, f10, home, end, pageUp, pageDown, insert, del, letterZ,
    keypad7, keypad8, keypad9, keypad1, keypad3, keypad0, keypadPeriod,
};

bool pushText(const char* utf8);
// Puts a typed character into SDL's queue `milliseconds` from now, from SDL's timer thread, as a
// key pressed while the program is busy would arrive.
bool pushTextLater(char ch, int milliseconds);
bool pushKeyDown(KeyName key, bool alt = false, bool repeat = false);
// A key pressed with Ctrl held, or with Num Lock on.
bool pushKeyDownWith(KeyName key, bool ctrl, bool numLock, bool repeat = false);
bool pushQuit();
using virn::MouseButton;
// Mouse events over the window, at screen coordinates. Those that name the window return false
// while it has none open.
bool pushMouseMotion(WindowPlatform& platform, int x, int y);
bool pushMouseWheel(WindowPlatform& platform, int steps);  // positive: away from the user (zoom in)
bool pushMouseButton(WindowPlatform& platform, MouseButton button, bool down, int x, int y, int clicks = 1);
// Asks for a window size, as a user dragging the window's edge does, and reads back the size.
bool resizeWindow(WindowPlatform& platform, int width, int height);
bool windowSize(WindowPlatform& platform, int& width, int& height);
bool pushWindowClose(WindowPlatform& platform);
bool pushWindowExposed(WindowPlatform& platform);
std::string windowTitle(WindowPlatform& platform);
// The colour (0xRRGGBB) of window pixel (x, y) as last presented; false when it cannot be read.
bool windowPixel(WindowPlatform& platform, int x, int y, std::uint32_t& rgb);
bool isFullscreen(WindowPlatform& platform);
// How many times the picture was sent to the window.
long presents(WindowPlatform& platform);
// The zoom factor the window shows the arena at.
int zoomFactor(WindowPlatform& platform);
// The number of the ant the view follows; 0 for none.
int followedAnt(WindowPlatform& platform);

}  // namespace virn::sdltest
