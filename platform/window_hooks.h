// What a window (the SDL window, the web page) asks of the program, which the platform layer
// cannot know by itself, and the platform of a window, which takes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window_title.h"
#include "platform/window_view.h"

namespace virn {

// Any may be left empty: pictures then carry no texts, the title shows no speed (or, without the
// count of moves, only the speed the delay would give) and no highway, no ant is marked or
// followed, and there is no history to link to. The window calls them at frame deadlines (or, in
// a page, between two of the program's steps), never inside the program's loops.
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
    // The bytes that saving the history now would write; empty while there is no run to save.
    std::function<std::string()> historyBytes = nullptr;
};

// At a frame deadline: where the ants are now, the followed one kept in the middle of the view,
// and the count of moves sampled at `nanos` for the title's measured speed.
void followProgram(const WindowHooks& hooks, WindowView& view, TitleSpeed& speed, std::int64_t nanos);
// What the title tells now: a long task's share, the pixel under the pointer with its colour and
// the zoom, the ant followed, a proven highway, the step delay and the measured speed.
TitleParts titleParts(const WindowHooks& hooks, const WindowTitle& title, const WindowView& view,
                      const TitleSpeed& speed, const Screen& screen);

// The platform of a window (the SDL window, the web page): what every platform does, and what the
// window asks of the program.
class WindowPlatform : public Platform {
public:
    using Platform::Platform;
    // Installs what the window asks of the program.
    virtual void setHooks(WindowHooks hooks) = 0;
};

}  // namespace virn
