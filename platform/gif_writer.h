// Animated GIF pictures through giflib: frames of palette indices with the standard 16-colour
// palette, looping, each frame encoding only the rectangle that changed since the one before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace virn {

// The palette index of the ants' mark colour in an animation that has it.
inline constexpr std::uint8_t gifMarkColour = 16;

// One animation being written. Its bytes go through the file layer's save routine, so a failure
// leaves no partial file and the previous file intact.
class GifAnimation {
public:
    GifAnimation();
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // Starts an animation of `width` x `height` frames, each pixel shown as `scale` x `scale`,
    // `fps` frames a second (1..50). With `marks` the palette has the ants' mark colour as well,
    // as index gifMarkColour. False with `error` set when it cannot be started.
    bool open(const std::string& path, int width, int height, int scale, double fps, std::string& error,
              bool marks = false);
    // Adds a frame of width x height palette indices, row after row. Allocates nothing.
    void addFrame(const std::uint8_t* pixels);
    // Ends the file and puts it in place. False with `error` set on any failure since open.
    bool commit(std::string& error);

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

// Reads an animation back into whole frames, each the canvas after that frame was drawn, and the
// delay of each in hundredths of a second (tests and tools). False with `error` set on failure.
bool readGifFrames(std::string_view bytes, int& width, int& height, std::vector<std::vector<std::uint8_t>>& frames,
                   std::vector<int>& delays, std::string& error);

}  // namespace virn
