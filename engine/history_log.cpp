// The history log operations: every one writes into slots allocated at start-up.
#include "engine/history_log.h"

namespace virn {

namespace {

// Drops the late paints from the first one for which `after` holds on.
template <typename After>
void dropLatePaintsFrom(ProgramState& state, After after) {
    while (state.latePaintCount > 0 && after(state.latePaints[std::size_t(state.latePaintCount)])) --state.latePaintCount;
}

bool atCurrentPoint(const ProgramState& state, const LatePaint& paint) {
    return paint.entry == state.historyCount &&
           paint.iterations == state.historyLog.entries[std::size_t(state.historyCount)].iterations;
}

}  // namespace

void recordRunStart(ProgramState& state) {
    if (state.historyCount >= maxHistoryEntries) {
        state.runRecorded = false;
        return;
    }
    ++state.historyCount;
    // Paints of a log put aside by New, from this entry on, belonged to other runs.
    dropLatePaintsFrom(state, [&](const LatePaint& p) { return p.entry >= state.historyCount; });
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
    // Interrupted before its first iteration: nothing of the run is worth keeping, nor a paint
    // made at its start.
    --state.historyCount;
    dropLatePaintsFrom(state, [&](const LatePaint& p) { return p.entry > state.historyCount; });
    state.runRecorded = false;
    state.noRunToResume = true;
}

void truncateHistory(ProgramState& state, int entry, std::int64_t iterations) {
    dropLatePaintsFrom(state, [&](const LatePaint& p) {
        return p.entry > entry || (p.entry == entry && p.iterations > iterations);
    });
    state.historyCount = entry;
    state.historyLog.entries[std::size_t(entry)].iterations = iterations;
    state.runRecorded = true;
}

std::string patternLines(const ProgramState& state) {
    std::string lines;
    for (int k = 1; k <= state.patternCount && k <= maxPatternEntries; ++k)
        lines.append(state.startPattern.patternEntries[std::size_t(k)]).push_back('\n');
    return lines;
}

std::string firstPatternLines(const ProgramState& state) {
    if (state.patternOnScreen != 1) return std::string();
    return state.firstPatternKept ? state.firstPattern : patternLines(state);
}

bool beginPatternChange(ProgramState& state, PatternChange& change) {
    change.late = state.historyCount >= 1;
    change.onScreen = state.patternOnScreen;
    if (!change.late) return true;
    const bool samePoint = state.latePaintCount > 0 && atCurrentPoint(state, state.latePaints[std::size_t(state.latePaintCount)]);
    if (!samePoint && state.latePaintCount >= maxLatePaints) return false;
    if (!state.firstPatternKept) {
        state.firstPattern = state.patternOnScreen == 1 ? patternLines(state) : std::string();
        state.firstPatternKept = true;
    }
    return true;
}

void endPatternChange(ProgramState& state, const PatternChange& change, bool clearedField) {
    if (!change.late) {
        state.firstPatternKept = false;
        return;
    }
    state.patternOnScreen = change.onScreen;
    // Every change at one point paints the whole pattern as it then stands over what the point
    // had before it, or clears that first: one paint of the pattern as it ends up does the same.
    if (state.latePaintCount == 0 || !atCurrentPoint(state, state.latePaints[std::size_t(state.latePaintCount)])) {
        if (!clearedField && state.patternCount < 1) return;  // nothing was painted
        LatePaint& fresh = state.latePaints[std::size_t(++state.latePaintCount)];
        fresh.entry = state.historyCount;
        fresh.iterations = state.historyLog.entries[std::size_t(state.historyCount)].iterations;
        fresh.clearsField = false;
    }
    LatePaint& paint = state.latePaints[std::size_t(state.latePaintCount)];
    paint.clearsField = paint.clearsField || clearedField;
    paint.lines = patternLines(state);
}

}  // namespace virn
