// The ant step on the 800 x 600 field: moves, colour shifts, rule dealing, walls and stray ants.
#include "engine/ant_step_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/rule_set.h"
#include "tests/support/one_iteration.h"
#include "tests/support/reference_step.h"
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

// How the engine steps: as stepPasses chooses, or always by one of the forms of the loop: the
// branching one, its rival (the lookup form for many ants, the pointer for one) or the one on a
// marked border (words for many ants, the pointer for one; plans with strays as chosen), whose
// words also by the leaf loop.
enum class Form { chosen, branching, rival, marked, leaf };

long advance(const StepPlan& plan, Screen& screen, long n, bool stopAtWall, int& wallHit, Form form) {
    const bool single = plan.antCount == 1 && antsInArena(plan);
    switch (form) {
        case Form::chosen: return stepPasses(plan, screen, n, stopAtWall, wallHit);
        case Form::branching:
            return single ? antstep::singleAntBranching(plan, n, stopAtWall, wallHit)
                          : antstep::manyAntsBranching(plan, screen, n, stopAtWall, wallHit);
        case Form::rival: {
            if (!single) return antstep::manyAntsLookup(plan, screen, n, stopAtWall, wallHit);
            const BorderGuard marked(plan);
            return antstep::singleAntPointer(plan, n, stopAtWall, wallHit);
        }
        case Form::marked:
        case Form::leaf: {
            if (!antsInArena(plan)) return stepPasses(plan, screen, n, stopAtWall, wallHit);
            const BorderGuard marked(plan);
            if (single) return antstep::singleAntPointer(plan, n, stopAtWall, wallHit);
            return form == Form::leaf ? antstep::manyAntsLeaf(plan, n, stopAtWall, wallHit)
                                      : antstep::manyAntsMarked(plan, n, stopAtWall, wallHit);
        }
    }
    return 0;
}

// Many iterations through the plan's tables and loops, in calls of many sizes, against the rules'
// plain meaning: every pixel, every ant and the wall hit flag. The field starts with colours of
// earlier runs (states beyond a rule, colours under other shifts), some ants start next to the
// walls, and stray ones outside the arena and the screen.
TEST_F(AntStepFixture, TablesAndLoopsStepAsTheRulesSay) {
    struct Case {
        const char* rules;
        int shift, ants, strays;
        long passes;
    } cases[] = {
        {"RL", 0, 1, 0, 60000},                        // one ant: the chaos, then the highway
        {"LLRRRLRLRLLR", 0, 1, 0, 40000},
        {"RL", 0, 1, 1, 3000},                         // one stray ant
        {"LRRRRRLLRRRLRLLR", 3, 7, 0, 8000},           // shifted: state 13 and above painted 1
        {"LRRRRRLLRRRLRLLR", 15, 5, 0, 8000},          // every state beyond 0 painted 1
        {"LLLLLLLLLLLLLLLR:RL:FB", 14, 9, 2, 6000},    // rules of three lengths, F and B
        {"RL", 0, 200, 0, 2000},
        {"LRRRRRLLRRRLRLLR:RRL:LLRR", 2, 200, 3, 1000},
    };
    for (Form form : {Form::chosen, Form::branching, Form::rival, Form::marked, Form::leaf})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.rules) + " form " + std::to_string(int(form)));
            s.screen.clear();
            rules(c.rules, c.shift);
            ProgramState& st = s.state;
            const Arena& a = st.arena;
            seedRandom(st, 7);
            for (int y = a.top + 1; y < a.bottom; ++y)
                for (int x = a.left + 1; x < a.right; ++x)
                    if (randomNumber(st) < 0.3) s.screen.setPixel(x, y, int(randomNumber(st) * 16));
            st.antCount = c.ants;
            for (int i = 1; i <= c.ants; ++i) {
                int x = int(randomNumber(st) * (a.right - a.left - 1)) + a.left + 1;
                int y = int(randomNumber(st) * (a.bottom - a.top - 1)) + a.top + 1;
                if (i % 3 == 0) x = a.right - 1;  // next to a wall
                if (i % 5 == 0) y = a.top + 1;
                if (i <= c.strays) {
                    const int far[][2] = {{9999, 300}, {400, -7}, {-3, 9999}};
                    x = far[i - 1][0];
                    y = far[i - 1][1];
                }
                ant(i) = Ant{x, y, int(randomNumber(st) * 4)};
            }
            ReferenceStep ref{s.screen.width(), s.screen.height(), a, c.shift, {}, {}, {}};
            for (int r = 1; r <= st.ruleTable.ruleCount; ++r) ref.rules.push_back(st.ruleTable.rules[std::size_t(r)]);
            ref.pixels.assign(s.screen.pixels(), s.screen.pixels() + s.screen.width() * s.screen.height());
            ref.ants.assign(st.antTable.ants.begin(), st.antTable.ants.begin() + c.ants + 1);

            auto plan = std::make_unique<StepPlan>();
            makeStepPlan(*plan, st, s.screen);
            long done = 0, call = 1;
            int wallHit = 0, refHit = 0;
            while (done < c.passes) {
                const long n = std::min(c.passes - done, call * call % 9001 + 1);  // 2 .. 9001 passes
                done += advance(*plan, s.screen, n, false, wallHit, form);
                for (long k = 0; k < n; ++k) refHit = ref.pass();
                ++call;
            }
            EXPECT_EQ(wallHit, refHit);
            EXPECT_TRUE(std::equal(ref.pixels.begin(), ref.pixels.end(), s.screen.pixels()));
            for (int i = 1; i <= c.ants; ++i) {
                EXPECT_EQ(ant(i).x, ref.ants[std::size_t(i)].x) << "ant " << i;
                EXPECT_EQ(ant(i).y, ref.ants[std::size_t(i)].y) << "ant " << i;
                EXPECT_EQ(ant(i).heading, ref.ants[std::size_t(i)].heading) << "ant " << i;
            }
            // Stopping at walls: each call ends after the first iteration in which an ant wrapped.
            for (int walls = 0; walls < 8; ++walls) {
                long refMade = 1;
                while (ref.pass() == 0 && refMade < 50000) ++refMade;
                EXPECT_EQ(advance(*plan, s.screen, 50000, true, wallHit, form), refMade);
                EXPECT_EQ(wallHit, refMade < 50000 ? 1 : 0);
            }
            EXPECT_TRUE(std::equal(ref.pixels.begin(), ref.pixels.end(), s.screen.pixels()));
        }
}

// The waits of one iteration at the slowest speed: a key that arrives during them ends them, and
// the ants left still move, so the picture is that of a full iteration.
TEST_F(AntStepFixture, AKeyDuringTheWaitsEndsThemAndEveryAntStillMoves) {
    rules("RL");
    for (int i = 1; i <= maxAnts; ++i) place(i, 100 + 3 * i, 200 + i, 0);
    testing::Session twin;
    splitRuleSet(twin.state, "RL");
    twin.state.antCount = maxAnts;
    twin.state.antTable.ants = s.state.antTable.ants;
    twin.state.stepDelay = 0;
    antStep(twin.state, twin.screen, twin.platform);

    s.state.stepDelay = maxStepDelay;
    const double unit = maxStepDelay * HeadlessPlatform::delayUnitSeconds;
    s.platform.waitUntilClock(2.5 * unit).key('x');
    step();
    EXPECT_DOUBLE_EQ(s.platform.clock(), 3 * unit);  // waits after ants 1, 2 and 3 only
    EXPECT_TRUE(std::equal(twin.screen.pixels(), twin.screen.pixels() + 800 * 600, s.screen.pixels()));
    for (int i = 1; i <= maxAnts; ++i) EXPECT_EQ(ant(i).x, twin.state.antTable.ants[std::size_t(i)].x);
    EXPECT_EQ(s.platform.pollKey(), Key::character('x'));
}

}  // namespace
}  // namespace virn
