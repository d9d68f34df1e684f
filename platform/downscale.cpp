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

}  // namespace

ScaledPixels downscaleRegion(const Screen& screen, PixelRegion region, int from, int to) {
    ScaledPixels out;
    if (region.width <= 0 || region.height <= 0) return out;
    out.width = blockOf(region.width - 1, from, to) + 1;
    out.height = blockOf(region.height - 1, from, to) + 1;
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    std::vector<int> column(std::size_t(region.width));
    for (int x = 0; x < region.width; ++x) column[std::size_t(x)] = blockOf(x, from, to);
    std::vector<int> counts(std::size_t(out.width) * 16);  // one row of blocks at a time
    int y = 0;
    for (int by = 0; by < out.height; ++by) {
        std::fill(counts.begin(), counts.end(), 0);
        bool any = false;
        for (; y < region.height && blockOf(y, from, to) == by; ++y) {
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

ScaledPixels fitRegion(const Screen& screen, PixelRegion region, int size) {
    const int longer = std::max(region.width, region.height);
    if (longer <= size) return downscaleRegion(screen, region, 1, 1);
    return downscaleRegion(screen, region, longer, size);
}

}  // namespace virn
