// The replay of the history log: every recorded run again, from an empty screen, through the ant
// step and the cleanser.
#include "history/replay.h"

#include <string>

#include "core/ant_step.h"
#include "core/cleanser.h"
#include "core/rule_set.h"
#include "core/run_loop.h"
#include "core/history_log.h"
#include "pattern/pattern_entry.h"
#include "core/screen_setup.h"

namespace virn {

namespace {

constexpr std::int64_t progressInterval = std::int64_t(1) << 22;

void showEntryStatus(const ProgramState& s, Screen& screen) {
    screen.locate(2, 1);
    screen.print(std::string(std::size_t(std::max(s.textColumns, 0)), ' '));
    printStatusItems(s, screen);
}

// Entry h's run into the state, its status line, and its ants on their start cells.
void beginEntry(ProgramState& s, Screen& screen, int h) {
    const HistoryEntry& entry = s.historyLog.entries[std::size_t(h)];
    s.replayEntry = h;
    s.ruleSetText = entry.ruleSetText;
    splitRuleSet(s, s.ruleSetText);
    s.statusOffset = std::max(s.statusOffset, int(s.ruleSetText.size()) - 16);
    s.antCount = entry.antCount;
    s.colourShift = entry.colourShift;
    // Every entry was recorded or checked by the reader; one whose rules do not split is skipped
    // rather than stepped without rules.
    s.replayTarget = s.ruleTable.ruleCount >= 1 ? entry.iterations : 0;
    s.replayIteration = 0;
    s.iterations = 0;
    showEntryStatus(s, screen);
    // Ants start exactly where they were recorded. An edited file may put one outside the arena
    // (x 9999 is accepted): its cell write is then dropped, and the ant step reads outside cells as
    // empty and never writes outside the screen.
    for (int i = 1; i <= s.antCount; ++i) {
        const AntStart& start = s.historyLog.antStart(h, i);
        Ant& ant = s.antTable.ants[std::size_t(i)];
        ant = Ant{start.x, start.y, start.heading};
        screen.setPixel(ant.x, ant.y, 0);
    }
}

}  // namespace

bool replayKeyStops(ProgramState& s, Platform& platform, ReplayStop& stop) {
    Key key = platform.pollKey();
    if (key.none()) return false;
    if (key.isClose()) {
        stop = ReplayStop::closeRequest;
        return true;
    }
    char c = key.upper();
    if (c == 'F' || c == 'S') {
        applySpeedKey(s, c);
        return false;
    }
    stop = ReplayStop::paused;
    return true;
}

namespace {

void reportProgress(const ProgramState& s, const ReplayProgress* progress, std::int64_t before) {
    if (progress && progress->report)
        progress->report(progress->context, before + s.replayIteration, totalHistoryIterations(s));
}

}  // namespace

void showReplayStatus(Screen& screen) {
    clearMessageArea(screen);
    screen.print("(replaying history, F S for speed, any to pause)");
}

std::int64_t totalHistoryIterations(const ProgramState& state) {
    std::int64_t total = 0;
    for (int k = 1; k <= state.historyCount; ++k) total += state.historyLog.entries[std::size_t(k)].iterations;
    return total;
}

void startReplay(ProgramState& s, Screen& screen, Platform&) {
    s.unNewCount = 0;
    // Until the replay ends or is halted, no run of the log is the current one: a failure meanwhile
    // leaves the log whole.
    s.runRecorded = false;
    screen.clear();
    drawTitleHeader(s, screen);
    showReplayStatus(screen);
    drawArenaBorder(s, screen);
    s.replaySavedDelay = s.stepDelay;
    if (s.patternOnScreen == 1) recallStartPattern(s, screen);
    if (s.fastReplay == 1) s.stepDelay = 0;
    s.slowRefresh = s.stepDelay >= slowThreshold ? 1 : 0;
    s.replayEntry = 0;
    s.replayTarget = 0;
    s.replayIteration = 0;
    if (s.historyCount >= 1) beginEntry(s, screen, 1);
}

ReplayStop runReplay(ProgramState& s, Screen& screen, Platform& platform, bool keys, const ReplayProgress* progress) {
    if (s.replayEntry < 1) return ReplayStop::finished;
    std::int64_t before = 0;  // iterations of the entries before this one, for the progress
    if (progress)
        for (int k = 1; k < s.replayEntry; ++k) before += s.historyLog.entries[std::size_t(k)].iterations;
    for (;;) {
        reportProgress(s, progress, before);
        // The entry's rules, ants, shift and field stay as they are until its last iteration.
        const StepPlan plan = makeStepPlan(s, screen);
        while (s.replayIteration < s.replayTarget) {
            ++s.replayIteration;
            // The counter the status line shows wraps as the run loop's does.
            if (++s.iterations == iterationWrap) s.iterations = 1;
            if (s.slowRefresh == 1 || s.iterations % fastRefreshInterval == 0)
                screen.printIntInPlace(2, iterationNumberColumn + s.statusOffset, s.iterations);
            s.wallHit = stepAnts(plan, screen, platform, s.stepDelay);
            screen.touch();
            if (s.cleanserInterval != 0 && s.iterations % s.cleanserInterval == 0) cleanserPass(s, screen);
            if (keys && (s.fastReplay == 0 || s.iterations % fastRefreshInterval == 0)) {
                ReplayStop stop;
                if (replayKeyStops(s, platform, stop)) return stop;
            }
            if (progress && s.replayIteration % progressInterval == 0) reportProgress(s, progress, before);
            if (progress && before + s.replayIteration == progress->stopAt) return ReplayStop::paused;
        }
        reportProgress(s, progress, before);
        if (s.replayEntry >= s.historyCount) return ReplayStop::finished;
        before += s.replayTarget;
        beginEntry(s, screen, s.replayEntry + 1);
    }
}

void finishReplay(ProgramState& s) {
    s.stepDelay = s.replaySavedDelay;
    if (s.replayEntry >= 1) {
        s.runRecorded = true;
        s.runIterations = s.replayIteration;
    }
}

void replayWholeHistory(ProgramState& s, Screen& screen, Platform& platform, const ReplayProgress* progress) {
    startReplay(s, screen, platform);
    runReplay(s, screen, platform, false, progress);
    finishReplay(s);
}

void haltReplay(ProgramState& s) {
    truncateHistory(s, s.replayEntry, s.replayIteration);
    s.runIterations = s.replayIteration;
    s.stepDelay = s.replaySavedDelay;
}

}  // namespace virn
