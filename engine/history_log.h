// Recording runs in the preallocated history log.
#pragma once

#include <cstdint>

#include "engine/program_state.h"

namespace virn {

// Run start: a new entry with the current rule set, ant count and colour shift when there is
// room; with a full log the run is not recorded.
void recordRunStart(ProgramState& state);
// Placement: ant i's start in the current run's entry, if the run is recorded.
void recordAntStart(ProgramState& state, int ant);
// Every entry into the paused menu: the run's true iteration count into its entry.
void recordPause(ProgramState& state);
// A run cut short by the error screen: its entry gets the count it reached, or is dropped when
// the run made no iteration, so that every entry of the log can be saved and loaded back.
void settleInterruptedRun(ProgramState& state);
// A replay halted in entry h after n iterations: the log ends at entry h, which made n.
void truncateHistory(ProgramState& state, int entry, std::int64_t iterations);

}  // namespace virn
