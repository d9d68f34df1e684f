// The highway watch: moves undone exactly, the note for Langton's ant's highway on the arena and
// its end at the wall, the runs it leaves alone, and a run loop that shows the same picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/highway_watch.h"
#include "engine/run_loop.h"
#include "engine/rule_set.h"
#include "tests/support/session.h"

namespace virn {
namespace {

constexpr const char* rlNote = "highway 104 moves, drift -2 2, from move 9976";

struct HighwayWatchFixture : ::testing::Test {
    testing::Session s;
    StepPlan plan;

    // One run of `ants` ants from the arena's centre, heading `heading`, on the cleared arena.
    void startRun(const char* rules, int ants = 1, int colourShift = 0, int heading = 0) {
        s.state.ruleSetText = rules;
        splitRuleSet(s.state, rules);
        ASSERT_GE(s.state.ruleTable.ruleCount, 1);
        s.state.antCount = ants;
        s.state.colourShift = colourShift;
        s.state.stepDelay = 0;
        for (int i = 1; i <= ants; ++i)
            s.state.antTable.ants[std::size_t(i)] = Ant{s.state.arena.centreX + 5 * (i - 1), s.state.arena.centreY, heading};
        s.state.iterations = 0;
        s.state.runIterations = 0;
        drawArenaBorder(s.state, s.screen);
        makeStepPlan(plan, s.state, s.screen);
    }
    // Steps `passes` iterations as the run loop counts them; returns the wall hit of the last.
    int step(long passes, bool stopAtWall = false) {
        int wallHit = 0;
        const long made = stepPasses(plan, s.screen, passes, stopAtWall, wallHit);
        s.state.runIterations += made;
        lastMade = made;
        return wallHit;
    }
    std::string note() const { return s.state.highwayNote.text; }
    long lastMade = 0;
};

TEST_F(HighwayWatchFixture, MovesUndoneGiveBackTheFieldAndTheAnt) {
    struct Case {
        const char* rule;
        int shift;
    } cases[] = {{"RL", 0}, {"LLRR", 3}, {"LRRRRRLLRRRLRLLR", 0}, {"LRRRRRLLRRRLRLLR", 1}, {"FBLRB", 7}, {"BR", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        startRun(c.rule, 1, c.shift, 2);
        const Arena& a = s.state.arena;
        const int states = int(std::string(c.rule).size());
        seedRandom(s.state, 7);
        for (int y = a.top + 1; y < a.bottom; ++y)
            for (int x = a.left + 1; x < a.right; ++x)
                s.screen.setPixel(x, y, stateColour(int(randomNumber(s.state) * states), c.shift));
        const std::vector<std::uint8_t> before(s.screen.pixels(), s.screen.pixels() + 800 * 600);
        const Ant start = s.state.antTable.ants[1];
        ASSERT_EQ(step(4000, true), 0) << "the ant must not reach the wall";
        ASSERT_EQ(lastMade, 4000);
        Ant& ant = s.state.antTable.ants[1];
        const MoveUndo undo(c.rule, states, c.shift);
        std::vector<std::uint8_t> headings(4000);
        ASSERT_EQ(undo.undo(ant, s.screen.pixels(), 800, a, 4000, headings.data() + 4000), 4000);
        EXPECT_EQ(ant.x, start.x);
        EXPECT_EQ(ant.y, start.y);
        EXPECT_EQ(ant.heading, start.heading);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.screen.pixels()));
    }
}

TEST_F(HighwayWatchFixture, AMoveThatWrappedIsNotUndone) {
    startRun("RL");
    Ant& ant = s.state.antTable.ants[1];
    ant = Ant{s.state.arena.right - 1, s.state.arena.centreY, 0};  // R turns it right, onto the wall
    ASSERT_EQ(step(1), 1);
    const Ant after = ant;
    std::uint8_t heading = 9;
    EXPECT_EQ(MoveUndo("RL", 2, 0).undo(ant, s.screen.pixels(), 800, s.state.arena, 1, &heading + 1), 0);
    EXPECT_EQ(heading, 9);
    EXPECT_EQ(ant.x, after.x);
    EXPECT_EQ(ant.heading, after.heading);
    EXPECT_EQ(s.screen.pixel(s.state.arena.right - 1, s.state.arena.centreY), 1);
}

TEST_F(HighwayWatchFixture, LangtonsAntHighwayIsNamedUntilTheWall) {
    struct Case {
        int shift, heading;
        const char* note;
    } cases[] = {{0, 0, rlNote}, {3, 0, rlNote}, {0, 1, "highway 104 moves, drift -2 -2, from move 9976"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        s.screen.clear();
        startRun("RL", 1, c.shift, c.heading);
        HighwayWatch watch(s.state, plan, s.screen);
        ASSERT_TRUE(watch.active());
        step(9000);
        EXPECT_FALSE(watch.check());  // still in the chaos
        EXPECT_EQ(note(), "");
        step(3000);
        EXPECT_TRUE(watch.check());
        EXPECT_EQ(note(), c.note);
        // Every pass up to the first wrap keeps the note; the pass that wraps ends it.
        for (int wrapped = 0; !wrapped;) {
            wrapped = step(1);
            watch.afterPasses();
            EXPECT_EQ(note(), wrapped ? "" : c.note) << "at move " << s.state.runIterations;
            if (wrapped) {
                EXPECT_FALSE(watch.check());
            }
        }
        EXPECT_LT(s.state.runIterations, 40000);
    }
}

// An onset search longer than a check may undo goes on at the next checks, and only its end
// shows the note.
TEST_F(HighwayWatchFixture, ALongOnsetSearchGoesOnAtTheNextChecks) {
    startRun("RL");
    // From near the top right corner the highway runs down to the left for longer than a window.
    s.state.antTable.ants[1] = Ant{s.state.arena.right - 100, s.state.arena.top + 100, 0};
    HighwayWatch watch(s.state, plan, s.screen, 500);
    ASSERT_EQ(step(9976 + HighwayWatch::window + 3000), 0);
    int checks = 1;
    for (; !watch.check(); ++checks) {
        ASSERT_EQ(note(), "");
        ASSERT_LT(checks, 100);
    }
    EXPECT_GT(checks, 1);
    EXPECT_EQ(note(), rlNote);
}

TEST_F(HighwayWatchFixture, NoNoteWithoutASingleAntOnAFieldOfItsOwn) {
    struct Case {
        const char* why;
        int ants;
        std::int32_t cleanser;
        bool watching;
    } cases[] = {{"two ants", 2, 0, true}, {"a cleanser", 1, 1000000, true}, {"watching off", 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        s.screen.clear();
        s.state.cleanserInterval = c.cleanser;
        s.state.highwayNote.watching = c.watching;
        startRun("RL", c.ants);
        HighwayWatch watch(s.state, plan, s.screen);
        EXPECT_FALSE(watch.active());
        step(12000);
        EXPECT_FALSE(watch.check());
        EXPECT_EQ(note(), "");
    }
    s.state.cleanserInterval = 0;
    s.state.highwayNote.watching = true;
}

// The run loop entered again at move 11000: its first check names the highway, the pass that
// wraps at the wall clears it, and the pause leaves no note behind.
TEST_F(HighwayWatchFixture, TheRunLoopKeepsTheNoteAndItsPictureIsUnchanged) {
    auto runTo = [&](std::int32_t pause, std::vector<std::string>* seen) {
        s.platform.waitUntil([&, seen, pause] {
            if (seen) seen->push_back(s.state.wallHit ? "wall" : note());
            return s.state.iterations >= pause;
        });
        s.platform.key('x');
        return runLoop(s.state, s.screen, s.platform);
    };
    std::vector<std::uint8_t> pictures[2];
    for (bool watching : {true, false}) {
        s.screen.clear();
        s.state.highwayNote.watching = watching;
        startRun("RL");
        ASSERT_EQ(runTo(11000, nullptr), RunStop::paused);
        std::vector<std::string> seen;
        ASSERT_EQ(runTo(40000, &seen), RunStop::paused);
        EXPECT_EQ(note(), "");
        pictures[watching ? 0 : 1].assign(s.screen.pixels(), s.screen.pixels() + 800 * 600);
        if (!watching) continue;
        const auto first = std::find(seen.begin(), seen.end(), rlNote);
        ASSERT_NE(first, seen.end());
        EXPECT_LE(first - seen.begin(), 2 * HighwayWatch::firstCheckAfter);
        const auto wall = std::find(first, seen.end(), "wall");
        ASSERT_NE(wall, seen.end());
        EXPECT_TRUE(std::all_of(first, wall, [](const std::string& n) { return n == rlNote; }));
        EXPECT_EQ(std::find(wall + 1, seen.end(), rlNote), seen.end());
    }
    s.state.highwayNote.watching = true;
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
}  // namespace virn
