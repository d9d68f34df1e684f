// Start pattern entries: their text form, the checks, drawing, and painting the whole pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/program_state.h"
#include "platform/screen.h"

namespace virn {

struct ParsedEntry {
    int fieldCount = 0;     // 0..6; 6 stands for six or more
    double values[6] = {};  // values[1..5] as far as they were set
};

ParsedEntry parsePatternEntry(std::string_view entry);
// Draws the entry when it passes the checks; true when it was drawn.
bool drawPatternEntry(const ProgramState& state, Screen& screen, std::string_view entry);
// Paints entries 1..patternCount and sets patternOnScreen (0 when the count is outside 1..1000).
void recallStartPattern(ProgramState& state, Screen& screen);
// Paints the entries of `lines`, each ended by a line feed (a pattern as kept by a late paint).
void paintPatternLines(const ProgramState& state, Screen& screen, std::string_view lines);
// The pixels drawing the entry paints (0 for one that does not pass the checks): the replay's
// work in paints.
std::int64_t patternEntryPixels(const ProgramState& state, std::string_view entry);

}  // namespace virn
