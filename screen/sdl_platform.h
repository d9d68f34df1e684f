// The SDL window platform. This header names no SDL type: only screen/sdl_platform.cpp includes SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/platform.h"
#include "screen/png_writer.h"

namespace virn {

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<Platform> createSdlPlatform(Screen& screen, std::string& error);

// Length of one step delay unit in seconds.
inline constexpr double sdlDelayUnitSeconds = 0.375e-6;

// What the window asks of the program, which the platform layer cannot know by itself. Either may
// be left empty: pictures then carry no texts, and the title shows no speed.
struct WindowHooks {
    std::function<std::vector<PngText>()> pictureTexts;  // the chunks of a picture saved with F12
    std::function<std::int32_t()> stepDelay;             // the step delay in force, in delay units
};
// Installs the hooks on an SDL window; does nothing for other platforms.
void setWindowHooks(Platform& platform, WindowHooks hooks);

// Hooks for tests: they put real events into SDL's own queue, so the window's event handling is
// what they exercise, and they read back what the window shows. All return false / empty when
// `platform` is not an SDL window.
namespace sdltest {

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
enum class MouseButton { left, middle };
// Mouse events over the window, at screen coordinates.
bool pushMouseMotion(Platform& platform, int x, int y);
bool pushMouseWheel(Platform& platform, int steps);  // positive: away from the user (zoom in)
bool pushMouseButton(Platform& platform, MouseButton button, bool down, int x, int y, int clicks = 1);
// Asks for a window size, as a user dragging the window's edge does, and reads back the size.
bool resizeWindow(Platform& platform, int width, int height);
bool windowSize(Platform& platform, int& width, int& height);
// The zoom factor the window shows the arena at (0 when `platform` is not an SDL window).
int viewFactor(Platform& platform);
bool pushWindowClose(Platform& platform);
bool pushWindowExposed(Platform& platform);
std::string windowTitle(Platform& platform);
bool isFullscreen(Platform& platform);
// How many times the picture was sent to the window.
long presentCount(Platform& platform);

}  // namespace sdltest

}  // namespace virn
