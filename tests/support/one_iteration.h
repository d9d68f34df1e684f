// One iteration of the ant step on the state as it stands, planned afresh, for tests that step
// a run one iteration at a time.
#pragma once

#include "engine/ant_step.h"

namespace virn {

// Moves ants 1..antCount once each, waiting stepDelay units after each, and sets wallHit.
inline void antStep(ProgramState& state, Screen& screen, Platform& platform) {
    state.wallHit = 0;
    if (state.ruleTable.ruleCount < 1) return;
    StepPlan plan;
    makeStepPlan(plan, state, screen);
    if (plan.ruleCount < 1) return;
    state.wallHit = stepAnts(plan, screen, platform, state.stepDelay);
    screen.touch();
}

}  // namespace virn
