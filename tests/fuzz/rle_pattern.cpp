// Fuzz target: RLE fields through the start pattern's reader, then painted: whatever the bytes, the
// pattern is either unchanged with a reason given, or every entry it holds is drawn inside the arena.
#include "formats/pattern_entry.h"
#include "formats/rle_pattern.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Rig& r = fuzz::rig(size > 0 && (data[0] & 1));
    ProgramState& s = *r.state;
    const std::string_view bytes = fuzz::textOf(data, size);

    s.startPattern.patternEntries[1] = "P 9 9 9";
    s.patternCount = 1;
    (void)looksLikeRle(bytes);
    const std::string refusal = readRlePattern(s, bytes);
    if (!refusal.empty()) {
        VIRN_FUZZ_CHECK(s.patternCount == 1 && s.startPattern.patternEntries[1] == "P 9 9 9");
    } else {
        VIRN_FUZZ_CHECK(s.patternCount >= 1 && s.patternCount <= maxPatternEntries);
        for (int k = 1; k <= s.patternCount && k <= fuzz::maxPaintedEntries; ++k)
            VIRN_FUZZ_CHECK(drawPatternEntry(s, r.screen, s.startPattern.patternEntries[std::size_t(k)]));
        VIRN_FUZZ_CHECK(fuzz::frameIntact(s, r.screen));
    }
    s.patternCount = 0;
    return 0;
}
