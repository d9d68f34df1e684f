// What the fuzz targets share: one program state and one headless screen per mode, set up once,
// because a fresh state per input (its tables at full capacity) would dominate the run time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/program_state.h"
#include "platform/headless_platform.h"
#include "engine/screen_setup.h"

namespace virn::fuzz {

// Stops the run with a report the fuzzer turns into a crash input.
#define VIRN_FUZZ_CHECK(condition)                                                       \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// The most pattern entries a target paints for one input, keeping every input well under a second.
inline constexpr int maxPaintedEntries = 20;

struct Rig {
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    Screen screen;
    HeadlessPlatform platform{screen};

    explicit Rig(int mode) {
        initialiseProgramState(*state);
        state->screenMode = mode;
        if (!setUpScreen(*state, platform, mode)) std::abort();
        drawArenaBorder(*state, screen);
    }
};

// The rig for mode 19 (800 x 600) and for mode 12 (640 x 480).
inline Rig& rig(bool small) {
    static Rig big(19), little(12);
    return small ? little : big;
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// True when the frame of the arena is still whole (colour 15 on all four lines).
inline bool frameIntact(const ProgramState& s, const Screen& screen) {
    const Arena& a = s.arena;
    for (int x = a.left; x <= a.right; ++x)
        if (screen.pixel(x, a.top) != 15 || screen.pixel(x, a.bottom) != 15) return false;
    for (int y = a.top; y <= a.bottom; ++y)
        if (screen.pixel(a.left, y) != 15 || screen.pixel(a.right, y) != 15) return false;
    return true;
}

}  // namespace virn::fuzz
