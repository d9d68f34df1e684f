// The operations that change many fields at once: rerun reset, New, run start and pause.
#pragma once

#include "engine/program_state.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace virn {

// Counters cleared, prompting and cleanser off, generator reseeded, and the screen set up again
// when the requested mode is not the one applied. False when the screen cannot be set up.
bool rerunReset(ProgramState& state, Platform& platform);

// New: clear the screen and put the history aside for UnNew.
void newField(ProgramState& state, Screen& screen);

// Run start, after the colour shift was accepted: history entry, counters, border. The ant
// placement that follows belongs to the rule prompt.
void runStart(ProgramState& state, Screen& screen);

// The pause on entry to the paused menu.
void pauseRun(ProgramState& state);

}  // namespace virn
