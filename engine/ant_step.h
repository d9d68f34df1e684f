// The ant step: one iteration moves every ant of the run once over the pixel field.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

// The colour a state is painted in under a colour shift, and the state a colour reads as.
int stateColour(int state, int colourShift);
int colourState(int colour, int colourShift);
// What an ant of `rule` does on a cell of `colour` (0..15) under the shift, as every form of the
// step does it: the colour the cell becomes in bits 0-3, the turn in quarter turns to the right
// in bits 4-5.
std::uint8_t cellMove(int colour, const std::string& rule, int colourShift);

// The tables of the forms that mark the arena's border for the length of one call (see
// engine/ant_step.cpp and engine/ant_step_marked.cpp); made by makeStepPlan, read by the step.
// Their fast path knows the colours 0..15; a cell of another colour takes the rare branch.
inline constexpr int markedColours = 16;
inline constexpr std::size_t maxBorderCells = 2 * (1280 + 1024);  // the largest screen mode's (mode 21)

// One ant: a pointer into the field and a row of this table, one row per heading.
struct PointerMove {
    std::int32_t offset = 0;  // to the next cell
    std::uint16_t row = 0;    // the next row, as an index of its first entry
    std::uint8_t colour = 0;  // the cell becomes
    std::uint8_t heading = 0;
};

// Many ants: the add to an ant's word and the colour its cell becomes, by rule, heading and
// colour (the word's layout is in engine/ant_step_forms.h).
struct BorderTables {
    std::uint64_t adds[(maxRules + 1) * 4 * markedColours];
    std::uint8_t nexts[(maxRules + 1) * 4 * markedColours];
    PointerMove single[4 * markedColours];  // filled for a run of one ant only
    std::int64_t wrap[4] = {};  // by side: the offset from a border cell to the one it wraps to
    std::uint64_t widthReciprocal = 0;  // 2^64 / width, rounded up
    bool fit = false;  // false: the field or its border is too large for the words and the keeping
    mutable std::uint8_t saved[maxBorderCells];  // the border as it was, while marked
};

// What the step reads that does not change while a run goes on, turned into what the inner loop
// needs: for each rule a table by cell colour of the colour the cell becomes (bits 0-3) and the
// turn (bits 4-5), with the colour shift, the states beyond the rule and the wrap of the state
// folded in; for each ant its rule's table; and the tables of the border-marking forms. A loop
// that steps pass after pass (the run loop, a replay entry) makes it once. Valid until the rule
// table, the ant count, the shift, the arena or the screen size change. Large: make it once and
// keep it, never copy it.
struct StepPlan {
    StepPlan() = default;
    StepPlan(const StepPlan&) = delete;
    StepPlan& operator=(const StepPlan&) = delete;

    // The careful path reads the rules as they stand.
    const std::string* rules = nullptr;
    const std::int16_t* stateCounts = nullptr;
    int ruleCount = 0;  // 0: nothing to step
    Ant* ants = nullptr;
    int antCount = 0;
    int shift = 0;
    Arena arena;
    int width = 0;
    std::uint8_t* pixels = nullptr;
    bool tablesFit = false;  // false: every ant takes the careful path
    std::uint8_t moves[maxRules + 1][256];
    const std::uint8_t* antMoves[maxAnts + 1];
    BorderTables border;
    // The form the loop takes, chosen by timing the branching form against its rival now and then
    // (for one ant the pointer form, for many the lookup form): a branch on the heading is the
    // faster while an ant builds a highway, its rival in chaos.
    struct FormChoice {
        bool branching = false;  // the branching form runs; false: its rival
        int chunksToTrial = 0;  // 0: time the branching form next, -1: its rival
        int trialSpacing = 16;  // chunks between trials, longer while trials confirm the choice
        double branchingNanos = 0;  // per step, at the last trial
    };
    mutable FormChoice choice;
};

// Fills the plan for the state's run on the screen; allocates nothing.
void makeStepPlan(StepPlan& plan, ProgramState& state, Screen& screen);

// Moves the ants of the plan once each, waiting `delay` units after each when above 0 until the
// platform reports a key; returns the wall hit flag of this iteration. It never marks the border,
// so the platform may present the screen during the waits.
int stepAnts(const StepPlan& plan, Screen& screen, Platform& platform, std::int32_t delay);

// Up to `passes` iterations of the plan with no delay; with stopAtWall it stops after the first
// iteration in which an ant wrapped. Returns the iterations made and leaves the wall hit flag of
// the last one in wallHit. While it runs the arena's border may hold marks that are not colours;
// they are gone when it returns or throws, and nothing may read the screen in between.
long stepPasses(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);

// True when every ant of the plan is inside the arena with tables to step by: none of them can
// then read or write a pixel outside it, the text rows above included, until the plan changes.
bool antsInArena(const StepPlan& plan);

}  // namespace virn
