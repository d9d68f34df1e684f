// Pattern files and the pattern section of history files: the same block of lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/program_state.h"
#include "platform/files.h"

namespace virn {

inline constexpr std::string_view patternMagic = "VIRN PATTERN V1";

// The longest entry line a reader takes. The editor's entries are about 25 characters; a longer
// line is no entry, and copying it would cost memory in proportion to a file's size.
inline constexpr std::size_t maxPatternEntryLength = 256;

// Writes the magic, the count and entries 1..patternCount.
void writePatternLines(const ProgramState& state, SaveFile& file);

// The entry count of a count line: the number it begins with when that lies in 1..1000 (a
// fraction rounded to the nearest whole count, halves to even); 0 for anything else.
int patternCountOf(std::string_view line);

enum class PatternFile { bad, invalid, loaded };

// The reader of a pattern file's bytes. Bad (the first line is not exactly the magic, or an entry
// is longer than maxPatternEntryLength): the pattern is unchanged. Invalid (count outside 1..1000): the pattern is emptied. Loaded: patternCount and
// the entries are set (missing lines read as empty); nothing is painted.
PatternFile readPatternFile(ProgramState& state, std::string_view bytes);

enum class PatternSection { absent, loaded, invalid };

// The pattern section reader of the history reader. `line` is the line just read at the section's
// place. Absent: the pattern is unchanged and `line` stays the next item. Loaded: patternCount and
// the entries are set, patternOnScreen is 1, nothing is painted, and `line` becomes the line after
// the section. Invalid (count outside 1..1000, or an entry longer than maxPatternEntryLength):
// patternCount is 0.
PatternSection readPatternSection(ProgramState& state, LineReader& reader, std::string_view& line);

}  // namespace virn
