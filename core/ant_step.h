// The ant step: one iteration moves every ant of the run once over the pixel field.
#pragma once

#include "core/program_state.h"
#include "screen/platform.h"

namespace virn {

// Moves ants 1..antCount once each, in order, and sets wallHit when any wrapped at a wall. After
// each ant's move it waits stepDelay units through the platform (no call at all when 0).
// Requires ruleCount >= 1.
void antStep(ProgramState& state, Screen& screen, Platform& platform);

// The colour a state is painted in under a colour shift, and the state a colour reads as.
int stateColour(int state, int colourShift);
int colourState(int colour, int colourShift);

}  // namespace virn
