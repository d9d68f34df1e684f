// The SDL window platform. This header names no SDL type: only platform/sdl/sdl_platform.cpp includes SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/view.h"
#include "platform/window_hooks.h"

namespace virn {

// The platform of a window: what every platform does, and what the program and the tests ask of
// the window itself.
class WindowPlatform : public Platform {
public:
    using Platform::Platform;
    // Installs what the window asks of the program.
    virtual void setHooks(WindowHooks hooks) = 0;
    // SDL's id of the open window; 0 while none is open.
    virtual std::uint32_t windowId() const = 0;
    // How many times the picture was sent to the window.
    virtual long presents() const = 0;
    // The zoom factor the window shows the arena at.
    virtual int zoomFactor() const = 0;
    // The number of the ant the view follows; 0 for none.
    virtual int followedAnt() const = 0;
};

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<WindowPlatform> createSdlPlatform(Screen& screen, std::string& error);

}  // namespace virn
