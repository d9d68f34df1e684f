// The run loop on the headless platform: status line, refresh rules, speed keys, pauses, the
// counter's wrap and the cleanser's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/rule_set.h"
#include "engine/run_loop.h"
#include "dialogue/sections.h"
#include "tests/support/session.h"

namespace virn {
namespace {

struct RunLoopFixture : ::testing::Test {
    testing::Session s;

    // A run as the rule prompt leaves it: rules split, ants placed, counters cleared.
    void startRun(const char* rules, int ants = 1, int colourShift = 0) {
        s.state.ruleSetText = rules;
        splitRuleSet(s.state, rules);
        ASSERT_GE(s.state.ruleTable.ruleCount, 1);
        s.state.statusOffset = std::max(0, int(s.state.ruleSetText.size()) - 16);
        s.state.antCount = ants;
        s.state.colourShift = colourShift;
        for (int i = 1; i <= ants; ++i)
            s.state.antTable.ants[std::size_t(i)] = Ant{s.state.arena.centreX + 3 * (i - 1), s.state.arena.centreY, 0};
        s.state.iterations = 0;
        s.state.runIterations = 0;
        s.state.iterationOverflow = 0;
        drawArenaBorder(s.state, s.screen);
    }
    // Calls `look` at each of the next `passes` polls (after passes 1, 2, ...), then presses `k`
    // at the last of them.
    void watch(int passes, std::function<void(int pass)> look, Key k = Key::character('x')) {
        auto count = std::make_shared<int>(0);
        s.platform.waitUntil([count, passes, look] {
            look(++*count);
            return *count >= passes;
        });
        s.platform.key(k);
    }
    Section run() { return runLoopSection(s.ctx); }
    // Throws away what is left of the script, for the next case of a table.
    void drain() {
        while (!s.platform.scriptDone()) s.platform.pollKey();
    }
    // The number field: 12 characters from column off + 63.
    std::string field() const { return s.row(2).substr(std::size_t(s.state.statusOffset + 62), 12); }
};

TEST_F(RunLoopFixture, StatusLineTextsAndColumns) {
    struct Case {
        const char* rules;
        int antColumn;
    } cases[] = {{"LR:LLR", 25}, {"LLLLLLLLLLLLLLLL", 25}, {"LRLRLRLRLR:LRLRLRLRL", 29}};
    for (const Case& c : cases) {
        startRun(c.rules, 5, 3);
        s.state.stepDelay = 0;  // fast refresh: the field keeps the 0 printed on entry
        s.platform.key('x');
        EXPECT_EQ(run(), Section::pausedMenu);
        EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::reentermainloop);
        EXPECT_EQ(s.text(1), "*** VIRN *** (press F S for speed, any to pause)");
        const std::string row = s.row(2);
        EXPECT_EQ(row.substr(0, 6 + std::string(c.rules).size()), std::string("Rule: ") + c.rules);
        const std::size_t off = std::size_t(c.antColumn - 25);
        EXPECT_EQ(row.substr(24 + off, 8), "Ants: 5 ") << c.rules;
        EXPECT_EQ(row.substr(35 + off, 15), "Color shift: 3 ") << c.rules;
        EXPECT_EQ(row.substr(51 + off, 14), "Iterations: 0 ") << c.rules;
        EXPECT_EQ(s.state.iterations, 1);
    }
}

TEST_F(RunLoopFixture, SlowSpeedRefreshesEveryPass) {
    startRun("RL");
    s.state.stepDelay = 32;
    std::vector<std::string> seen;
    watch(5, [&](int) { seen.push_back(field()); });
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(seen, (std::vector<std::string>{" 1          ", " 2          ", " 3          ", " 4          ",
                                              " 5          "}));
    EXPECT_EQ(s.state.slowRefresh, 1);
}

TEST_F(RunLoopFixture, FastSpeedRefreshesAtMultiplesOf111) {
    startRun("RL");
    s.state.stepDelay = 31;
    std::vector<std::string> seen(400);
    watch(333, [&](int pass) { seen[std::size_t(pass)] = field(); });
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(s.state.slowRefresh, 0);
    EXPECT_EQ(seen[1], " 0          ");
    EXPECT_EQ(seen[110], " 0          ");
    EXPECT_EQ(seen[111], " 111        ");
    EXPECT_EQ(seen[221], " 111        ");
    EXPECT_EQ(seen[222], " 222        ");
    EXPECT_EQ(seen[333], " 333        ");
}

TEST_F(RunLoopFixture, SpeedKeys) {
    struct Case {
        std::int32_t delay;
        std::string keys;
        std::int32_t after;
        int slowRefresh;
    } cases[] = {
        {128, "FF", 32, 1}, {128, "FFF", 16, 0}, {128, "FFFFFFFFF", 0, 0}, {1, "F", 0, 0}, {0, "F", 0, 0},
        {3, "F", 2, 0}, {5, "F", 2, 0}, {15, "F", 8, 0}, {61, "F", 30, 0}, {0, "S", 1, 0}, {16, "S", 32, 1},
        {1048576, "S", 2000000, 1}, {2000000, "S", 2000000, 1}, {2000000, std::string(22, 'F'), 0, 0},
        {2000000, std::string(21, 'F'), 1, 0}, {128, "ff", 32, 1}, {0, "ss", 2, 0},
    };
    for (const Case& c : cases) {
        startRun("RL");
        s.state.stepDelay = c.delay;
        s.platform.keys(c.keys).key('x');
        EXPECT_EQ(run(), Section::pausedMenu);
        EXPECT_EQ(s.state.stepDelay, c.after) << c.delay << " " << c.keys;
        EXPECT_EQ(s.state.slowRefresh, c.slowRefresh) << c.delay << " " << c.keys;
        EXPECT_EQ(s.state.iterations, int(c.keys.size()) + 1) << "each speed key is used up and the run goes on";
    }
}

TEST_F(RunLoopFixture, KeysThatLeaveTheLoop) {
    struct Case {
        Key key;
        Section next;
    } cases[] = {{Key::character('x'), Section::pausedMenu}, {Key::character(' '), Section::pausedMenu},
                 {Key::extendedKey('H'), Section::pausedMenu}, {Key::closeRequest(), Section::exitConfirm}};
    for (const Case& c : cases) {
        startRun("RL");
        s.platform.waitPolls(3).key(c.key);
        EXPECT_EQ(run(), c.next);
        EXPECT_EQ(s.state.iterations, 4);
    }
}

TEST_F(RunLoopFixture, PauseAtIterationShowsItAndDoesNotRepeatOnContinuing) {
    startRun("RL");
    s.state.pauseAtIteration = 500;
    s.platform.waitPolls(499).key('F').waitPolls(1000).key('x');
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(s.state.iterations, 500);
    EXPECT_EQ(field(), " 500        ");
    EXPECT_EQ(s.state.stepDelay, 128) << "a key in the pass of a pause is lost";
    EXPECT_EQ(run(), Section::pausedMenu);  // continuing
    EXPECT_EQ(s.state.iterations, 1501);
    EXPECT_EQ(s.state.runIterations, 1501);
}

TEST_F(RunLoopFixture, WallHitPausesOnlyWhenAsked) {
    for (int asked : {1, 0}) {
        startRun("FL");  // straight on over empty cells
        s.state.stepDelay = 0;
        s.state.antTable.ants[1] = Ant{s.state.arena.right - 11, 300, 1};
        s.state.pauseOnWallHit = asked;
        s.platform.waitPolls(99).key('x');
        EXPECT_EQ(run(), Section::pausedMenu);
        EXPECT_EQ(s.state.iterations, asked ? 11 : 100);
        EXPECT_EQ(s.state.wallHit == 1, asked == 1);
        drain();
    }
}

TEST_F(RunLoopFixture, CounterWrapsShowsOFAndTheTrueCountGoesOn) {
    startRun("RL");
    s.state.stepDelay = 0;
    s.state.iterations = 2147483645;
    s.state.runIterations = 2147483645;
    s.state.cleanserInterval = 100;
    s.screen.setPixel(100, 100, 15);
    std::vector<std::string> rows(400);
    std::vector<int> marker(400);
    watch(301, [&](int pass) {
        rows[std::size_t(pass)] = s.row(2);
        marker[std::size_t(pass)] = s.screen.pixel(100, 100);
    });
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(s.state.iterations, 300);
    EXPECT_EQ(s.state.iterationOverflow, 1);
    EXPECT_EQ(s.state.runIterations, 2147483946LL);
    EXPECT_EQ(rows[1].substr(74, 2), "  ");                  // 2147483646: no wrap yet
    EXPECT_EQ(rows[2].substr(62, 12), std::string(12, ' '));  // 1: the old number erased
    EXPECT_EQ(rows[2].substr(74, 2), "OF");
    EXPECT_EQ(rows[112].substr(62, 12), " 111        ");  // pass 112 counts 111
    EXPECT_EQ(rows[301].substr(62, 14), " 222        OF");
    // The cleanser follows the new count: passes at 100, 200 and 300.
    EXPECT_EQ(marker[100], 15);
    EXPECT_EQ(marker[101], 14);
    EXPECT_EQ(marker[201], 13);
    EXPECT_EQ(marker[301], 12);
}

// The one count of iterations that the run loop, the replay and the atlas share: one at a time
// or many at once, the counter's wrap lands where counting one by one would have left it.
TEST(CountIterations, WrapsAsCountingOneByOneWould) {
    constexpr std::int64_t cycle = iterationWrap - 1;  // the counter runs 1 .. 2147483646
    const struct {
        std::int32_t from;
        std::int64_t count;
        std::int32_t expected;
        bool wrapped;
    } cases[] = {
        {0, 1, 1, false},
        {2147483645, 1, 2147483646, false},
        {2147483646, 1, 1, true},
        {2147483640, 10, 4, true},
        {1, 2 * cycle, 1, true},
        {5, 3 * cycle + 2, 7, true},
        {-3, 4, 1, false},
    };
    for (const auto& c : cases) {
        auto s = std::make_unique<ProgramState>();  // its tables are too large for the stack
        s->antCount = 3;
        s->iterations = c.from;
        EXPECT_EQ(countIterations(*s, c.count), c.wrapped) << c.from << " + " << c.count;
        EXPECT_EQ(s->iterations, c.expected) << c.from << " + " << c.count;
        EXPECT_EQ(s->movesMade, std::uint64_t(3 * c.count));
    }
}

TEST_F(RunLoopFixture, OFMovesRightWithALongRuleSet) {
    startRun("LRLRLRLRLR:LRLRLRLRL");  // 20 characters: everything after it moves 4 columns
    s.state.iterations = 2147483646;
    s.platform.key('x');
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(s.state.iterations, 1);
    EXPECT_EQ(s.row(2).substr(55, 11), "Iterations:");
    EXPECT_EQ(s.row(2).substr(66, 12), " 1          ");  // the old number erased, 1 printed (slow refresh)
    EXPECT_EQ(s.row(2).substr(78, 2), "OF");
}

TEST_F(RunLoopFixture, CleanserRunsAtItsMultiplesBeforeThePauseTests) {
    struct Case {
        std::int32_t interval;
        int passes;
        int colour;
    } cases[] = {{0, 50, 15}, {1, 5, 10}, {100, 99, 15}, {100, 100, 14}, {100, 300, 12}};
    for (const Case& c : cases) {
        startRun("RL");
        s.state.stepDelay = 0;
        s.state.cleanserInterval = c.interval;
        s.state.pauseAtIteration = c.passes;
        s.screen.setPixel(100, 100, 15);
        s.platform.waitPolls(1000).key('x');
        EXPECT_EQ(run(), Section::pausedMenu);
        EXPECT_EQ(s.state.iterations, c.passes);
        EXPECT_EQ(s.screen.pixel(100, 100), c.colour) << c.interval << " after " << c.passes;
        drain();
    }
}

TEST_F(RunLoopFixture, NoRulesReturnsToTheRulePromptWithoutStepping) {
    startRun("RL");
    splitRuleSet(s.state, "LR:");
    ASSERT_EQ(s.state.ruleTable.ruleCount, 0);
    s.platform.key('x');
    EXPECT_EQ(run(), Section::rulePrompt);
    EXPECT_EQ(s.state.iterations, 0);
    EXPECT_EQ(s.state.antTable.ants[1].x, s.state.arena.centreX);
    EXPECT_EQ(s.platform.polls(), 0);
}

// At the slowest speed an iteration of 200 ants waits minutes; a key that arrives during the waits
// ends them, so the ants left move at once and the key pauses at the poll after that iteration.
TEST_F(RunLoopFixture, AKeyAtTheSlowestSpeedPausesAfterTheIterationWithoutFurtherWaits) {
    startRun("RL", maxAnts);
    s.state.stepDelay = maxStepDelay;
    const double wait = maxStepDelay * HeadlessPlatform::delayUnitSeconds;
    s.platform.waitUntilClock(maxAnts * wait + 1.5 * wait).key('x');  // during ant 2's wait of pass 2
    EXPECT_EQ(run(), Section::pausedMenu);
    EXPECT_EQ(s.state.iterations, 2);
    EXPECT_DOUBLE_EQ(s.platform.clock(), (maxAnts + 2) * wait);
    EXPECT_EQ(s.platform.polls(), 2);
}

// With no key due for many polls the loop steps the passes between them in one go; what it leaves
// must be what the loop leaves polling pass by pass (a condition in the script makes every poll
// count): the screen with the number, the counters, the ants and the wall hit. Cases cover the
// cleanser, the pause at an iteration, the wall hit pause, a stray ant and many ants.
TEST_F(RunLoopFixture, PassesBetweenPollsLeaveWhatPassByPassLeaves) {
    struct Case {
        const char* rules;
        int ants;
        std::int32_t cleanser, pauseAt;
        int pauseOnWall;
        int stray;  // 1: ant 1 starts outside the arena
        long polls;
    } cases[] = {
        {"RL", 1, 0, 0, 0, 0, 30000},      {"RL", 1, 0, 0, 1, 0, 200000},  // the highway reaches a wall
        {"RL", 1, 250, 0, 0, 0, 5000},     {"RL", 1, 0, 4321, 0, 0, 9000},
        {"LLRR:RL", 200, 0, 0, 0, 0, 500}, {"LLRR:RL", 200, 0, 0, 1, 0, 500},
        {"RL", 3, 0, 0, 0, 1, 3000},       {"LRRRRRLLRRRLRLLR", 200, 111, 0, 0, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules + std::string(" polls ") + std::to_string(c.polls));
        testing::Session byPass;
        for (testing::Session* run : {&s, &byPass}) {
            ProgramState& st = run->state;
            st.ruleSetText = c.rules;
            splitRuleSet(st, c.rules);
            st.antCount = c.ants;
            for (int i = 1; i <= c.ants; ++i)
                st.antTable.ants[std::size_t(i)] = Ant{st.arena.centreX + 3 * (i - 1) % 300, st.arena.centreY + i % 200, i % 4};
            if (c.stray) st.antTable.ants[1] = Ant{9999, 300, 0};
            st.iterations = 0;
            st.runIterations = 0;
            st.stepDelay = 0;
            st.cleanserInterval = c.cleanser;
            st.pauseAtIteration = c.pauseAt;
            st.pauseOnWallHit = c.pauseOnWall;
            run->screen.clear();
            drawArenaBorder(st, run->screen);
        }
        const long pollsBefore = s.platform.polls();
        s.platform.waitPolls(c.polls - 1).key('x');
        auto counted = std::make_shared<long>(0);
        byPass.platform.waitUntil([counted, polls = c.polls] { return ++*counted >= polls; }).key('x');
        EXPECT_EQ(runLoopSection(s.ctx), runLoopSection(byPass.ctx));
        EXPECT_EQ(s.state.iterations, byPass.state.iterations);
        EXPECT_EQ(s.state.runIterations, byPass.state.runIterations);
        EXPECT_EQ(s.state.wallHit, byPass.state.wallHit);
        EXPECT_EQ(s.platform.polls() - pollsBefore, byPass.platform.polls());
        EXPECT_TRUE(std::equal(s.screen.pixels(), s.screen.pixels() + 800 * 600, byPass.screen.pixels()));
        EXPECT_EQ(s.row(2), byPass.row(2));
        for (int i = 1; i <= c.ants; ++i) {
            EXPECT_EQ(s.state.antTable.ants[std::size_t(i)].x, byPass.state.antTable.ants[std::size_t(i)].x);
            EXPECT_EQ(s.state.antTable.ants[std::size_t(i)].y, byPass.state.antTable.ants[std::size_t(i)].y);
        }
        drain();
    }
}

}  // namespace
}  // namespace virn
