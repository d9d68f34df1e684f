// Random starts: the square of random colours around the start cell that a census of random
// starts runs each rule from, one square for every seed and start number, so that any start can
// be made again alone.
#pragma once

#include <cstdint>

namespace virn {

// The largest side of the square.
inline constexpr int maxStartBox = 1001;

struct RandomStart {
    std::uint64_t seed = 0;
    std::int64_t number = 0;  // the start's number, from 1
    int box = 0;              // cells a side, up to maxStartBox; 0: no square, an empty field
};

// The square's first column and row; the last are first + box - 1. The start cell (0, 0) is its
// centre cell, for an even side the one right of and below the middle.
inline constexpr std::int64_t startBoxFirst(int box) { return -(box / 2); }

// The colour (0..colours-1) of the square's cell (x, y): uniform, and independent for every
// cell, seed and start number.
int startColour(const RandomStart& start, std::int64_t x, std::int64_t y, int colours);

}  // namespace virn
