// The program's answers to what a window asks of it: the picture's history, the speed, the
// highway note, the ants to mark and the history's bytes, all read from the one program state.
#pragma once

#include "engine/program_state.h"
#include "platform/window_hooks.h"

namespace virn {

// Hooks that read `state`, which must outlive them.
WindowHooks windowHooksFor(const ProgramState& state);

// The ants of the run or the replay on the screen, while there is one: from a run's start (or its
// loop, when the log was too full to record it) until New or the rerun clears the field, and from
// a replay's first entry on. Fills up to `capacity` marks and returns how many.
int antMarks(const ProgramState& state, AntMark* marks, int capacity);

}  // namespace virn
