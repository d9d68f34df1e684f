// The run loop: steps the ants iteration after iteration, counts, cleanses when due, keeps the
// status line's number current, and handles the speed keys.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/ant_step.h"
#include "engine/cleanser.h"
#include "engine/highway_watch.h"
#include "engine/run_loop.h"
#include "engine/rule_set.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

void drawStatus(const ProgramState& s, Screen& screen) {
    drawTitleHeader(s, screen);
    screen.locate(1, 14);
    screen.printLine("(press F S for speed, any to pause)");
    printStatusItems(s, screen);
    screen.printInt(s.iterations);
}

// The status refresh after a pass; the wrapped counter's blanks and "OF" come first.
void refreshStatus(const ProgramState& s, Screen& screen) {
    const int off = s.statusOffset;
    if (s.iterationOverflow == 1) {
        if (s.iterations == 1) {
            screen.locate(2, off + iterationNumberColumn);
            screen.printLine("                 ");  // 17 blanks erase the old number
        }
        screen.locate(2, off + overflowColumn);
        screen.printLine("OF");
    }
    if (s.slowRefresh == 1 || s.iterations % fastRefreshInterval == 0)
        screen.printIntInPlace(2, off + iterationNumberColumn, s.iterations);
}

// How many passes from the next one on end with nothing to do but the step: no wrap of the
// counter, no cleanser pass, no pause and no key can fall on them, and, unless `refreshLater`,
// no refresh of the number.
long quietPassesAhead(const ProgramState& s, Platform& platform, bool refreshLater) {
    const std::int64_t done = s.iterations;
    if (s.stepDelay > 0 || s.slowRefresh == 1 || s.iterationOverflow == 1 || done < 0) return 0;
    std::int64_t next = nextCounterEvent(s, refreshLater);
    if (s.pauseAtIteration > done) next = std::min<std::int64_t>(next, s.pauseAtIteration - done);
    return long(std::max<std::int64_t>(0, std::min<std::int64_t>(next - 1, platform.quietPolls())));
}

// The step of this pass, preceded in the same tight loop by the quiet passes before it; a wall
// hit that would pause makes its pass this one. While every ant is inside the arena no ant can
// see the number, so the refreshes due in the quiet passes come down to the last of them, printed
// before the next poll as it would have stood.
void stepThisPass(const StepPlan& plan, ProgramState& s, Screen& screen, Platform& platform) {
    const bool refreshLater = s.stepDelay <= 0 && antsInArena(plan);
    const long quiet = quietPassesAhead(s, platform, refreshLater);
    if (quiet == 0) {
        s.wallHit = stepAnts(plan, screen, platform, s.stepDelay);
    } else {
        const long made = stepPasses(plan, screen, quiet + 1, s.pauseOnWallHit == 1, s.wallHit);
        const std::int32_t before = s.iterations;
        countIterations(s, made - 1);
        s.runIterations += made - 1;
        platform.skipPolls(made - 1);
        printFoldedRefresh(s, screen, before);
    }
    screen.touch();
}

}  // namespace

std::int64_t nextCounterEvent(const ProgramState& s, bool refreshLater) {
    const std::int64_t shown = s.iterations;
    std::int64_t next = iterationWrap - shown;
    if (!refreshLater) next = std::min<std::int64_t>(next, fastRefreshInterval - shown % fastRefreshInterval);
    if (s.cleanserInterval != 0) {
        const std::int64_t interval = s.cleanserInterval < 0 ? -std::int64_t(s.cleanserInterval) : s.cleanserInterval;
        next = std::min(next, interval - shown % interval);
    }
    return next;
}

void printFoldedRefresh(const ProgramState& s, Screen& screen, std::int32_t before) {
    const std::int32_t lastRefresh = s.iterations / fastRefreshInterval * fastRefreshInterval;
    if (lastRefresh > before) screen.printIntInPlace(2, s.statusOffset + iterationNumberColumn, lastRefresh);
}

void applySpeedKey(ProgramState& s, char letter) {
    if (letter == 'F') {
        s.stepDelay = roundToInt32(s.stepDelay / 2.0);
        if (s.stepDelay < slowThreshold) s.slowRefresh = 0;
    } else {
        std::int64_t next = s.stepDelay < 1 ? 1 : std::int64_t(s.stepDelay) * 2;
        s.stepDelay = std::int32_t(std::min<std::int64_t>(next, maxStepDelay));
        if (s.stepDelay >= slowThreshold) s.slowRefresh = 1;
    }
}

void printStatusItems(const ProgramState& s, Screen& screen) {
    const int off = s.statusOffset;
    screen.locate(2, 1);
    screen.print("Rule: ");
    screen.print(s.ruleSetText);
    screen.locate(2, off + antsColumn);
    screen.print("Ants:");
    screen.printInt(s.antCount);
    screen.locate(2, off + colourShiftColumn);
    screen.print("Color shift:");
    screen.printInt(s.colourShift);
    screen.locate(2, off + iterationsColumn);
    screen.print("Iterations:");
}

RunStop runLoop(ProgramState& s, Screen& screen, Platform& platform) {
    if (s.ruleTable.ruleCount < 1) return RunStop::noRules;
    drawStatus(s, screen);
    s.slowRefresh = s.stepDelay >= slowThreshold ? 1 : 0;
    // Nothing in the loop changes the rules, the ants, the shift or the field's size.
    StepPlan plan;
    makeStepPlan(plan, s, screen);
    HighwayWatch watch(s, plan, screen);
    for (;;) {
        stepThisPass(plan, s, screen, platform);
        ++s.runIterations;
        watch.afterPasses();
        if (countIterations(s, 1)) s.iterationOverflow = 1;
        if (s.cleanserInterval != 0 && s.iterations % s.cleanserInterval == 0) cleanserPass(s, screen);
        refreshStatus(s, screen);
        const Key key = platform.pollKey();
        if (s.iterations == s.pauseAtIteration) return RunStop::paused;
        if (s.pauseOnWallHit == 1 && s.wallHit == 1) return RunStop::paused;
        if (key.none()) continue;
        if (key.isClose()) return RunStop::closeRequest;
        const char letter = key.upper();
        if (letter == 'F' || letter == 'S') {
            applySpeedKey(s, letter);  // used up: the run goes on
            watch.speedChanged();
            continue;
        }
        return RunStop::paused;  // any other key pauses and is discarded
    }
}

}  // namespace virn
