// The operations that change many fields at once: rerun reset, New, run start and pause.
#pragma once

#include "core/context.h"

namespace virn {

// Counters cleared, prompting and cleanser off, generator reseeded, and the screen set up again
// when the requested mode is not the one applied. A screen that cannot be set up throws a Failure.
void rerunReset(Context& ctx);

// New: clear the screen and put the history aside for UnNew.
void newField(Context& ctx);

// Run start, after the colour shift was accepted: history entry, counters, border. The ant
// placement that follows belongs to the rule prompt.
void runStart(Context& ctx);

// The pause on entry to the paused menu.
void pauseRun(ProgramState& state);

}  // namespace virn
