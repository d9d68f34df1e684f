// Replay: the picture rebuilt from the log, the state it leaves, speed keys, pause, halt and the
// resume points after a declined exit confirmation.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/one_iteration.h"
#include "engine/cleanser.h"
#include "engine/rule_set.h"
#include "dialogue/sections.h"
#include "formats/replay.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

struct RecordedRun {
    const char* rules;
    int shift;
    std::int64_t iterations;
    std::vector<AntStart> ants;
};

// Five runs over one another, as the paused menu's R key would make them.
const std::vector<RecordedRun> fiveRuns = {
    {"RL", 0, 500, {{400, 300, 0}, {380, 310, 1}}},
    {"LLR:RRL", 3, 500, {{200, 200, 2}, {210, 220, 3}, {420, 330, 0}}},
    {"FRL", 0, 500, {{401, 301, 1}}},
    {"LRRRRRLLR", 5, 500, {{600, 400, 3}}},
    {"RLR", 0, 500, {{300, 500, 0}, {310, 500, 2}}},
};

// A poller that keeps every poll's ant-steps done and the total, and is interrupted at its poll
// number interruptAt (from 1; 0: never).
struct SeenPoller : ReplayPoller {
    std::vector<std::int64_t> done;
    std::int64_t total = 0;
    std::size_t interruptAt = 0;
    bool innerPoll(std::int64_t doneNow, std::int64_t totalNow) override {
        done.push_back(doneNow);
        total = totalNow;
        if (done.size() == interruptAt) setInterrupted();
        return interrupted();
    }
};

class ReplayTest : public ::testing::Test {
protected:
    void record(const std::vector<RecordedRun>& runs, ProgramState* into = nullptr) {
        ProgramState& st = into ? *into : s.state;
        st.historyCount = 0;
        for (const RecordedRun& run : runs) {
            HistoryEntry& e = st.historyLog.entries[std::size_t(++st.historyCount)];
            e = HistoryEntry{run.rules, int(run.ants.size()), run.shift, run.iterations};
            for (std::size_t i = 0; i < run.ants.size(); ++i) st.historyLog.antStart(st.historyCount, int(i + 1)) = run.ants[i];
        }
    }

    // The picture the runs make when run one after another on a fresh field.
    std::vector<std::uint8_t> runDirectly(const std::vector<RecordedRun>& runs, std::size_t count, std::int64_t lastIterations) {
        Session ref;
        ProgramState& st = ref.state;
        st.stepDelay = 0;
        st.cleanserInterval = s.state.cleanserInterval;
        drawArenaBorder(st, ref.screen);
        for (std::size_t k = 0; k < count; ++k) {
            const RecordedRun& run = runs[k];
            st.ruleSetText = run.rules;
            splitRuleSet(st, st.ruleSetText);
            st.antCount = int(run.ants.size());
            st.colourShift = run.shift;
            for (int i = 1; i <= st.antCount; ++i) {
                const AntStart& a = run.ants[std::size_t(i - 1)];
                st.antTable.ants[std::size_t(i)] = Ant{a.x, a.y, a.heading};
                ref.screen.setPixel(a.x, a.y, 0);
            }
            std::int64_t n = k + 1 == count ? lastIterations : run.iterations;
            for (std::int64_t it = 1; it <= n; ++it) {
                antStep(st, ref.screen, ref.platform);
                if (st.cleanserInterval != 0 && it % st.cleanserInterval == 0) cleanserPass(st, ref.screen);
            }
        }
        return arena(ref);
    }

    // The pixels below the two text rows.
    static std::vector<std::uint8_t> arena(const Session& session) {
        const std::uint8_t* p = session.screen.pixels();
        std::size_t from = std::size_t(32) * session.screen.width();
        return std::vector<std::uint8_t>(p + from, p + std::size_t(session.screen.width()) * session.screen.height());
    }

    Section run(Section section) { return runSection(s.ctx, section); }

    Session s;
};

TEST_F(ReplayTest, RebuildsThePictureAndLeavesTheLastRunReadyToContinue) {
    s.state.cleanserInterval = 70;
    record(fiveRuns);
    s.state.fastReplay = 1;
    s.state.unNewCount = 4;
    s.platform.waitPolls(1000000);
    EXPECT_EQ(run(Section::replayStart), Section::historyMenu);
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 5, 500));
    const ProgramState& st = s.state;
    EXPECT_EQ(st.stepDelay, 128);
    EXPECT_EQ(st.unNewCount, 0);
    EXPECT_TRUE(st.runRecorded);
    EXPECT_EQ(st.runIterations, 500);
    EXPECT_EQ(st.iterations, 500);
    EXPECT_EQ(st.ruleSetText, "RLR");
    EXPECT_EQ(st.antCount, 2);
    EXPECT_EQ(s.text(1, 14), "(replaying history, F S for speed, any to pause)");
    EXPECT_EQ(s.text(2), "Rule: RLR               Ants: 2    Color shift: 0  Iterations: 444");
}

TEST_F(ReplayTest, WholeReplayWithoutKeysMatchesTheSection) {
    record(fiveRuns);
    s.state.fastReplay = 1;
    replayWholeHistory(s.state, s.screen, s.platform);  // an empty script: any poll would throw
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 5, 500));
    EXPECT_EQ(s.state.stepDelay, 128);
}

// A fast replay looks at the keyboard only at multiples of 111 within each entry: the key waits.
TEST_F(ReplayTest, HaltInAFastReplayCutsTheLogAndTheRunContinues) {
    record(fiveRuns);
    s.state.fastReplay = 1;
    s.platform.waitPolls(6).key('x');  // polls at 111..444 of entry 1, then 111, 222, 333 of entry 2
    EXPECT_EQ(run(Section::replayStart), Section::replayPaused);
    EXPECT_EQ(s.state.replayEntry, 2);
    EXPECT_EQ(s.state.iterations, 333);
    s.platform.key('h');
    EXPECT_EQ(run(Section::replayPaused), Section::historyMenu);
    EXPECT_EQ(s.text(1, 14), "History reset to this point");
    EXPECT_EQ(s.state.historyCount, 2);
    EXPECT_EQ(s.state.historyLog.entries[2].iterations, 333);
    EXPECT_TRUE(s.state.runRecorded);
    EXPECT_EQ(s.state.runIterations, 333);
    EXPECT_EQ(s.state.stepDelay, 128);
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 2, 333));

    // Continuing the run from where the replay stopped gives the picture of the uninterrupted run.
    s.state.stepDelay = 0;
    for (int i = 0; i < 167; ++i) antStep(s.state, s.screen, s.platform);
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 2, 500));
}

TEST_F(ReplayTest, SpeedKeysChangeTheRefreshAndAreUndoneAtTheEnd) {
    record({{"RL", 0, 300, {{400, 300, 0}}}});
    s.state.stepDelay = 128;
    // F, F: 32, the number still shows every iteration; a third F: 16, only at multiples of 111.
    std::string atThree, at150;
    s.platform.key('f').key('F').waitUntil([&] {
        if (s.state.iterations == 3) atThree = s.text(2, 63);
        return !atThree.empty();
    });
    s.platform.key('f').waitUntil([&] {
        if (s.state.iterations == 150) at150 = s.text(2, 63);
        return !at150.empty();
    });
    s.platform.waitPolls(1000);
    EXPECT_EQ(run(Section::replayStart), Section::historyMenu);
    EXPECT_EQ(atThree, " 3");
    EXPECT_EQ(at150, " 111");
    EXPECT_EQ(s.state.slowRefresh, 0);
    EXPECT_EQ(s.text(2, 63), " 222");
    EXPECT_EQ(s.state.stepDelay, 128);
}

TEST_F(ReplayTest, DeclinedExitResumesTheRunningReplay) {
    record(fiveRuns);
    s.state.fastReplay = 1;
    s.platform.waitPolls(2).closeRequest();
    EXPECT_EQ(run(Section::replayStart), Section::exitConfirm);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::replayrecover1);
    s.screen.locate(1, 14);
    s.screen.print("Are you sure?");
    s.platform.waitPolls(1000000);
    EXPECT_EQ(run(Section::replayRunning), Section::historyMenu);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::empty);
    EXPECT_EQ(s.text(1, 14), "(replaying history, F S for speed, any to pause)");
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 5, 500));
}

TEST_F(ReplayTest, DeclinedExitReturnsToThePausedReplay) {
    record(fiveRuns);
    s.platform.key('p');
    EXPECT_EQ(run(Section::replayStart), Section::replayPaused);
    s.platform.closeRequest();
    EXPECT_EQ(run(Section::replayPaused), Section::exitConfirm);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::replayrecover2);
    s.platform.key('g').waitPolls(1000000);
    s.state.stepDelay = 0;  // so that the rest of this normal replay takes no virtual time
    EXPECT_EQ(run(Section::replayPaused), Section::historyMenu);
    EXPECT_EQ(arena(s), runDirectly(fiveRuns, 5, 500));
}

// An edited file may place an ant anywhere; the replay takes it round the torus into the arena.
TEST_F(ReplayTest, StartOutsideTheArenaStepsAsRecordedAndSafely) {
    const std::vector<RecordedRun> stray = {{"RL", 0, 1000, {{9999, -70, 1}, {400, 9999, 0}, {400, 300, 0}}}};
    record(stray);
    s.state.fastReplay = 1;
    replayWholeHistory(s.state, s.screen, s.platform);
    // The same picture as stepping the recorded ants directly, and nothing outside the frame.
    EXPECT_EQ(arena(s), runDirectly(stray, 1, 1000));
    const Arena& a = s.state.arena;
    for (int y = 32; y < s.screen.height(); ++y) {
        for (int x = 0; x < s.screen.width(); ++x) {
            if (x < a.left || x > a.right || y < a.top || y > a.bottom) {
                ASSERT_EQ(s.screen.pixel(x, y), 0) << x << "," << y;
            }
        }
    }
}

TEST_F(ReplayTest, RepaintsTheStartPatternOnlyWhenOnScreen) {
    s.state.startPattern.patternEntries[1] = "F 100 100 120 120 4";
    s.state.patternCount = 1;
    for (int onScreen : {0, 1}) {
        record({{"RL", 0, 10, {{400, 300, 0}}}});
        s.state.patternOnScreen = onScreen;
        s.state.fastReplay = 1;
        replayWholeHistory(s.state, s.screen, s.platform);
        EXPECT_EQ(s.screen.pixel(110, 110), onScreen == 1 ? 4 : 0);
    }
}

// Long entries of one and of many ants, with and without a cleanser and a stray ant: a fast replay
// with keys that steps the iterations between polls in one go leaves what one polling at every
// multiple of 111 leaves (a condition in the script makes every poll count): screen, counters,
// polls; and the halt lands on the same iteration.
TEST_F(ReplayTest, IterationsBetweenPollsLeaveWhatPollingEachTimeLeaves) {
    const std::vector<RecordedRun> longRuns = {
        {"RL", 0, 30000, {{400, 300, 0}}},
        {"LLRR:RL", 2, 2000, {{200, 200, 2}, {9999, 220, 3}, {420, 330, 0}, {500, 500, 1}, {600, 100, 2}}},
        {"LRRRRRLLRRRLRLLR", 0, 20000, {{401, 301, 1}}},
    };
    struct Case {
        std::int32_t cleanser;
        long polls;  // before the key that pauses; 0: none, the replay ends
    } cases[] = {{0, 0}, {70, 0}, {0, 200}, {0, 290}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cleanser) + " polls " + std::to_string(c.polls));
        Session byPoll;
        for (Session* run : {&s, &byPoll}) {
            record(longRuns, &run->state);
            run->state.cleanserInterval = c.cleanser;
            run->state.fastReplay = 1;
            run->screen.clear();
        }
        const long pollsBefore = s.platform.polls();
        const long polls = c.polls == 0 ? 1000000 : c.polls;
        s.platform.waitPolls(polls).key('x');
        auto counted = std::make_shared<long>(0);
        byPoll.platform.waitUntil([counted, polls] { return ++*counted > polls; }).key('x');
        EXPECT_EQ(runSection(s.ctx, Section::replayStart), runSection(byPoll.ctx, Section::replayStart));
        EXPECT_EQ(s.state.replayEntry, byPoll.state.replayEntry);
        EXPECT_EQ(s.state.iterations, byPoll.state.iterations);
        EXPECT_EQ(s.platform.polls() - pollsBefore, byPoll.platform.polls());
        EXPECT_TRUE(std::equal(s.screen.pixels(), s.screen.pixels() + 800 * 600, byPoll.screen.pixels()));
        EXPECT_EQ(s.row(2), byPoll.row(2));
        while (!s.platform.scriptDone()) s.platform.pollKey();
    }
}

// Progress counts ant-steps: an entry of 200 ants weighs 200 times one of one ant over as many
// iterations. A fast replay with keys shows its share on the platform, and takes it down at the end.
// An edited file may ask for runs at the edge of 64 bits: the ant-step tally saturates instead of
// overflowing (the sanitizer build catches an overflow), and a stop point still stops the replay.
TEST_F(ReplayTest, ProgressOfRunsAtTheEdgeOf64BitsSaturates) {
    std::vector<AntStart> many;
    for (int i = 0; i < maxAnts; ++i) many.push_back(AntStart{100 + 3 * i, 100 + i, i % 4});
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 5;
    record({{"RL", 0, huge, many}, {"LLRR", 0, huge, many}});
    SeenPoller seen;
    seen.stopAt = 3000;
    s.state.fastReplay = 1;
    startReplay(s.state, s.screen, s.platform);
    EXPECT_EQ(runReplay(s.state, s.screen, s.platform, false, &seen), ReplayStop::paused);
    EXPECT_EQ(s.state.replayIteration, 3000);
    EXPECT_EQ(seen.total, std::numeric_limits<std::int64_t>::max());
    ASSERT_FALSE(seen.done.empty());
    EXPECT_GE(seen.done.back(), 0);
}

TEST_F(ReplayTest, ProgressCountsAntStepsAndTheWindowShowsIt) {
    std::vector<AntStart> many;
    for (int i = 0; i < maxAnts; ++i) many.push_back(AntStart{100 + 3 * i, 100 + i, i % 4});
    const std::vector<RecordedRun> runs = {{"RL", 0, 10000, {{400, 300, 0}}}, {"RL", 0, 100000, many}};
    record(runs);
    SeenPoller seen;
    s.state.fastReplay = 1;
    replayWholeHistory(s.state, s.screen, s.platform, &seen);
    EXPECT_EQ(seen.total, 10000 + 100000 * maxAnts);
    ASSERT_FALSE(seen.done.empty());
    EXPECT_TRUE(std::is_sorted(seen.done.begin(), seen.done.end()));
    EXPECT_EQ(seen.done.back(), seen.total);
    // Entry 1 ends at 10000 of 20010000 ant-steps, not at a tenth of the iterations.
    EXPECT_NE(std::find(seen.done.begin(), seen.done.end(), 10000), seen.done.end());
    EXPECT_GT(seen.done.size(), 5u);  // reports along the entry of many ants too

    std::vector<double> shown;
    s.state.fastReplay = 1;
    s.platform.waitUntil([&] {
        if (s.platform.progress() >= 0 && (shown.empty() || shown.back() != s.platform.progress()))
            shown.push_back(s.platform.progress());
        return s.state.replayEntry == 2 && s.state.replayIteration >= 90000;
    }).waitPolls(1000000);
    EXPECT_EQ(run(Section::replayStart), Section::historyMenu);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.front(), 0.01);
    EXPECT_GT(shown.back(), 0.8);
    EXPECT_EQ(s.platform.progress(), -1);
}

// The cleanser's passes are work too: with a pass every iteration over the arena's cells, the
// polls come every few iterations (not every million), the total counts them, and an interrupt
// ends such a replay at once.
TEST_F(ReplayTest, CleanserPassesCountAsWorkBetweenPolls) {
    const std::int64_t cells = std::int64_t(s.state.arena.right - s.state.arena.left - 1) *
                               (s.state.arena.bottom - s.state.arena.top - 1);
    const std::int64_t iterations = 500'000'000;
    const struct {
        std::int32_t cleanser;
        std::int64_t total;
    } cases[] = {{1, iterations + iterations * cells / cellsPerAntStep},
                 {-1000, iterations + iterations / 1000 * cells / cellsPerAntStep}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cleanser);
        s.state.cleanserInterval = c.cleanser;
        record({{"RL", 0, iterations, {{400, 300, 0}}}});
        EXPECT_EQ(replayWork(s.state), c.total);
        SeenPoller seen;
        seen.interruptAt = 3;
        s.state.fastReplay = 1;
        startReplay(s.state, s.screen, s.platform);
        EXPECT_EQ(runReplay(s.state, s.screen, s.platform, false, &seen), ReplayStop::interrupted);
        EXPECT_EQ(seen.total, c.total);
        // Two polls of about a million ant-steps of work each.
        EXPECT_LE(seen.done.back(), 3 * (std::int64_t(1) << 20));
        EXPECT_GE(seen.done.back(), std::int64_t(1) << 20);
        EXPECT_LT(s.state.replayIteration, c.cleanser == 1 ? 100 : 4'000'000);
    }
}

// An interrupted replay returns at that poll with its working values as they stand (at an entry's
// start, at its end, inside a run of many ants, and on a stop point), and a replay that goes on
// from there ends on the picture and counters of one never interrupted.
TEST_F(ReplayTest, AnInterruptedReplayGoesOnFromWhereItStopped) {
    std::vector<AntStart> many;
    for (int i = 0; i < 50; ++i) many.push_back(AntStart{100 + 7 * i, 150 + 3 * i, i % 4});
    const std::vector<RecordedRun> runs = {{"RL", 0, 10000, {{400, 300, 0}}}, {"LLRR", 2, 300000, many}};
    Session whole;
    record(runs, &whole.state);
    whole.state.fastReplay = 1;
    EXPECT_EQ(replayWholeHistory(whole.state, whole.screen, whole.platform), ReplayStop::finished);
    // Entry 2 polls every 20971 iterations (1048576 ant-steps of 50 ants); poll 1 is entry 1's
    // start, 2 its end, 3 entry 2's start, 4 its first poll inside.
    struct Case {
        std::size_t interruptAt;
        std::int64_t stopAt;
        int entry;
        std::int64_t iteration;
    } cases[] = {{1, 0, 1, 0}, {2, 0, 1, 10000}, {3, 0, 2, 0}, {4, 0, 2, 20971}, {4, 10000 + 20971, 2, 20971}};
    for (const Case& c : cases) {
        SCOPED_TRACE("poll " + std::to_string(c.interruptAt) + " stop at " + std::to_string(c.stopAt));
        Session at;
        record(runs, &at.state);
        at.state.fastReplay = 1;
        SeenPoller poller;
        poller.interruptAt = c.interruptAt;
        poller.stopAt = c.stopAt;
        startReplay(at.state, at.screen, at.platform);
        // On a stop point the replay stops there first, and is interrupted at the next poll.
        const ReplayStop first = c.stopAt > 0 ? ReplayStop::paused : ReplayStop::interrupted;
        EXPECT_EQ(runReplay(at.state, at.screen, at.platform, false, &poller), first);
        EXPECT_EQ(at.state.replayEntry, c.entry);
        EXPECT_EQ(at.state.replayIteration, c.iteration);
        EXPECT_EQ(runReplay(at.state, at.screen, at.platform, false, &poller), ReplayStop::interrupted);
        EXPECT_EQ(at.state.replayIteration, c.iteration);
        poller.resetInterrupted();
        poller.interruptAt = 0;
        poller.stopAt = 0;
        EXPECT_EQ(runReplay(at.state, at.screen, at.platform, false, &poller), ReplayStop::finished);
        finishReplay(at.state);
        EXPECT_EQ(at.state.runIterations, whole.state.runIterations);
        EXPECT_EQ(at.state.iterations, whole.state.iterations);
        EXPECT_TRUE(std::equal(at.screen.pixels(), at.screen.pixels() + 800 * 600, whole.screen.pixels()));
        EXPECT_EQ(at.row(2), whole.row(2));
    }
}

}  // namespace
}  // namespace virn
