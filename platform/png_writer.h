// Indexed PNG pictures of the whole screen: palette indices 0..15 as pixel values, with the
// standard 16-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace virn {

// The longest text readPngText inflates unless asked for another limit.
inline constexpr std::size_t maxPngTextBytes = std::size_t(1) << 20;

// A text chunk a picture carries: zTXt when compressed, tEXt otherwise. The keyword is 1 to 79
// Latin-1 characters.
struct PngText {
    std::string keyword;
    std::string text;
    bool compressed = false;
};

// Writes `width` x `height` palette indices (row after row) to `path` through the file layer's
// save routine, so that a failure (a missing folder, a full disk) leaves no partial file and the
// previous file intact. The texts go before the picture data. False with `error` set on failure.
bool writeIndexedPng(const std::uint8_t* pixels, int width, int height, const std::string& path,
                     std::string& error, const std::vector<PngText>& texts = {});
// The whole screen, the same way.
bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error,
                     const std::vector<PngText>& texts = {});
// The whole screen's picture into `bytes` instead of a file.
bool encodeIndexedPng(const Screen& screen, const std::vector<PngText>& texts, std::string& bytes,
                      std::string& error);

// True when the bytes start with the PNG signature.
bool isPng(std::string_view bytes);
// The text of the first text chunk (tEXt, zTXt or iTXt) with `keyword` that lies before the
// picture data. False when there is none, when its text is longer than `maxTextBytes` (it is
// inflated no further than that), or the picture is damaged before it. No other chunk is
// inflated or kept, so the memory this takes follows the one text, not the picture.
bool readPngText(std::string_view bytes, std::string_view keyword, std::string& text,
                 std::size_t maxTextBytes = maxPngTextBytes);

// True when a text chunk with `keyword` lies before the picture data, readable or not.
bool hasPngText(std::string_view bytes, std::string_view keyword);

// Reads an indexed PNG back into palette indices, from a file or from its bytes (tests and tools).
// False with `error` set on failure.
bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);
bool readIndexedPng(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);

}  // namespace virn
