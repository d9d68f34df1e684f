// Start-up initialisation of the program state and its random generator.
#include "engine/program_state.h"

namespace virn {

void initialiseProgramState(ProgramState& state) {
    // The reset comes first because it empties every table; the sizes below would be lost if it
    // ran after them.
    state = ProgramState{};
    state.antTable.ants.assign(maxAnts + 1, Ant{});
    state.historyLog.entries.assign(maxHistoryEntries + 1, HistoryEntry{});
    // One row of maxAnts + 1 slots per entry, as antStart indexes it: entry 2000, ant 200 is slot
    // 2000 * 201 + 200 = 402200, the last of 402201.
    state.historyLog.antStarts.assign(std::size_t(maxHistoryEntries + 1) * (maxAnts + 1), AntStart{});
    state.startPattern.patternEntries.assign(maxPatternEntries + 1, std::string{});
    for (auto& text : state.startPattern.patternEntries) text.reserve(64);
    state.latePaints.assign(maxLatePaints + 1, LatePaint{});
    state.ruleTable.rules.assign(maxRules + 1, std::string{});
    for (auto& rule : state.ruleTable.rules) rule.reserve(16);
    state.ruleTable.stateCounts.assign(maxRules + 1, 0);
    state.ruleSetText.reserve(256);
    state.appliedScreenMode = 0;
}

void seedRandom(ProgramState& state, std::uint64_t seed) {
    state.randomState = seed ^ 0x9E3779B97F4A7C15ull;
    // Zero must not stay: the shifts and xors in randomNumber map 0 to 0, so every draw would be
    // 0. Only a seed equal to the constant gets here.
    if (state.randomState == 0) state.randomState = 1;
}

double randomNumber(ProgramState& state) {
    // xorshift64*: plenty for placing ants; the top 53 bits make the fraction.
    std::uint64_t x = state.randomState;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state.randomState = x;
    // The product wraps modulo 2^64. The shift leaves at most 2^53 - 1, which a double holds
    // exactly, so dividing by 2^53 never rounds up to 1.
    return double((x * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
}

const char* recoveryPointName(RecoveryPoint point) {
    switch (point) {
        case RecoveryPoint::empty: return "";
        case RecoveryPoint::rerun2: return "rerun2";
        case RecoveryPoint::getrulestring: return "getrulestring";
        case RecoveryPoint::reentermainloop: return "reentermainloop";
        case RecoveryPoint::rulepromptmenu: return "rulepromptmenu";
        case RecoveryPoint::pausedmenu: return "pausedmenu";
        case RecoveryPoint::history: return "history";
        case RecoveryPoint::replayrecover1: return "replayrecover1";
        case RecoveryPoint::replayrecover2: return "replayrecover2";
    }
    return "";
}

}  // namespace virn
