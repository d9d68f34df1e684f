// Rerun reset, New, run start and pause.
#include "core/resets.h"

#include "history/history_log.h"
#include "screen/screen_setup.h"

namespace virn {

// Changes the shared program state in bulk at the turning points between runs. The counts are
// zeroed or moved while the history entries themselves are not touched here, so a later step can
// bring them back by restoring a count.
void rerunReset(Context& ctx) {
    ProgramState& s = ctx.state;
    s.historyCount = 0;
    s.unNewCount = 0;
    s.patternCount = 0;
    s.patternOnScreen = 0;
    s.promptingEnabled = 0;
    s.cleanserInterval = 0;
    s.runRecorded = false;
    seedRandom(s, ctx.platform.timeOfDaySeed());
    if (s.screenMode != s.appliedScreenMode && !setUpScreen(s, ctx.platform, s.screenMode))
        throw Failure{failBadValue, locRerunScreenSetUp};
}

void newField(Context& ctx) {
    ProgramState& s = ctx.state;
    ctx.screen.clear();
    // Copied before the zeroing: with 5 runs, unNewCount becomes 5; in the other order both would
    // end at 0.
    s.unNewCount = s.historyCount;
    s.historyCount = 0;
    s.patternOnScreen = 0;
    s.runRecorded = false;
}

void runStart(Context& ctx) {
    ProgramState& s = ctx.state;
    recordRunStart(s);
    s.iterations = 0;
    s.runIterations = 0;
    s.iterationOverflow = 0;
    s.pauseAtIteration = 0;
    s.unNewCount = 0;
    drawArenaBorder(s, ctx.screen);
}

void pauseRun(ProgramState& state) {
    state.pauseOnWallHit = 0;
    recordPause(state);
}

}  // namespace virn
