// The ant step: one iteration moves every ant of the run once over the pixel field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

// The colour a state is painted in under a colour shift, and the state a colour reads as.
int stateColour(int state, int colourShift);
int colourState(int colour, int colourShift);

// The tables of the forms that mark the arena's border for the length of one call (see
// engine/ant_step_forms.h); made by makeStepPlan, read only by the step.
struct BorderTables;

// What the step reads that does not change while a run goes on, turned into what the inner loop
// needs: for each rule a table by cell colour of the colour the cell becomes (bits 0-3) and the
// turn (bits 4-5), with the colour shift, the states beyond the rule and the wrap of the state
// folded in; for each ant its rule's table; and the tables of the border-marking forms. A loop
// that steps pass after pass (the run loop, a replay entry) makes it once. Valid until the rule
// table, the ant count, the shift, the arena or the screen size change. Large: make it once and
// keep it, never copy it.
struct StepPlan {
    StepPlan();
    ~StepPlan();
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
    std::unique_ptr<BorderTables> border;  // allocated by the first makeStepPlan, then reused
    // The form a single ant's loop takes, chosen by timing both now and then: a branch on the
    // heading is the faster while the ant builds a highway, the pointer form in chaos.
    struct FormChoice {
        bool branching = false;
        int chunksToTrial = 0;  // 0: time the branching form next, -1: the other one
        int trialSpacing = 16;  // chunks between trials, longer while trials confirm the choice
        double branchingNanos = 0;  // per step, at the last trial
    };
    mutable FormChoice choice;
};

// Fills the plan for the state's run on the screen. Allocates the border tables the first time
// a plan is filled and never again for that plan.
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
