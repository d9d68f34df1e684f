// Fuzz target: whole history files through the reader the load dialogue uses, pattern section
// included; a file that loads leaves every count and field within its bounds, and its pattern can
// be painted.
#include "formats/history_file.h"
#include "formats/pattern_entry.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Rig& r = fuzz::rig(false);
    ProgramState& s = *r.state;
    s.screenMode = s.appliedScreenMode;
    s.extraColumns = r.screen.width() / 8 - 80;
    s.historyCount = 3;
    s.unNewCount = 3;
    s.patternCount = 0;

    const char* message = readHistoryFile(s, fuzz::textOf(data, size));
    VIRN_FUZZ_CHECK(s.unNewCount == 0);
    VIRN_FUZZ_CHECK(s.patternCount >= 0 && s.patternCount <= maxPatternEntries);
    // The pattern painted before the runs is the start pattern, or the one kept apart once later
    // paints may have changed it.
    VIRN_FUZZ_CHECK(s.patternOnScreen == 0 || s.patternCount >= 1 || s.firstPatternKept);
    VIRN_FUZZ_CHECK(s.latePaintCount >= 0 && s.latePaintCount <= maxLatePaints);
    if (message != nullptr) {
        VIRN_FUZZ_CHECK(s.historyCount == 0);
    } else {
        VIRN_FUZZ_CHECK(s.historyCount >= 1 && s.historyCount <= maxHistoryEntries);
        VIRN_FUZZ_CHECK(s.screenMode == 12 || s.screenMode == 18 || s.screenMode == 19);
        for (int k = 1; k <= s.historyCount; ++k) {
            const HistoryEntry& e = s.historyLog.entries[std::size_t(k)];
            VIRN_FUZZ_CHECK(e.ruleSetText.size() >= 2);
            VIRN_FUZZ_CHECK(e.antCount >= 1 && e.antCount <= maxAnts);
            VIRN_FUZZ_CHECK(e.colourShift >= 0 && e.colourShift <= 15);
            VIRN_FUZZ_CHECK(e.iterations >= 1);
            for (int i = 1; i <= e.antCount; ++i) {
                int heading = s.historyLog.antStart(k, i).heading;
                VIRN_FUZZ_CHECK(heading >= 0 && heading <= 3);
            }
        }
        // Late paints in the order of their points, each within its entry's iterations.
        for (int p = 1; p <= s.latePaintCount; ++p) {
            const LatePaint& paint = s.latePaints[std::size_t(p)];
            VIRN_FUZZ_CHECK(paint.entry >= 1 && paint.entry <= s.historyCount);
            VIRN_FUZZ_CHECK(paint.iterations >= 0 &&
                            paint.iterations <= s.historyLog.entries[std::size_t(paint.entry)].iterations);
            if (p > 1) {
                const LatePaint& before = s.latePaints[std::size_t(p - 1)];
                VIRN_FUZZ_CHECK(before.entry < paint.entry ||
                                (before.entry == paint.entry && before.iterations < paint.iterations));
            }
        }
        if (s.patternOnScreen == 1 && s.screenMode == s.appliedScreenMode && s.patternCount <= fuzz::maxPaintedEntries) {
            recallStartPattern(s, r.screen);
            VIRN_FUZZ_CHECK(fuzz::frameIntact(s, r.screen));
        }
    }
    s.historyCount = 0;
    s.patternCount = 0;
    s.patternOnScreen = 0;
    s.latePaintCount = 0;
    s.firstPatternKept = false;
    return 0;
}
