// The replay of the history log: every recorded run again, from an empty screen, through the ant
// step and the cleanser.
#include "formats/replay.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/ant_step.h"
#include "engine/cleanser.h"
#include "engine/rule_set.h"
#include "engine/run_loop.h"
#include "engine/history_log.h"
#include "formats/pattern_entry.h"
#include "engine/screen_setup.h"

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

// Counts of an edited file may go to the edge of 64 bits, so the tally saturates there instead of
// overflowing: the progress of such a replay then stands still, as it would for centuries anyway.
std::int64_t saturated(__int128 value) {
    return value > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                            : std::int64_t(value);
}

std::int64_t plus(std::int64_t a, std::int64_t b) { return saturated(__int128(a) + b); }

// Ant-steps of entry k: its iterations times its ants.
std::int64_t entryAntSteps(const ProgramState& s, int k) {
    const HistoryEntry& entry = s.historyLog.entries[std::size_t(k)];
    return saturated(__int128(entry.iterations) * std::max(entry.antCount, 0));
}

// How far the replay has come in ant-steps, so that entries of many ants weigh as they take time.
struct ReplayTally {
    std::int64_t before = 0;  // ant-steps of the entries before this one
    std::int64_t iterationsBefore = 0;  // iterations of the entries before this one
    std::int64_t stopAt = 0;  // the iterations done at which to stop (0: none)
    std::int64_t total = 0;
    std::int64_t nextReport = 0;  // the iteration of this entry at which the countdown to a poll runs out
    std::int64_t reportEvery = 1;
    bool toWindow = false;  // a fast replay in the window shows its share there
};

// The poll and the window's share; true when the poller is interrupted.
bool reportProgress(const ProgramState& s, Platform& platform, ReplayPoller* poller, const ReplayTally& tally) {
    const std::int64_t done = saturated(__int128(tally.before) + __int128(s.replayIteration) * std::max(s.antCount, 0));
    if (tally.toWindow && tally.total > 0) platform.showProgress(double(done) / double(tally.total));
    return poller && poller->innerPoll(done, tally.total);
}

// The replay's return: the window's share taken down.
ReplayStop stopped(Platform& platform, const ReplayTally& tally, ReplayStop stop) {
    if (tally.toWindow) platform.showProgress(-1);
    return stop;
}

// The iterations from the next one on that need nothing but the step: no wrap of the counter, no
// cleanser pass, no poll that may find a key, no progress report, not the entry's end, and,
// unless `refreshLater`, no number to print (nor the fast replay's poll that goes with it).
std::int64_t quietIterationsAhead(const ProgramState& s, Platform& platform, bool keys, bool refreshLater,
                                  const ReplayTally& tally) {
    const std::int64_t shown = s.iterations;
    if (s.stepDelay > 0 || s.slowRefresh == 1 || shown < 0) return 0;
    // The first iteration at which each event falls, counted from the next one as 1.
    std::int64_t next = nextCounterEvent(s, refreshLater);
    next = std::min(next, std::int64_t(s.replayTarget) - s.replayIteration);
    next = std::min(next, tally.nextReport - s.replayIteration);
    if (tally.stopAt > 0) {
        const __int128 untilStop = __int128(tally.stopAt) - tally.iterationsBefore - s.replayIteration;
        if (untilStop > 0) next = std::min(next, saturated(untilStop));
    }
    std::int64_t quiet = next - 1;
    if (keys && s.fastReplay == 0) {
        quiet = std::min<std::int64_t>(quiet, platform.quietPolls());  // a poll every iteration
    } else if (keys && refreshLater) {
        // A fast replay polls at each multiple of 111: no more of them than polls sure to be quiet.
        const std::int64_t polls = platform.quietPolls();
        quiet = std::min(quiet, (shown / fastRefreshInterval + polls + 1) * fastRefreshInterval - 1 - shown);
    }
    return std::max<std::int64_t>(0, quiet);
}

// The quiet iterations in one tight loop. While every ant is inside the arena no ant can see the
// number, so the prints due among them come down to the last, made at the end as it would stand.
void stepQuietly(ProgramState& s, Screen& screen, Platform& platform, const StepPlan& plan, bool keys,
                 std::int64_t quiet) {
    int wallHit = 0;
    stepPasses(plan, screen, long(quiet), false, wallHit);
    const std::int32_t before = s.iterations;
    s.replayIteration += quiet;
    countIterations(s, quiet);
    s.wallHit = wallHit;
    if (keys && s.fastReplay == 0) platform.skipPolls(long(quiet));
    else if (keys) platform.skipPolls(long(s.iterations / fastRefreshInterval - before / fastRefreshInterval));
    // Without refreshLater no refresh falls among the quiet iterations.
    printFoldedRefresh(s, screen, before);
}

}  // namespace

void showReplayStatus(Screen& screen) {
    clearMessageArea(screen);
    screen.print("(replaying history, F S for speed, any to pause)");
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

bool ReplayPoller::innerPoll(std::int64_t, std::int64_t) { return interrupted(); }

ReplayStop runReplay(ProgramState& s, Screen& screen, Platform& platform, bool keys, ReplayPoller* poller) {
    if (s.replayEntry < 1) return ReplayStop::finished;
    ReplayTally tally;
    for (int k = 1; k < s.replayEntry; ++k) {
        tally.before = plus(tally.before, entryAntSteps(s, k));
        tally.iterationsBefore = plus(tally.iterationsBefore, s.historyLog.entries[std::size_t(k)].iterations);
    }
    for (int k = 1; k <= s.historyCount; ++k) tally.total = plus(tally.total, entryAntSteps(s, k));
    tally.stopAt = poller ? poller->stopAt : 0;
    tally.toWindow = keys && s.fastReplay == 1;
    const bool reports = poller || tally.toWindow;
    StepPlan plan;
    for (;;) {
        // The countdown to a poll: a few million ant-steps, whatever the entry's number of ants.
        tally.reportEvery = std::max<std::int64_t>(1, progressInterval / std::max(s.antCount, 1));
        tally.nextReport = reports ? (s.replayIteration / tally.reportEvery + 1) * tally.reportEvery
                                   : std::numeric_limits<std::int64_t>::max();
        if (reportProgress(s, platform, poller, tally)) return stopped(platform, tally, ReplayStop::interrupted);
        // The entry's rules, ants, shift and field stay as they are until its last iteration.
        makeStepPlan(plan, s, screen);
        while (s.replayIteration < s.replayTarget) {
            const bool refreshLater = s.stepDelay <= 0 && antsInArena(plan);
            if (const std::int64_t quiet = quietIterationsAhead(s, platform, keys, refreshLater, tally); quiet > 0)
                stepQuietly(s, screen, platform, plan, keys, quiet);
            ++s.replayIteration;
            countIterations(s, 1);
            if (s.slowRefresh == 1 || s.iterations % fastRefreshInterval == 0)
                screen.printIntInPlace(2, iterationNumberColumn + s.statusOffset, s.iterations);
            s.wallHit = stepAnts(plan, screen, platform, s.stepDelay);
            screen.touch();
            if (s.cleanserInterval != 0 && s.iterations % s.cleanserInterval == 0) cleanserPass(s, screen);
            if (keys && (s.fastReplay == 0 || s.iterations % fastRefreshInterval == 0)) {
                ReplayStop stop;
                if (replayKeyStops(s, platform, stop)) return stopped(platform, tally, stop);
            }
            bool interrupted = false;
            if (s.replayIteration >= tally.nextReport) {
                interrupted = reportProgress(s, platform, poller, tally);
                tally.nextReport += tally.reportEvery;
            }
            // The stop point first: a replay interrupted there is then stopped at its next poll,
            // which comes at once, and no stop point is passed by.
            if (tally.stopAt > 0 && plus(tally.iterationsBefore, s.replayIteration) == tally.stopAt) return ReplayStop::paused;
            if (interrupted) return stopped(platform, tally, ReplayStop::interrupted);
        }
        // Interrupted at the last entry's end, the replay has finished all the same.
        const bool interrupted = reportProgress(s, platform, poller, tally);
        if (s.replayEntry >= s.historyCount) return stopped(platform, tally, ReplayStop::finished);
        if (interrupted) return stopped(platform, tally, ReplayStop::interrupted);
        tally.before = plus(tally.before, entryAntSteps(s, s.replayEntry));
        tally.iterationsBefore = plus(tally.iterationsBefore, s.historyLog.entries[std::size_t(s.replayEntry)].iterations);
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

ReplayStop replayWholeHistory(ProgramState& s, Screen& screen, Platform& platform, ReplayPoller* poller) {
    startReplay(s, screen, platform);
    const ReplayStop stop = runReplay(s, screen, platform, false, poller);
    if (stop == ReplayStop::interrupted) return stop;
    finishReplay(s);
    return stop;
}

void haltReplay(ProgramState& s) {
    truncateHistory(s, s.replayEntry, s.replayIteration);
    s.runIterations = s.replayIteration;
    s.stepDelay = s.replaySavedDelay;
}

}  // namespace virn
