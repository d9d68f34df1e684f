// The block rule that scales a rectangle of the screen down.
#include "platform/downscale.h"

#include <algorithm>

namespace virn {

namespace {

// The colour a block shows: its most frequent non-zero colour, the higher one on a tie.
std::uint8_t blockColour(const int* counts) {
    int best = 0, bestCount = 0;
    for (int colour = 15; colour >= 1; --colour)
        if (counts[colour] > bestCount) best = colour, bestCount = counts[colour];
    return std::uint8_t(best);
}

int blockOf(int position, int from, int to) { return int(std::int64_t(position) * to / from); }

// The block rule with a ratio of its own along each axis: source pixel x falls into block
// x * toX / fromX, row y into block y * toY / fromY.
ScaledPixels downscaleAxes(const Screen& screen, PixelRegion region, int fromX, int toX, int fromY, int toY) {
    ScaledPixels out;
    if (region.width <= 0 || region.height <= 0) return out;
    out.width = blockOf(region.width - 1, fromX, toX) + 1;
    out.height = blockOf(region.height - 1, fromY, toY) + 1;
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    std::vector<int> column(std::size_t(region.width));
    for (int x = 0; x < region.width; ++x) column[std::size_t(x)] = blockOf(x, fromX, toX);
    std::vector<int> counts(std::size_t(out.width) * 16);  // one row of blocks at a time
    int y = 0;
    for (int by = 0; by < out.height; ++by) {
        std::fill(counts.begin(), counts.end(), 0);
        bool any = false;
        for (; y < region.height && blockOf(y, fromY, toY) == by; ++y) {
            const std::uint8_t* row = screen.pixels() + std::size_t(region.top + y) * std::size_t(screen.width()) +
                                      std::size_t(region.left);
            // Most of a field is empty: a row without a trail adds nothing.
            if (std::all_of(row, row + region.width, [](std::uint8_t c) { return c == 0; })) continue;
            any = true;
            for (int x = 0; x < region.width; ++x) ++counts[std::size_t(column[std::size_t(x)]) * 16 + (row[x] & 15)];
        }
        for (int bx = 0; any && bx < out.width; ++bx)
            out.pixels[std::size_t(by) * std::size_t(out.width) + std::size_t(bx)] = blockColour(&counts[std::size_t(bx) * 16]);
    }
    return out;
}

}  // namespace

ScaledPixels downscaleRegion(const Screen& screen, PixelRegion region, int from, int to) {
    return downscaleAxes(screen, region, from, to, from, to);
}

ScaledPixels fitRegion(const Screen& screen, PixelRegion region, int size) {
    const int longer = std::max(region.width, region.height);
    if (longer <= size) return downscaleRegion(screen, region, 1, 1);
    // Each side in proportion, rounded to the nearest pixel (at least one): blocks of the longer
    // side's ratio along the shorter one would round it up, 2 x 2 for a 798 x 567 arena at size 2.
    const auto side = [&](int length) {
        return std::max(1, int((std::int64_t(length) * size * 2 + longer) / (std::int64_t(longer) * 2)));
    };
    return downscaleAxes(screen, region, region.width, side(region.width), region.height, side(region.height));
}

}  // namespace virn
