// Rerun reset, New, run start and pause.
#include "engine/resets.h"

#include "engine/history_log.h"
#include "engine/screen_setup.h"

namespace virn {

bool rerunReset(ProgramState& s, Platform& platform) {
    s.historyCount = 0;
    s.unNewCount = 0;
    s.patternCount = 0;
    s.patternOnScreen = 0;
    s.latePaintCount = 0;
    s.firstPatternKept = false;
    s.promptingEnabled = 0;
    s.cleanserInterval = 0;
    s.runRecorded = false;
    seedRandom(s, platform.timeOfDaySeed());
    // Set-up runs only when the two modes differ; if it fails, false comes back with the counters
    // already cleared and the generator reseeded.
    return s.screenMode == s.appliedScreenMode || setUpScreen(s, platform, s.screenMode);
}

void newField(ProgramState& s, Screen& screen) {
    screen.clear();
    // Copied before the count is zeroed: 5 entries give unNewCount 5, and a second New straight
    // after gives 0.
    s.unNewCount = s.historyCount;
    s.historyCount = 0;
    s.patternOnScreen = 0;
    s.firstPatternKept = false;  // the late paints stay with the log put aside, for UnNew
    s.runRecorded = false;
}

void runStart(ProgramState& s, Screen& screen) {
    recordRunStart(s);
    s.iterations = 0;
    s.runIterations = 0;
    s.iterationOverflow = 0;
    s.pauseAtIteration = 0;
    // Starting a run drops the count that New put aside.
    s.unNewCount = 0;
    drawArenaBorder(s, screen);
}

void pauseRun(ProgramState& state) {
    // Cleared first, so recordPause is called with it already 0.
    state.pauseOnWallHit = 0;
    recordPause(state);
}

}  // namespace virn
