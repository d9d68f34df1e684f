// The SDL window platform. This header names no SDL type: only screen/sdl_platform.cpp includes SDL.
#pragma once

#include <memory>
#include <string>

#include "screen/platform.h"

namespace virn {

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<Platform> createSdlPlatform(Screen& screen, std::string& error);

}  // namespace virn
