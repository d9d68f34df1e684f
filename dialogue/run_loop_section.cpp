// The running run (section "reentermainloop"): the run loop, and where each of its stops leads.
#include "engine/run_loop.h"
#include "dialogue/sections.h"

namespace virn {

Section runLoopSection(Context& ctx) {
    // Without a rule there is nothing to step: a failed split sends the user back for one.
    if (ctx.state.ruleTable.ruleCount < 1) return Section::rulePrompt;
    ctx.state.recoveryPoint = RecoveryPoint::reentermainloop;
    switch (runLoop(ctx.state, ctx.screen, ctx.platform)) {
        case RunStop::noRules: return Section::rulePrompt;
        case RunStop::paused: return Section::pausedMenu;
        case RunStop::closeRequest: return Section::exitConfirm;
    }
    return Section::pausedMenu;
}

}  // namespace virn
