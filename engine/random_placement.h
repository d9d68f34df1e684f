// Random ant placement: positions strictly inside the arena and headings from the state's generator.
#pragma once

#include "engine/program_state.h"

namespace virn {

// A random coordinate from low + 2 to high - 3 (one draw of the generator).
double randomCoordinate(ProgramState& state, int low, int high);

// A random heading 0..3 (one draw).
int randomHeading(ProgramState& state);

// One ant's random position strictly inside the arena and random heading (three draws of the
// generator); a single ant in the first run of an empty log goes to the arena's centre instead.
void placeAtRandom(ProgramState& state, Ant& ant);

}  // namespace virn
