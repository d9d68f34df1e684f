// The history log operations: every one writes into slots allocated at start-up.
#include "engine/history_log.h"

namespace virn {

void recordRunStart(ProgramState& state) {
    if (state.historyCount >= maxHistoryEntries) {
        state.runRecorded = false;
        return;
    }
    ++state.historyCount;
    HistoryEntry& entry = state.historyLog.entries[std::size_t(state.historyCount)];
    entry.ruleSetText = state.ruleSetText;
    entry.antCount = state.antCount;
    entry.colourShift = state.colourShift;
    entry.iterations = 0;  // set by the run's first pause
    state.runRecorded = true;
}

void recordAntStart(ProgramState& state, int ant) {
    if (!state.runRecorded || state.historyCount < 1) return;
    const Ant& a = state.antTable.ants[std::size_t(ant)];
    state.historyLog.antStart(state.historyCount, ant) = AntStart{a.x, a.y, a.heading};
}

void recordPause(ProgramState& state) {
    // A history file never holds a run of no iterations: the reader would reject it.
    if (!state.runRecorded || state.historyCount < 1 || state.runIterations < 1) return;
    state.historyLog.entries[std::size_t(state.historyCount)].iterations = state.runIterations;
}

void settleInterruptedRun(ProgramState& state) {
    if (!state.runRecorded || state.historyCount < 1) return;
    if (state.runIterations >= 1) {
        recordPause(state);
        return;
    }
    // Interrupted before its first iteration: nothing of the run is worth keeping.
    --state.historyCount;
    state.runRecorded = false;
}

void truncateHistory(ProgramState& state, int entry, std::int64_t iterations) {
    state.historyCount = entry;
    state.historyLog.entries[std::size_t(entry)].iterations = iterations;
    state.runRecorded = true;
}

}  // namespace virn
