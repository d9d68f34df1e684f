// The SDL window platform. This header names no SDL type: only screen/sdl_platform.cpp includes SDL.
#pragma once

#include <memory>
#include <string>

#include "screen/platform.h"

namespace virn {

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<Platform> createSdlPlatform(Screen& screen, std::string& error);

// Length of one step delay unit in seconds.
inline constexpr double sdlDelayUnitSeconds = 0.375e-6;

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
bool pushKeyDown(KeyName key, bool alt = false, bool repeat = false);
// A key pressed with Ctrl held, or with Num Lock on.
bool pushKeyDownWith(KeyName key, bool ctrl, bool numLock, bool repeat = false);
bool pushQuit();
bool pushWindowClose(Platform& platform);
bool pushWindowExposed(Platform& platform);
std::string windowTitle(Platform& platform);
bool isFullscreen(Platform& platform);
// How many times the picture was sent to the window.
long presentCount(Platform& platform);

}  // namespace sdltest

}  // namespace virn
