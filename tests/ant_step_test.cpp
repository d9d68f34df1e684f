// The ant step on the 800 x 600 field: moves, colour shifts, rule dealing, walls and stray ants.
#include "core/ant_step.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/rule_set.h"
#include "tests/support/session.h"

namespace virn {
namespace {

struct AntStepFixture : ::testing::Test {
    testing::Session s;
    void SetUp() override { s.state.stepDelay = 0; }

    void rules(const char* text, int colourShift = 0) {
        splitRuleSet(s.state, text);
        ASSERT_GE(s.state.ruleTable.ruleCount, 1) << text;
        s.state.colourShift = colourShift;
    }
    Ant& ant(int i) { return s.state.antTable.ants[std::size_t(i)]; }
    void place(int i, int x, int y, Heading h) {
        ant(i) = Ant{x, y, h};
        if (i > s.state.antCount) s.state.antCount = i;
    }
    void step() { antStep(s.state, s.screen, s.platform); }
};

TEST_F(AntStepFixture, OneMoveByLetterAndCell) {
    struct Case {
        const char* rule;
        int colourBefore;
        int colourAfter;
        Heading heading;
        int x, y;
    } cases[] = {
        {"RL", 0, 1, 1, 401, 300},   // Langton: empty cell, turn right
        {"RL", 1, 0, 3, 399, 300},   // colour 1: back to empty, turn left
        {"FL", 0, 1, 0, 400, 299},   // straight on
        {"BR", 0, 1, 2, 400, 301},   // turn back onto the cell it came from
        {"LLR", 1, 2, 3, 399, 300},  // state 1 advances to 2
        {"LLR", 2, 0, 1, 401, 300},  // the last state returns to empty
    };
    for (const Case& c : cases) {
        rules(c.rule);
        s.screen.setPixel(400, 300, c.colourBefore);
        place(1, 400, 300, 0);
        step();
        EXPECT_EQ(s.screen.pixel(400, 300), c.colourAfter) << c.rule << " on " << c.colourBefore;
        EXPECT_EQ(ant(1).heading, c.heading) << c.rule << " on " << c.colourBefore;
        EXPECT_EQ(ant(1).x, c.x) << c.rule << " on " << c.colourBefore;
        EXPECT_EQ(ant(1).y, c.y) << c.rule << " on " << c.colourBefore;
        EXPECT_EQ(s.state.wallHit, 0);
    }
}

TEST_F(AntStepFixture, WrapsAtEveryWallAndTheNextStepClearsTheHit) {
    const Arena& a = s.state.arena;
    struct Case {
        int x, y;
        Heading h;
        int wrappedX, wrappedY;
    } cases[] = {
        {a.right - 1, 300, 1, a.left + 1, 300},
        {a.left + 1, 300, 3, a.right - 1, 300},
        {400, a.top + 1, 0, 400, a.bottom - 1},
        {400, a.bottom - 1, 2, 400, a.top + 1},
    };
    rules("FL");
    for (const Case& c : cases) {
        s.screen.clear();
        place(1, c.x, c.y, c.h);
        step();
        EXPECT_EQ(ant(1).x, c.wrappedX);
        EXPECT_EQ(ant(1).y, c.wrappedY);
        EXPECT_EQ(s.state.wallHit, 1);
        step();  // on the fresh side, one more step inside
        EXPECT_EQ(s.state.wallHit, 0);
    }
    // The border itself is never painted by a wrapping ant.
    for (int x = a.left; x <= a.right; ++x) EXPECT_EQ(s.screen.pixel(x, a.top), 0);
}

TEST_F(AntStepFixture, ColourShiftChoosesWhichTrailsARuleSees) {
    // Shift 3: state 13 is painted in colour 1, and colour 1 reads back as state 15.
    EXPECT_EQ(stateColour(13, 3), 1);
    EXPECT_EQ(stateColour(12, 3), 15);
    EXPECT_EQ(stateColour(0, 3), 0);
    EXPECT_EQ(colourState(1, 3), 15);
    EXPECT_EQ(colourState(4, 3), 1);
    EXPECT_EQ(colourState(0, 3), 0);
    struct Case {
        const char* rule;
        int shift, colourBefore, colourAfter;
        Heading heading;
    } cases[] = {
        {"LLLLLLLLLLLLLLLR", 3, 1, 0, 1},  // state 15: the last letter, then back to empty
        {"RLLL", 3, 1, 4, 1},              // state 15 is beyond 4 states: empty, first letter
        {"RLL", 0, 9, 1, 1},               // an earlier run's colour 9 counts as empty
        {"LRRR", 3, 0, 4, 3},              // empty becomes state 1, painted colour 4
        {"LLLLLLLLLLLLRLLL", 3, 15, 1, 1}, // colour 15 = state 12 -> state 13, painted colour 1
    };
    for (const Case& c : cases) {
        rules(c.rule, c.shift);
        s.screen.setPixel(400, 300, c.colourBefore);
        place(1, 400, 300, 0);
        step();
        EXPECT_EQ(s.screen.pixel(400, 300), c.colourAfter) << c.rule;
        EXPECT_EQ(ant(1).heading, c.heading) << c.rule;
    }
}

TEST_F(AntStepFixture, RulesAreDealtToTheAntsInTurn) {
    rules("RL:LR");
    for (int i = 1; i <= 5; ++i) place(i, 100 + 10 * i, 300, 0);
    step();
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(ant(i).heading, i % 2 == 1 ? 1 : 3) << "ant " << i;
}

TEST_F(AntStepFixture, AntsMoveOneAfterAnotherSoSharedCellsAdvanceTwice) {
    rules("RLL");
    place(1, 400, 300, 0);
    place(2, 400, 300, 0);
    step();
    EXPECT_EQ(s.screen.pixel(400, 300), 2);
    EXPECT_EQ(ant(1).heading, 1);  // read empty: R
    EXPECT_EQ(ant(2).heading, 3);  // read state 1 written by ant 1: L
}

TEST_F(AntStepFixture, AntOutsideTheScreenStepsWithoutTouchingMemory) {
    rules("RL");
    std::vector<std::uint8_t> before(s.screen.pixels(), s.screen.pixels() + 800 * 600);
    place(1, 9999, 300, 0);    // reads as empty, turns right, wraps into the arena
    place(2, 400, 9999, 3);    // turns to up, stays outside below the screen
    place(3, -7, -9, 2);       // turns to left, wraps to the right side
    step();
    EXPECT_EQ(std::vector<std::uint8_t>(s.screen.pixels(), s.screen.pixels() + 800 * 600), before);
    EXPECT_EQ(ant(1).x, s.state.arena.left + 1);
    EXPECT_EQ(ant(2).y, 9998);
    EXPECT_EQ(ant(3).x, s.state.arena.right - 1);
    EXPECT_EQ(s.state.wallHit, 1);
    // Its writes are ignored, so it reads empty and turns right again: up, right, then down across
    // the bottom wall, which wraps it into the arena.
    for (int i = 0; i < 10; ++i) step();
    const Arena& a = s.state.arena;
    EXPECT_GT(ant(2).y, a.top);
    EXPECT_LT(ant(2).y, a.bottom);
}

TEST_F(AntStepFixture, AntsAtTheEdgesOfIntStepWithoutOverflow) {
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    const Arena& a = s.state.arena;
    // "RL" on an empty cell turns right: each heading below becomes the one after it.
    struct Case {
        int x, y;
        Heading heading;
        int x2, y2;
    } cases[] = {
        {most, 300, 0, a.left + 1, 300},     // moving right past int's end wraps into the arena
        {least, 300, 2, a.right - 1, 300},   // moving left past int's start
        {400, most, 1, 400, a.top + 1},      // moving down
        {400, least, 3, 400, a.bottom - 1},  // moving up
        {most, least, 3, most, a.bottom - 1},  // the other axis is left where it is
    };
    rules("RL");
    std::vector<std::uint8_t> before(s.screen.pixels(), s.screen.pixels() + 800 * 600);
    for (const Case& c : cases) {
        place(1, c.x, c.y, c.heading);
        step();
        EXPECT_EQ(ant(1).x, c.x2) << c.x << "," << c.y;
        EXPECT_EQ(ant(1).y, c.y2) << c.x << "," << c.y;
        EXPECT_EQ(s.state.wallHit, c.x2 != c.x || c.y2 != c.y ? 1 : 0) << c.x << "," << c.y;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(s.screen.pixels(), s.screen.pixels() + 800 * 600), before);
}

TEST_F(AntStepFixture, StepDelayFollowsEveryAntAndZeroWaitsNotAtAll) {
    rules("RL");
    for (int i = 1; i <= 3; ++i) place(i, 100 + 10 * i, 300, 0);
    s.state.stepDelay = 0;
    double start = s.platform.clock();
    step();
    EXPECT_EQ(s.platform.clock(), start);
    s.state.stepDelay = 1000;
    step();
    EXPECT_DOUBLE_EQ(s.platform.clock() - start, 3 * 1000 * HeadlessPlatform::delayUnitSeconds);
}

TEST_F(AntStepFixture, NoRulesMeansNoStep) {
    splitRuleSet(s.state, "L:R");
    ASSERT_EQ(s.state.ruleTable.ruleCount, 0);
    place(1, 400, 300, 0);
    step();
    EXPECT_EQ(ant(1).x, 400);
    EXPECT_EQ(s.screen.pixel(400, 300), 0);
}

}  // namespace
}  // namespace virn
