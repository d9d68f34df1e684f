// Pictures scaled down from a rectangle of the screen, keeping thin trails visible: the atlas's
// tiles, the thumbnails and the small icons all use this one rule.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace virn {

// A rectangle of the screen's pixels; it must lie inside the screen.
struct PixelRegion {
    int left = 0, top = 0, width = 0, height = 0;
};

// Palette indices, row after row, width x height of them.
struct ScaledPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Scales `region` down by `from` / `to` (1 <= to <= from) along both axes: source pixel x falls
// into block x * to / from, so that with to = 1 every block is from x from pixels and the blocks
// at the right and bottom edges may be partial. Each block becomes its most frequent non-zero
// colour (ties to the higher colour; 0 when the block is empty).
ScaledPixels downscaleRegion(const Screen& screen, PixelRegion region, int from, int to);

// `region` fitted in size x size (size >= 1) by the same rule: its longer side becomes `size`
// pixels, the other in proportion; a region that fits already is copied as it is.
ScaledPixels fitRegion(const Screen& screen, PixelRegion region, int size);

}  // namespace virn
