// The cleanser: one pass lowers the colour of every arena cell by one, 0 staying 0.
#include "engine/cleanser.h"

#include <algorithm>
#include <cstdint>

namespace virn {

void cleanserPass(const ProgramState& state, Screen& screen) {
    const Arena& a = state.arena;
    const int width = screen.width();
    // The interior, kept inside the screen whatever the arena says.
    const int firstX = std::max(a.left + 1, 0), lastX = std::min(a.right - 1, width - 1);
    const int lastY = std::min(a.bottom - 1, screen.height() - 1);
    if (firstX > lastX) return;
    std::uint8_t* const pixels = screen.pixels();
    // Every eighth row per sweep, eight sweeps: on a slow display the fading sweeps down the
    // arena eight times instead of crawling down it once.
    for (int phase = 1; phase <= 8; ++phase) {
        for (int y = a.top + phase; y <= lastY; y += 8) {
            if (y < 0) continue;
            std::uint8_t* row = pixels + std::size_t(y) * std::size_t(width);
            for (int x = firstX; x <= lastX; ++x) row[x] = std::uint8_t(row[x] > 0 ? row[x] - 1 : 0);
        }
    }
    screen.touch();
}

}  // namespace virn
