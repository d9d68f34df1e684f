// Fuzz target: pattern files through the reader of the load dialogue, then painted; the same bytes
// through the pattern section reader of history files.
#include "formats/pattern_entry.h"
#include "formats/pattern_file.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Rig& r = fuzz::rig(size > 0 && (data[0] & 1));
    ProgramState& s = *r.state;
    std::string_view bytes = fuzz::textOf(data, size);

    s.patternCount = 2;
    s.patternOnScreen = 0;
    PatternFile result = readPatternFile(s, bytes);
    VIRN_FUZZ_CHECK(s.patternCount >= 0 && s.patternCount <= maxPatternEntries);
    if (result == PatternFile::bad) VIRN_FUZZ_CHECK(s.patternCount == 2);
    if (result == PatternFile::invalid) VIRN_FUZZ_CHECK(s.patternCount == 0);
    if (result == PatternFile::loaded) {
        VIRN_FUZZ_CHECK(s.patternCount >= 1);
        // Painting 1000 arena-wide fills is legitimate but slow under the sanitizers: a long
        // pattern is painted through its first entries only.
        if (s.patternCount <= fuzz::maxPaintedEntries) {
            recallStartPattern(s, r.screen);
            VIRN_FUZZ_CHECK(s.patternOnScreen == 1);
        } else {
            for (int k = 1; k <= fuzz::maxPaintedEntries; ++k)
                drawPatternEntry(s, r.screen, s.startPattern.patternEntries[std::size_t(k)]);
        }
        VIRN_FUZZ_CHECK(fuzz::frameIntact(s, r.screen));
    }

    LineReader reader(bytes);
    std::string_view line = reader.next();
    s.patternCount = 2;
    s.patternOnScreen = 0;
    PatternSection section = readPatternSection(s, reader, line);
    VIRN_FUZZ_CHECK(s.patternCount >= 0 && s.patternCount <= maxPatternEntries);
    if (section == PatternSection::absent) VIRN_FUZZ_CHECK(s.patternCount == 2 && s.patternOnScreen == 0);
    if (section == PatternSection::invalid) VIRN_FUZZ_CHECK(s.patternCount == 0);
    if (section == PatternSection::loaded) VIRN_FUZZ_CHECK(s.patternCount >= 1 && s.patternOnScreen == 1);
    s.patternCount = 0;
    s.patternOnScreen = 0;
    return 0;
}
