// Fuzz target: pattern entries split into numbers and drawn on the screen of either size; a drawn
// entry never touches the frame of the arena or anything outside it.
#include <cstring>
#include <vector>

#include "formats/pattern_entry.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Rig& r = fuzz::rig(data[0] & 1);
    std::string_view entry = fuzz::textOf(data + 1, size - 1);

    ParsedEntry parsed = parsePatternEntry(entry);
    VIRN_FUZZ_CHECK(parsed.fieldCount >= 0 && parsed.fieldCount <= 6);

    static std::vector<std::uint8_t> before;
    const std::size_t pixels = std::size_t(r.screen.width()) * std::size_t(r.screen.height());
    before.assign(r.screen.pixels(), r.screen.pixels() + pixels);
    bool drawn = drawPatternEntry(*r.state, r.screen, entry);
    const Arena& a = r.state->arena;
    if (!drawn) {
        VIRN_FUZZ_CHECK(std::memcmp(before.data(), r.screen.pixels(), pixels) == 0);
        return 0;
    }
    // Rows above and below the interior whole; on the interior rows the columns left and right.
    const std::size_t w = std::size_t(r.screen.width());
    for (int y = 0; y < r.screen.height(); ++y) {
        const std::uint8_t* now = r.screen.pixels() + std::size_t(y) * w;
        const std::uint8_t* then = before.data() + std::size_t(y) * w;
        if (y <= a.top || y >= a.bottom) {
            VIRN_FUZZ_CHECK(std::memcmp(now, then, w) == 0);
            continue;
        }
        VIRN_FUZZ_CHECK(std::memcmp(now, then, std::size_t(a.left) + 1) == 0);
        VIRN_FUZZ_CHECK(std::memcmp(now + a.right, then + a.right, w - std::size_t(a.right)) == 0);
    }
    return 0;
}
