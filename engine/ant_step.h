// The ant step: one iteration moves every ant of the run once over the pixel field.
#pragma once

#include <cstdint>
#include <string>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

// Moves ants 1..antCount once each, in order, and sets wallHit when any wrapped at a wall. After
// each ant's move it waits stepDelay units through the platform (no call at all when 0); a key
// that arrives during the waits ends them, and the ants left move without waiting.
// Requires ruleCount >= 1.
void antStep(ProgramState& state, Screen& screen, Platform& platform);

// The colour a state is painted in under a colour shift, and the state a colour reads as.
int stateColour(int state, int colourShift);
int colourState(int colour, int colourShift);

// A single ant's move from a cell of one colour with one heading: the cell's new colour, the new
// heading and the step, both as x and y and as an offset in the field.
struct HeadedMove {
    std::int32_t offset = 0;
    std::int8_t dx = 0, dy = 0;
    std::uint8_t heading = 0, colour = 0;
};

// What the step reads that does not change while a run goes on, turned into what the inner loop
// needs: for each rule a table by cell colour of the colour the cell becomes (bits 0-3) and the
// turn (bits 4-5), with the colour shift, the states beyond the rule and the wrap of the state
// folded in; for each ant its rule's table; for a run of one ant also its moves by heading. A loop
// that steps pass after pass (the run loop, a replay entry) makes it once. Valid until the rule
// table, the ant count, the shift, the arena or the screen size change. Large: make it once and
// keep it, never copy it.
struct StepPlan {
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
    HeadedMove single[4][256];  // filled for a run of one ant only
    // The form a single ant's loop takes, chosen by timing both now and then: a branch on the
    // heading is the faster while the ant builds a highway, the lookup by heading in chaos.
    struct FormChoice {
        bool branching = false;
        int chunksToTrial = 0;  // 0: time the branching form next, -1: the looked-up one
        int trialSpacing = 16;  // chunks between trials, longer while trials confirm the choice
        double branchingNanos = 0;  // per step, at the last trial
    };
    mutable FormChoice choice;
};

void makeStepPlan(StepPlan& plan, ProgramState& state, Screen& screen);

// Moves the ants of the plan once each, waiting `delay` units after each when above 0 until the
// platform reports a key; returns the wall hit flag of this iteration.
int stepAnts(const StepPlan& plan, Screen& screen, Platform& platform, std::int32_t delay);

// Up to `passes` iterations of the plan with no delay; with stopAtWall it stops after the first
// iteration in which an ant wrapped. Returns the iterations made and leaves the wall hit flag of
// the last one in wallHit.
long stepPasses(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);

// True when every ant of the plan is inside the arena with tables to step by: none of them can
// then read or write a pixel outside it, the text rows above included, until the plan changes.
bool antsInArena(const StepPlan& plan);

namespace antstep {

// The forms of the loop of a single ant, for the benchmarks that choose between them: with a
// branch on the heading, or with the moves by heading looked up (no branch but the rare wrap).
// Both require a plan of one ant inside the arena with tablesFit; they return as stepPasses does.
long singleAntBranching(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);
long singleAntLookedUp(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);
// The same for many ants: a branch on each ant's heading, or selects for the move and the wrap.
long manyAntsBranching(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);
long manyAntsSelecting(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);

// One ant by the letter of the algorithm, for ants that an edited file put outside the arena and
// for colour shifts beyond the tables. Returns 1 when the ant wrapped.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen);

}  // namespace antstep

}  // namespace virn
