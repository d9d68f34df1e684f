// Indexed PNG pictures of the whole screen: palette indices 0..15 as pixel values, with the
// standard 16-colour palette.
#pragma once

#include <string>

#include "screen/screen.h"

namespace virn {

// Writes the screen to `path` through a temporary file beside it, so that a failure (a missing
// folder, a full disk) leaves no partial file. False with `error` set on failure.
bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error);

// Reads an indexed PNG back into palette indices (tests and tools). False on failure.
bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);

}  // namespace virn
