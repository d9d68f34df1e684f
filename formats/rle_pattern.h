// RLE fields as start patterns: each run of one colour in a row becomes one line entry, and the
// field is placed at the arena's centre.
#pragma once

#include <string>
#include <string_view>

#include "engine/program_state.h"

namespace virn {

// True when the bytes begin as an RLE field does: after any lines of '#' comments and blank
// lines, a header line "x = W, y = H ...".
bool looksLikeRle(std::string_view bytes);

// Reads an RLE field into the start pattern. Cells take their state as colour (0..15); a state
// above 15 is an ant, read as the colour under it (formats/ant_automaton.h); runs of colour 0 are
// left out, as the pattern paints over an empty field. On success patternCount and the entries
// are set (nothing is painted) and "" is returned. Otherwise the pattern is unchanged and the
// message says why: the file is not a sound RLE field, is larger than the arena, holds no cells,
// or needs more entries than the pattern holds.
std::string readRlePattern(ProgramState& state, std::string_view bytes);

}  // namespace virn
