// The SDL window platform. This header names no SDL type: only the window's own files include SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/window_hooks.h"

namespace virn {

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<WindowPlatform> createSdlPlatform(Screen& screen, std::string& error);

}  // namespace virn
