// The one record of program state: settings, limits, counters, tables and flags, with the
// operations that change many fields at once (start-up, rerun reset, New, run start, pause).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/heading.h"

namespace virn {

inline constexpr int maxAnts = 200;
inline constexpr int maxHistoryEntries = 2000;
inline constexpr int maxRules = 100;
inline constexpr int maxPatternEntries = 1000;
inline constexpr int maxLatePaints = 100;
inline constexpr int minScreenMode = 18;
inline constexpr int maxScreenMode = 19;
inline constexpr std::int32_t maxStepDelay = 2000000;
inline constexpr std::int32_t slowThreshold = 32;
inline constexpr std::int32_t fastRefreshInterval = 111;
inline constexpr std::int32_t iterationWrap = 2147483647;
inline constexpr const char* historyExtension = ".vrn";
inline constexpr const char* patternExtension = ".ptn";
inline constexpr const char* ruleSeparator = ":";


struct Ant {
    int x = 0;
    int y = 0;
    Heading heading = 0;
};

// Slot 0 is never used: ants, rules, entries and pattern rows are numbered from 1.
struct AntTable {
    std::vector<Ant> ants;  // maxAnts + 1 slots
};

struct RuleTable {
    std::vector<std::string> rules;     // maxRules + 1 slots
    std::vector<std::int16_t> stateCounts;  // maxRules + 1 slots
    int ruleCount = 0;                  // 0 after a failed split
};

struct Arena {
    int left = 0, top = 0, right = 0, bottom = 0;  // the four border lines
    int centreX = 0, centreY = 0;
};

enum class RecoveryPoint {
    empty,
    rerun2,
    getrulestring,
    reentermainloop,
    rulepromptmenu,
    pausedmenu,
    history,
    replayrecover1,
    replayrecover2,
};

struct AntStart {
    std::int32_t x = 0, y = 0, heading = 0;
};

struct HistoryEntry {
    std::string ruleSetText;
    std::int32_t antCount = 0;
    std::int32_t colourShift = 0;
    // The true number of iterations the run made when last paused. Equal to the wrapping
    // counter for runs below the wrap; a run that wrapped keeps its whole count here.
    std::int64_t iterations = 0;
};

// Entries 1..maxHistoryEntries; antStarts holds maxAnts + 1 slots per entry, all allocated once.
struct HistoryLog {
    std::vector<HistoryEntry> entries;
    std::vector<AntStart> antStarts;
    AntStart& antStart(int entry, int ant) { return antStarts[std::size_t(entry) * (maxAnts + 1) + ant]; }
    const AntStart& antStart(int entry, int ant) const {
        return antStarts[std::size_t(entry) * (maxAnts + 1) + ant];
    }
};

struct StartPattern {
    std::vector<std::string> patternEntries;  // maxPatternEntries + 1 slots
};

// The start pattern painted over the runs of the log, or the field cleared under it (a pattern
// loaded, the pattern cleared, an entry deleted in the editor), at a point between iterations.
// The replay does the same there, so that the log rebuilds the picture it was saved from.
struct LatePaint {
    int entry = 0;                 // after `iterations` iterations of this entry
    std::int64_t iterations = 0;
    bool clearsField = false;      // the field was cleared first
    std::string lines;             // the pattern's entries as painted, each ended by a line feed
};

struct HighwayWatchBuffers;

// What the window's title says of the run's single ant while it is proven to build a highway
// (engine/highway_watch.h): "" while nothing is proven. Watching can be switched off, as the
// benchmarks do to time the run loop without it. The watch's buffers are made by the first run
// loop that watches and kept for the next ones.
struct HighwayNote {
    bool watching = true;
    char text[80] = {};
    std::shared_ptr<HighwayWatchBuffers> buffers;
};

struct ProgramState {
    // User settings.
    int screenMode = 19;
    int ruleNumberMode = 3;
    std::int32_t stepDelay = 128;
    int slowRefresh = 0;
    std::int32_t cleanserInterval = 0;
    int promptingEnabled = 0;
    int colourShift = 0;
    int pauseOnWallHit = 0;
    std::int32_t pauseAtIteration = 0;

    // Screen geometry, set by the screen set-up.
    int appliedScreenMode = 0;
    int screenWidth = 0, screenHeight = 0;
    int textColumns = 0;
    int extraColumns = 0;
    Arena arena;

    // The current run.
    std::string ruleSetText;
    std::string validLetters;
    RuleTable ruleTable;
    int splitError = 0;
    int antCount = 0;
    AntTable antTable;
    std::int32_t iterations = 0;     // the counter the status line shows; wraps at iterationWrap
    std::int64_t runIterations = 0;  // the true count of the run, never wrapping (kept for the history)
    int iterationOverflow = 0;
    // Every ant move made since start-up, by runs and replays alike: the window's measured speed.
    std::uint64_t movesMade = 0;
    int wallHit = 0;
    int statusOffset = 0;
    HighwayNote highwayNote;

    // History and pattern bookkeeping.
    HistoryLog historyLog;
    int historyCount = 0;
    int unNewCount = 0;
    int fastReplay = 0;
    bool runRecorded = false;  // the current run has an entry: entry historyCount
    // The rules, ants and counters are no run's that the picture and the log go on from: the rule
    // prompt split a rule set whose run never had all its ants placed, a replay was cut short, or
    // a run was dropped before its first iteration. Continuing from the paused menu would step
    // them over a picture that no history rebuilds, so it asks for a rule set instead.
    bool noRunToResume = false;
    StartPattern startPattern;
    int patternCount = 0;
    int patternOnScreen = 0;
    // Paints over runs, in the order of their points; at most one a point (later changes there
    // are folded into it). Slots 1..maxLatePaints.
    std::vector<LatePaint> latePaints;
    int latePaintCount = 0;
    // The pattern painted before entry 1 (when patternOnScreen is 1), kept once a later paint may
    // change the start pattern; until then the start pattern itself is that one.
    std::string firstPattern;
    bool firstPatternKept = false;
    int drawX = 0, drawY = 0, drawColour = 0;

    // Replay working values, kept here so that a declined exit resumes the replay where it was.
    std::int32_t replaySavedDelay = 0;
    int replayEntry = 0;
    std::int64_t replayTarget = 0;
    std::int64_t replayIteration = 0;
    int replayPaint = 0;  // the next late paint to make

    // Dialogue.
    RecoveryPoint recoveryPoint = RecoveryPoint::empty;

    // Random generator state (seeded from the time of day at start-up and at each rerun).
    std::uint64_t randomState = 0x9E3779B97F4A7C15ull;
};

// Start-up initialisation: every default, every table at full capacity, appliedScreenMode 0.
// Throws std::bad_alloc when the tables cannot be created.
void initialiseProgramState(ProgramState& state);

// Seeds the generator; any seed gives a usable sequence.
void seedRandom(ProgramState& state, std::uint64_t seed);
// A uniform value in [0, 1).
double randomNumber(ProgramState& state);

const char* recoveryPointName(RecoveryPoint point);

}  // namespace virn
