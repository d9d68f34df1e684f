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
#include "platform/files.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

// The work between polls: a few milliseconds of the replay, so that a stop is seen at once.
constexpr std::int64_t progressInterval = std::int64_t(1) << 20;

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

// The inside of the arena cleared, as clearing the screen and drawing the border leaves it.
void clearField(const ProgramState& s, Screen& screen) {
    const Arena& a = s.arena;
    const int firstX = std::max(a.left + 1, 0), lastX = std::min(a.right - 1, screen.width() - 1);
    for (int y = std::max(a.top + 1, 0); y <= std::min(a.bottom - 1, screen.height() - 1) && firstX <= lastX; ++y)
        std::fill_n(screen.pixels() + std::size_t(y) * std::size_t(screen.width()) + std::size_t(firstX),
                    lastX - firstX + 1, std::uint8_t(0));
    screen.touch();
}

// The late paints due at this point of the replay, in their order.
void paintWhatIsDue(ProgramState& s, Screen& screen) {
    for (; s.replayPaint >= 1 && s.replayPaint <= s.latePaintCount; ++s.replayPaint) {
        const LatePaint& paint = s.latePaints[std::size_t(s.replayPaint)];
        if (paint.entry > s.replayEntry || (paint.entry == s.replayEntry && paint.iterations > s.replayIteration)) break;
        if (paint.clearsField) clearField(s, screen);
        paintPatternLines(s, screen, paint.lines);
    }
}

// The iteration of this entry after which the next late paint falls, or the largest count.
std::int64_t nextPaintIteration(const ProgramState& s) {
    if (s.replayPaint < 1 || s.replayPaint > s.latePaintCount) return std::numeric_limits<std::int64_t>::max();
    const LatePaint& paint = s.latePaints[std::size_t(s.replayPaint)];
    return paint.entry == s.replayEntry ? paint.iterations : std::numeric_limits<std::int64_t>::max();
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

std::int64_t arenaCells(const ProgramState& s) {
    const Arena& a = s.arena;
    return std::int64_t(std::max(a.right - a.left - 1, 0)) * std::max(a.bottom - a.top - 1, 0);
}

std::int64_t cleanserSpacing(const ProgramState& s) { return s.cleanserInterval < 0 ? -std::int64_t(s.cleanserInterval) : s.cleanserInterval; }

// The work of the first `iterations` iterations of entry k: its ants' steps and the cleanser's
// passes over the arena, whose counter starts at 0 in each entry.
__int128 entryWork(const ProgramState& s, int k, std::int64_t iterations) {
    const __int128 steps = __int128(iterations) * std::max(s.historyLog.entries[std::size_t(k)].antCount, 0);
    if (s.cleanserInterval == 0) return steps;
    return steps + __int128(iterations / cleanserSpacing(s)) * arenaCells(s) / cellsPerAntStep;
}

std::int64_t entryWork(const ProgramState& s, int k) {
    return saturated(entryWork(s, k, s.historyLog.entries[std::size_t(k)].iterations));
}

// The iterations of the current entry that make up about `work` of it, at least one.
std::int64_t iterationsOfWork(const ProgramState& s, std::int64_t work) {
    const __int128 ants = std::max(s.antCount, 1);
    if (s.cleanserInterval == 0) return std::max<std::int64_t>(1, saturated(work / ants));
    const __int128 spacing = cleanserSpacing(s) * cellsPerAntStep;
    return std::max<std::int64_t>(1, saturated(__int128(work) * spacing / (ants * spacing + arenaCells(s))));
}

// The cells a pattern's lines paint, in ant-steps of work.
__int128 paintWork(const ProgramState& s, std::string_view lines) {
    __int128 cells = 0;
    LineReader reader(lines);
    while (!reader.atEnd()) cells += patternEntryPixels(s, reader.next());
    return cells / cellsPerAntStep;
}

// How far the replay has come in work, so that entries weigh as they take time.
struct ReplayTally {
    std::int64_t before = 0;  // work of the entries before this one
    std::int64_t iterationsBefore = 0;  // iterations of the entries before this one
    std::int64_t stopAt = 0;  // the iterations done at which to stop (0: none)
    std::int64_t total = 0;
    std::int64_t nextReport = 0;  // the iteration of this entry at which the countdown to a poll runs out
    std::int64_t reportEvery = 1;
    bool toWindow = false;  // a fast replay in the window shows its share there
};

// The poll and the window's share; true when the poller is interrupted.
bool reportProgress(const ProgramState& s, Platform& platform, ReplayPoller* poller, const ReplayTally& tally) {
    const std::int64_t done = saturated(__int128(tally.before) + entryWork(s, s.replayEntry, s.replayIteration));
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
    next = std::min(next, nextPaintIteration(s) - s.replayIteration);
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
    s.noRunToResume = true;
    screen.clear();
    drawTitleHeader(s, screen);
    showReplayStatus(screen);
    drawArenaBorder(s, screen);
    s.replaySavedDelay = s.stepDelay;
    if (s.patternOnScreen == 1 && s.firstPatternKept) paintPatternLines(s, screen, s.firstPattern);
    else if (s.patternOnScreen == 1) recallStartPattern(s, screen);
    if (s.fastReplay == 1) s.stepDelay = 0;
    s.slowRefresh = s.stepDelay >= slowThreshold ? 1 : 0;
    s.replayEntry = 0;
    s.replayTarget = 0;
    s.replayIteration = 0;
    s.replayPaint = 1;
    if (s.historyCount < 1) return;
    beginEntry(s, screen, 1);
    paintWhatIsDue(s, screen);
}

bool ReplayPoller::innerPoll(std::int64_t, std::int64_t) { return interrupted(); }

ReplayStop runReplay(ProgramState& s, Screen& screen, Platform& platform, bool keys, ReplayPoller* poller) {
    if (s.replayEntry < 1) return ReplayStop::finished;
    ReplayTally tally;
    for (int k = 1; k < s.replayEntry; ++k) {
        tally.before = plus(tally.before, entryWork(s, k));
        tally.iterationsBefore = plus(tally.iterationsBefore, s.historyLog.entries[std::size_t(k)].iterations);
    }
    for (int k = 1; k <= s.historyCount; ++k) tally.total = plus(tally.total, entryWork(s, k));
    tally.stopAt = poller ? poller->stopAt : 0;
    tally.toWindow = keys && s.fastReplay == 1;
    const bool reports = poller || tally.toWindow;
    StepPlan plan;
    for (;;) {
        // The countdown to a poll: the same work whatever the entry's ants and cleanser.
        tally.reportEvery = iterationsOfWork(s, progressInterval);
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
            if (s.replayIteration == nextPaintIteration(s)) paintWhatIsDue(s, screen);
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
        // A paint of an entry that was not stepped (its rules would not split) still lands.
        paintWhatIsDue(s, screen);
        // Interrupted at the last entry's end, the replay has finished all the same.
        const bool interrupted = reportProgress(s, platform, poller, tally);
        if (s.replayEntry >= s.historyCount) return stopped(platform, tally, ReplayStop::finished);
        if (interrupted) return stopped(platform, tally, ReplayStop::interrupted);
        tally.before = plus(tally.before, entryWork(s, s.replayEntry));
        tally.iterationsBefore = plus(tally.iterationsBefore, s.historyLog.entries[std::size_t(s.replayEntry)].iterations);
        beginEntry(s, screen, s.replayEntry + 1);
        paintWhatIsDue(s, screen);
    }
}

std::int64_t replayWork(const ProgramState& s) {
    __int128 work = 0;
    for (int k = 1; k <= s.historyCount; ++k) work += entryWork(s, k, s.historyLog.entries[std::size_t(k)].iterations);
    work += paintWork(s, firstPatternLines(s));
    for (int p = 1; p <= s.latePaintCount; ++p) {
        const LatePaint& paint = s.latePaints[std::size_t(p)];
        work += paintWork(s, paint.lines) + (paint.clearsField ? arenaCells(s) / cellsPerAntStep : 0);
    }
    return saturated(work);
}

void finishReplay(ProgramState& s) {
    s.stepDelay = s.replaySavedDelay;
    if (s.replayEntry >= 1) {
        s.runRecorded = true;
        s.noRunToResume = false;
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
    s.noRunToResume = false;
    s.runIterations = s.replayIteration;
    s.stepDelay = s.replaySavedDelay;
}

}  // namespace virn
