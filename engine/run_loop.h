// The run loop, and what it shares with the replay: the speed keys and the items of the status line.
#pragma once

#include <cstdint>

#include "engine/program_state.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace virn {

// The columns of the status line's items on row 2, before the status offset.
inline constexpr int antsColumn = 25;             // "Ants:"
inline constexpr int colourShiftColumn = 36;      // "Color shift:"
inline constexpr int iterationsColumn = 52;       // "Iterations:", also on the paused menu
inline constexpr int iterationNumberColumn = 63;  // the number, where "Iterations:" leaves the cursor
inline constexpr int overflowColumn = 75;         // "OF" once the counter has wrapped

// Why the run loop returned.
enum class RunStop {
    noRules,       // the rule table is empty (a rejected rule set): nothing to step
    paused,        // a key other than F and S, the pause iteration or a wall hit that asks to pause
    closeRequest,  // the close request
};

// Draws the run's status, then steps iteration after iteration: the ant step, the counters, the
// cleanser when due, the status number, one key poll. F and S change the speed and the run goes on.
RunStop runLoop(ProgramState& state, Screen& screen, Platform& platform);

// `count` iterations counted: the moves of every ant, and the counter the status line shows,
// which wraps at iterationWrap back to 1 (2147483646 is followed by 1). True when it wrapped: the
// run loop then notes the overflow, the replay does not.
inline bool countIterations(ProgramState& s, std::int64_t count) {
    s.movesMade += std::uint64_t(count) * std::uint64_t(s.antCount);
    std::int64_t counter = std::int64_t(s.iterations) + count;  // wide: a counter at the wrap cannot overflow
    const bool wrapped = counter >= iterationWrap;
    if (wrapped) counter = (counter - iterationWrap) % (iterationWrap - 1) + 1;
    s.iterations = std::int32_t(counter);
    return wrapped;
}

// For the passes stepped in one tight loop between polls: the first of the coming iterations
// (the next one counted as 1) at which the counter needs more than the step: its wrap, a cleanser
// pass, and unless `refreshLater`, a refresh of the number. Requires iterations >= 0.
std::int64_t nextCounterEvent(const ProgramState& state, bool refreshLater);

// After iterations were counted on from `before` with their refreshes folded: the last refresh
// that fell among them, printed as it would stand.
void printFoldedRefresh(const ProgramState& state, Screen& screen, std::int32_t before);

// F halves stepDelay (halves to even), S doubles it from at least 1 up to maxStepDelay;
// slowRefresh follows the threshold.
void applySpeedKey(ProgramState& state, char letter);

// Row 2 from column 1: "Rule: " and the rule set, then "Ants:", "Color shift:" and
// "Iterations:" at their columns; the cursor is left where the iteration number goes.
void printStatusItems(const ProgramState& state, Screen& screen);

}  // namespace virn
