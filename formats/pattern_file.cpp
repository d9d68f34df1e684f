// Pattern files and the pattern section of history files: writing the block of lines and the two
// readers.
#include "formats/pattern_file.h"

#include <cmath>
#include <string>

#include "engine/rule_set.h"

namespace virn {

namespace {

// True when the next n lines are no longer than an entry may be; the reader is not moved.
bool entriesFit(LineReader reader, int n) {
    for (int k = 1; k <= n; ++k)
        if (reader.next().size() > maxPatternEntryLength) return false;
    return true;
}

// Entries 1..n exactly as read; lines past the end of the file read as empty.
void readEntries(ProgramState& state, LineReader& reader, int n) {
    for (int k = 1; k <= n; ++k) state.startPattern.patternEntries[k].assign(reader.next());
    state.patternCount = n;
}

void emptyPattern(ProgramState& state) {
    state.patternCount = 0;
    state.patternOnScreen = 0;
}

}  // namespace

void writePatternLines(const ProgramState& state, SaveFile& file) {
    file.writeLine(patternMagic);
    file.writeLine(" " + std::to_string(state.patternCount));
    for (int k = 1; k <= state.patternCount; ++k) file.writeLine(state.startPattern.patternEntries[k]);
}

int patternCountOf(std::string_view line) {
    double n = decimalNumber(line);
    // The range is checked on the value as read, so 0.6 and 1000.4 are out of range.
    if (!(n >= 1 && n <= maxPatternEntries)) return 0;
    return int(std::nearbyint(n));
}

PatternSection readPatternSection(ProgramState& state, LineReader& reader, std::string_view& line) {
    if (line != patternMagic) return PatternSection::absent;
    int n = patternCountOf(reader.next());
    if (n == 0 || !entriesFit(reader, n)) {
        emptyPattern(state);
        return PatternSection::invalid;
    }
    readEntries(state, reader, n);
    state.patternOnScreen = 1;
    line = reader.next();
    return PatternSection::loaded;
}

PatternFile readPatternFile(ProgramState& state, std::string_view bytes) {
    LineReader reader(bytes);
    if (reader.next() != patternMagic) return PatternFile::bad;
    int n = patternCountOf(reader.next());
    if (n == 0) {
        emptyPattern(state);
        return PatternFile::invalid;
    }
    if (!entriesFit(reader, n)) return PatternFile::bad;
    readEntries(state, reader, n);
    return PatternFile::loaded;
}

}  // namespace virn
