// The arena's inside scaled down: the atlas's tiles and the thumbnails of a history.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/program_state.h"
#include "platform/downscale.h"
#include "platform/screen.h"

namespace virn {

// The arena inside its border lines.
PixelRegion arenaInside(const Arena& arena);

// Each block of scale x scale cells of the arena's inside becomes its most frequent non-zero
// colour (ties to the higher colour; 0 when the block is empty), so thin trails stay visible.
// Blocks at the right and bottom edges may be partial.
std::vector<std::uint8_t> downscaleArena(const ProgramState& state, const Screen& screen, int scale);

// The arena's inside fitted in size x size by the same rule, its longer side `size` pixels.
ScaledPixels fitArena(const ProgramState& state, const Screen& screen, int size);

}  // namespace virn
