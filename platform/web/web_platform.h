// The web page's platform: the screen on a canvas, the browser's keyboard and mouse, pauses that
// give the browser its turn, files that come from a file picker or a drop and leave as downloads.
// This header names nothing of the browser: only platform/web/*.cpp include emscripten.
#pragma once

#include <memory>
#include <string>

#include "platform/window_hooks.h"

namespace virn {

class WebPlatform : public WindowPlatform {
public:
    using WindowPlatform::WindowPlatform;
    // The page's address carries a history (index.html#h=DATA): the file it was put in, for the
    // program to start on as it starts on a file named on the command line. A link that does not
    // decode puts no file there, so that the start is refused with the load's message. Empty when
    // the address carries no history.
    virtual std::string linkedHistoryFile() = 0;
    // The program has ended: the page says so.
    virtual void ended() = 0;
};

// The one platform of the page, on the canvas the page's script prepared.
std::unique_ptr<WebPlatform> createWebPlatform(Screen& screen);

}  // namespace virn
