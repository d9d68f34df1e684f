// The arena's inside handed to the block rule that scales pictures down.
#include "engine/arena_pictures.h"

namespace virn {

PixelRegion arenaInside(const Arena& a) { return {a.left + 1, a.top + 1, a.right - a.left - 1, a.bottom - a.top - 1}; }

std::vector<std::uint8_t> downscaleArena(const ProgramState& state, const Screen& screen, int scale) {
    return downscaleRegion(screen, arenaInside(state.arena), scale, 1).pixels;
}

ScaledPixels fitArena(const ProgramState& state, const Screen& screen, int size) {
    return fitRegion(screen, arenaInside(state.arena), size);
}

}  // namespace virn
