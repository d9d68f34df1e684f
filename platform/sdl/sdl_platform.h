// The SDL window platform. This header names no SDL type: only the window's own files include SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/view.h"

namespace virn {

// What the window asks of the program, which the platform layer cannot know by itself. Any may
// be left empty: pictures then carry no texts, the title shows no speed (or, without the count of
// moves, only the speed the delay would give) and no highway, and no ant is marked or followed.
// The window calls them at frame deadlines only, never inside the program's loops.
struct WindowHooks {
    std::function<std::vector<PngText>()> pictureTexts = nullptr;  // the chunks of a picture saved with F12
    std::function<std::int32_t()> stepDelay = nullptr;  // the step delay in force, in delay units
    // The note of the highway the run's ant is proven to build, "" while there is none; kept by
    // the program until it changes.
    std::function<const char*()> highwayNote = nullptr;
    // Fills `marks` with up to `capacity` ants of the run or replay on the screen, numbered from 1
    // in order, and returns how many; 0 while the screen shows no ants.
    std::function<int(AntMark* marks, int capacity)> ants = nullptr;
    // Every ant move made so far: a count that only grows.
    std::function<std::uint64_t()> moves = nullptr;
};

// The platform of a window: what every platform does, and what the window asks of the program.
class WindowPlatform : public Platform {
public:
    using Platform::Platform;
    // Installs what the window asks of the program.
    virtual void setHooks(WindowHooks hooks) = 0;
};

// Opens the VIRN window for the screen; nullptr with `error` set when no display can be opened.
std::unique_ptr<WindowPlatform> createSdlPlatform(Screen& screen, std::string& error);

}  // namespace virn
