// What the run loop shares with the replay: the speed keys and the items of the status line.
#pragma once

#include "core/program_state.h"
#include "screen/screen.h"

namespace virn {

// Column of the iteration number on row 2, before the status offset: where "Iterations:" at
// column 52 leaves the cursor.
inline constexpr int iterationNumberColumn = 63;

// F halves stepDelay (halves to even), S doubles it from at least 1 up to maxStepDelay;
// slowRefresh follows the threshold.
void applySpeedKey(ProgramState& state, char letter);

// Row 2 from column 1: "Rule: " and the rule set, then "Ants:", "Color shift:" and
// "Iterations:" at their columns; the cursor is left where the iteration number goes.
void printStatusItems(const ProgramState& state, Screen& screen);

}  // namespace virn
