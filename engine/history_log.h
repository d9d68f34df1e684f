// Recording runs in the preallocated history log.
#pragma once

#include <cstdint>
#include <string>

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
// A replay halted in entry h after n iterations: the log ends at entry h, which made n, and
// keeps the late paints up to that point.
void truncateHistory(ProgramState& state, int entry, std::int64_t iterations);

// The start pattern as painted: entries 1..patternCount, each ended by a line feed.
std::string patternLines(const ProgramState& state);
// The pattern painted before the first run in the same form: the one kept aside once a late paint
// may have changed the start pattern, else the start pattern; empty when none was painted then.
std::string firstPatternLines(const ProgramState& state);

// A change of the picture by the start pattern (a paint, a clear, a pattern loaded, the editor)
// between beginPatternChange and endPatternChange. With runs in the log it is a late paint at the
// current run's point, after its recorded iterations: it does not change whether the pattern was
// painted before the first run (patternOnScreen), and that pattern is kept from here on, since
// the change may alter the start pattern. Without runs the start pattern is the one painted first.
struct PatternChange {
    bool late = false;
    int onScreen = 0;
};
// False, changing nothing, when the change would be a late paint at a new point and the log
// holds maxLatePaints of them already.
bool beginPatternChange(ProgramState& state, PatternChange& change);
// Records a late paint of the start pattern as it now stands, the field cleared first when
// `clearedField` (or when an earlier change at the same point cleared it).
void endPatternChange(ProgramState& state, const PatternChange& change, bool clearedField);

}  // namespace virn
