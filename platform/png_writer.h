// Indexed PNG pictures of the whole screen: palette indices 0..15 as pixel values, with the
// standard 16-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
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
// The same into a file already opened (and set up) by the caller, committed when whole.
bool writeIndexedPng(const std::uint8_t* pixels, int width, int height, SaveFile& file, const std::string& name,
                     std::string& error, const std::vector<PngText>& texts = {});
// The whole screen, the same way.
bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error,
                     const std::vector<PngText>& texts = {});
// The whole screen's picture into `bytes` instead of a file.
bool encodeIndexedPng(const Screen& screen, const std::vector<PngText>& texts, std::string& bytes,
                      std::string& error);

// The largest width and height of a picture (libpng's own limit).
inline constexpr int maxPngSide = 1000000;

// Fills `row` with row `y` of a picture being written (its width in palette indices); false stops
// the writing.
using PngRowSource = bool (*)(void* context, int y, std::uint8_t* row);

// A picture too large to hold whole, written a row at a time through the same save routine: only
// one row is held, and the target is replaced only when every row was written.
class IndexedPngRows {
public:
    // Checks the size against maxPngSide and opens the target, so that both are known before any
    // row is made. False with `error` set.
    bool open(const std::string& path, int width, int height, std::string& error);
    // Writes the texts and the rows asked of `source` in order, then commits. False when the source
    // stopped (`error` "") or writing failed (`error` says why); the target is then as it was.
    bool write(const std::vector<PngText>& texts, PngRowSource source, void* context, std::string& error);

private:
    SaveFile file_;
    std::string path_;
    int width_ = 0, height_ = 0;
};

// True when the bytes start with the PNG signature.
bool isPng(std::string_view bytes);
// The text of the first text chunk (tEXt, zTXt or iTXt) with `keyword` that lies before the
// picture data. False when there is none, when its text is longer than `maxTextBytes` (it is
// inflated no further than that), or the picture is damaged before it. No other chunk is
// inflated or kept, so the memory this takes follows the one text, not the picture.
bool readPngText(std::string_view bytes, std::string_view keyword, std::string& text,
                 std::size_t maxTextBytes = maxPngTextBytes);

// The size the picture's header claims, when it is one readIndexedPng takes (each side 1 to
// 16384); nothing else is read.
bool readPngSize(std::string_view bytes, int& width, int& height);

// True when a text chunk with `keyword` lies before the picture data, readable or not.
bool hasPngText(std::string_view bytes, std::string_view keyword);

// Reads an indexed PNG back into palette indices, from a file or from its bytes (tests and tools).
// False with `error` set on failure.
bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);
bool readIndexedPng(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error);

}  // namespace virn
