// Ant placement at run start: random or prompted positions and headings, the start cells
// emptied and recorded, and the two pause questions.
#pragma once

#include "dialogue/sections.h"

namespace virn {

// Gives ants 1..antCount a position strictly inside the arena and a heading, sets the cell under
// each to 0 and records it in the run's history entry; with prompting on it asks for each ant and
// then for the pause conditions.
void placeAnts(Context& ctx);

// One ant's random position strictly inside the arena and random heading (three draws of the
// generator); a single ant in the first run of an empty log goes to the arena's centre instead.
void placeAtRandom(ProgramState& state, Ant& ant);

}  // namespace virn
