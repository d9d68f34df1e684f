// Indexed PNG pictures of the whole screen: palette indices 0..15 as pixel values, with the
// standard 16-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace virn {

// Writes `width` x `height` palette indices (row after row) to `path` through the file layer's
// save routine, so that a failure (a missing folder, a full disk) leaves no partial file and the
// previous file intact. False with `error` set on failure.
bool writeIndexedPng(const std::uint8_t* pixels, int width, int height, const std::string& path,
                     std::string& error);
// The whole screen, the same way.
bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error);

// Reads an indexed PNG back into palette indices, from a file or from its bytes (tests and tools).
// False with `error` set on failure.
bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);
bool readIndexedPng(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);

}  // namespace virn
