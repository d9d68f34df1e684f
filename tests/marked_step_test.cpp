// The forms that step over a marked border against the plain reference: ants wrapping at every
// border cell, ants sharing a cell, every colour shift, F and B, several rules, edited pictures
// with colours that look like marks, stops after any pass, and the border put back; many ants by
// each loop of their words.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ant_step_forms.h"
#include "engine/rule_set.h"
#include "engine/run_loop.h"
#include "formats/replay.h"
#include "tests/support/reference_step.h"
#include "tests/support/session.h"

namespace virn {
namespace {

// The loops that step many ants as words: the one the native build runs, and the leaf loop, which
// the page's build runs (there with addresses in the words).
enum class WordLoop { marked, leaf };
void PrintTo(WordLoop loop, std::ostream* out) { *out << (loop == WordLoop::leaf ? "leaf" : "marked"); }

struct MarkedStepFixture : ::testing::Test {
    WordLoop loop = WordLoop::marked;
    testing::Session s;
    ProgramState& st = s.state;
    const Arena& a = s.state.arena;
    std::unique_ptr<StepPlan> plan = std::make_unique<StepPlan>();

    void rules(const char* text, int shift) {
        splitRuleSet(st, text);
        ASSERT_GE(st.ruleTable.ruleCount, 1) << text;
        st.colourShift = shift;
    }
    Ant& ant(int i) { return st.antTable.ants[std::size_t(i)]; }
    // The interior painted at random with `share` of its cells in colours 0..15, and a few cells in
    // colours of 16 and above, the marks' own among them, as an edited picture may hold.
    void paint(double share, unsigned seed) {
        seedRandom(st, seed);
        for (int y = a.top + 1; y < a.bottom; ++y)
            for (int x = a.left + 1; x < a.right; ++x) {
                if (randomNumber(st) < share) s.screen.setPixel(x, y, int(randomNumber(st) * 16));
                if (randomNumber(st) < 0.001) s.screen.setPixel(x, y, 16 + int(randomNumber(st) * 240));
            }
    }
    void placeAtRandom(int count) {
        st.antCount = count;
        for (int i = 1; i <= count; ++i)
            ant(i) = Ant{int(randomNumber(st) * (a.right - a.left - 1)) + a.left + 1,
                         int(randomNumber(st) * (a.bottom - a.top - 1)) + a.top + 1, int(randomNumber(st) * 4)};
    }
    // Steps by the marked forms in calls of `sizes`, and the reference alongside; then compares.
    void compare(const std::vector<long>& sizes, bool stopAtWall) {
        makeStepPlan(*plan, st, s.screen);
        ASSERT_TRUE(antsInArena(*plan));
        ReferenceStep ref = referenceOf(st, s.screen);
        for (long n : sizes) {
            int wallHit = -1, refHit = 0;
            long made;
            {
                const BorderGuard marked(*plan);
                made = st.antCount == 1       ? antstep::singleAntPointer(*plan, n, stopAtWall, wallHit)
                       : loop == WordLoop::leaf ? antstep::manyAntsLeaf(*plan, n, stopAtWall, wallHit)
                                                : antstep::manyAntsMarked(*plan, n, stopAtWall, wallHit);
            }
            long refMade = 0;
            while (refMade < n) {
                refHit = ref.pass();
                ++refMade;
                if (stopAtWall && refHit) break;
            }
            ASSERT_EQ(made, refMade) << "call of " << n;
            ASSERT_EQ(wallHit, refHit) << "call of " << n;
        }
        EXPECT_TRUE(std::equal(ref.pixels.begin(), ref.pixels.end(), s.screen.pixels()));
        for (int i = 1; i <= st.antCount; ++i) {
            EXPECT_EQ(ant(i).x, ref.ants[std::size_t(i)].x) << "ant " << i;
            EXPECT_EQ(ant(i).y, ref.ants[std::size_t(i)].y) << "ant " << i;
            EXPECT_EQ(ant(i).heading, ref.ants[std::size_t(i)].heading) << "ant " << i;
        }
    }
};

// The tests that compare, each with both loops of many ants.
struct EachWordLoop : MarkedStepFixture, ::testing::WithParamInterface<WordLoop> {
    EachWordLoop() { loop = GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(WordLoops, EachWordLoop, ::testing::Values(WordLoop::marked, WordLoop::leaf),
                         ::testing::PrintToStringParamName());

// An ant next to each border cell, facing it (F on the empty cell goes straight on), in groups of
// up to 200; the border around them in colours of every kind, which must come back as they were.
TEST_P(EachWordLoop, AntsWrapAtEveryBorderCell) {
    rules("FLRB", 0);
    for (int x = a.left; x <= a.right; ++x) {
        s.screen.setPixel(x, a.top, x % 256);
        s.screen.setPixel(x, a.bottom, 255 - x % 256);
    }
    struct Cell { int x, y, h; };
    std::vector<Cell> cells;
    for (int x = a.left + 1; x < a.right; ++x) cells.push_back({x, a.top + 1, 0}), cells.push_back({x, a.bottom - 1, 2});
    for (int y = a.top + 1; y < a.bottom; ++y) cells.push_back({a.left + 1, y, 3}), cells.push_back({a.right - 1, y, 1});
    for (std::size_t first = 0; first < cells.size(); first += maxAnts) {
        SCOPED_TRACE("group from " + std::to_string(first));
        const int count = int(std::min<std::size_t>(maxAnts, cells.size() - first));
        st.antCount = count;
        for (int i = 1; i <= count; ++i) {
            const Cell& c = cells[first + std::size_t(i) - 1];
            ant(i) = Ant{c.x, c.y, c.h};
            s.screen.setPixel(c.x, c.y, 0);
        }
        compare({1, 1, 2, 3}, false);
        compare({1, 5, 7}, true);
    }
    // One ant alone at each kind of wall, by the pointer form.
    for (const Cell& c : {cells[0], cells[1], cells[cells.size() - 2], cells.back()}) {
        st.antCount = 1;
        ant(1) = Ant{c.x, c.y, c.h};
        compare({1, 1, 4}, false);
        compare({3, 3}, true);
    }
}

// Every screen mode's border fits the marked forms' tables, the largest (1280 x 1024) included,
// and its ants wrap there as the rules say.
TEST_P(EachWordLoop, EveryModesBorderIsMarked) {
    for (int mode : {12, 18, 19, 20, 21}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_TRUE(setUpScreen(st, s.platform, mode));
        rules("RL", 0);
        makeStepPlan(*plan, st, s.screen);
        EXPECT_TRUE(plan->border.fit);
        seedRandom(st, unsigned(mode));
        placeAtRandom(maxAnts);
        ant(1) = Ant{a.right - 1, a.bottom - 1, 1};
        ant(2) = Ant{a.left + 1, a.top + 1, 0};
        compare({3000, 1, 2}, false);
    }
}

// Twenty ants on one cell advance it in turn within one pass, by one rule and by several.
TEST_P(EachWordLoop, AntsSharingACellAdvanceItInTurn) {
    for (const char* text : {"LLRRRLRLRLLR", "RL:LLRR:FB:LRRRRRLLRRRLRLLR"}) {
        SCOPED_TRACE(text);
        s.screen.clear();
        rules(text, 0);
        st.antCount = 20;
        for (int i = 1; i <= 20; ++i) ant(i) = Ant{400, 300, i % 4};
        compare({1, 2, 50, 500}, false);
    }
}

// Every colour shift with rules of one to sixteen letters, F and B among them, over earlier runs'
// colours; ends of the calls at every size from 1 up, with and without stops at the walls.
TEST_P(EachWordLoop, EveryShiftAndRuleSetStepsAsTheRulesSay) {
    std::vector<long> sizes;
    for (long n = 1; n <= 40; ++n) sizes.push_back(n);
    sizes.push_back(3000);
    for (int shift = 0; shift <= 15; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        s.screen.clear();
        drawArenaBorder(st, s.screen);
        rules(shift % 2 ? "LRRRRRLLRRRLRLLR:FB:RL" : "BFLRRLFB:LLLLLLLLLLLLLLLR", shift);
        paint(0.3, unsigned(shift));
        placeAtRandom(shift == 5 ? 1 : 10 + 12 * shift);
        for (int i = 1; i <= st.antCount; i += 7) ant(i).x = a.right - 1;  // next to a wall
        compare(sizes, shift % 3 == 0);
    }
}

// Colours of 16 and above inside the arena, the marks' own among them, are colours to the step:
// a block of them under one ant and under several.
TEST_P(EachWordLoop, ColoursThatLookLikeMarksInsideAreColours) {
    for (int count : {1, 6}) {
        SCOPED_TRACE(std::to_string(count) + " ants");
        s.screen.clear();
        rules("RLLRRRLRLLRF", 9);
        for (int y = 290; y < 310; ++y)
            for (int x = 390; x < 410; ++x) s.screen.setPixel(x, y, 16 + (x + 3 * y) % 240);
        st.antCount = count;
        for (int i = 1; i <= count; ++i) ant(i) = Ant{398 + i, 300, i % 4};
        compare({1, 2, 3, 100, 1000}, false);
    }
}

// Arenas as narrow as one cell each way, and one against the screen's edges: every step wraps on
// some axis, and the marks of two sides lie side by side.
TEST_P(EachWordLoop, NarrowArenasWrapAsTheRulesSay) {
    const Arena arenas[] = {
        {100, 100, 102, 102, 0, 0},  // one cell
        {100, 100, 102, 106, 0, 0},  // one column of four
        {100, 100, 104, 103, 0, 0},  // three by two
        {0, 32, 799, 599, 0, 0},     // the whole screen below the text rows
    };
    for (const Arena& arena : arenas) {
        SCOPED_TRACE("arena " + std::to_string(arena.left) + " " + std::to_string(arena.right));
        s.screen.clear();
        st.arena = arena;
        rules("LRRRRRLLRRRLRLLR:FB", 1);
        for (int count : {1, 9}) {
            st.antCount = count;
            for (int i = 1; i <= count; ++i) ant(i) = Ant{arena.left + 1 + i % 2 * (arena.right - arena.left - 2), arena.top + 1, i % 4};
            compare({1, 2, 3, 50, 700}, false);
            compare({1, 2, 3, 50}, true);
        }
    }
}

// Stepping through stepPasses with a stray ant keeps the careful path for it and the rest exact.
TEST_F(MarkedStepFixture, StrayAntsKeepTheCarefulPath) {
    rules("RL:LLRR", 2);
    paint(0.2, 3);
    placeAtRandom(50);
    ant(7) = Ant{9999, 300, 1};
    makeStepPlan(*plan, st, s.screen);
    ReferenceStep ref = referenceOf(st, s.screen);
    int wallHit = 0, refHit = 0;
    EXPECT_EQ(stepPasses(*plan, s.screen, 4000, false, wallHit), 4000);
    for (int k = 0; k < 4000; ++k) refHit = ref.pass();
    EXPECT_EQ(wallHit, refHit);
    EXPECT_TRUE(std::equal(ref.pixels.begin(), ref.pixels.end(), s.screen.pixels()));
    for (int i = 1; i <= st.antCount; ++i) EXPECT_EQ(ant(i).x, ref.ants[std::size_t(i)].x) << "ant " << i;
}

// A failure thrown while the border is marked leaves it as it was.
TEST_F(MarkedStepFixture, TheBorderComesBackWhenTheCallThrows) {
    rules("RL", 0);
    drawArenaBorder(st, s.screen);
    s.screen.setPixel(a.left + 3, a.top, 7);
    s.screen.setPixel(a.right, a.top + 9, 200);
    placeAtRandom(1);
    makeStepPlan(*plan, st, s.screen);
    const std::vector<std::uint8_t> before(s.screen.pixels(), s.screen.pixels() + 800 * 600);
    try {
        const BorderGuard marked(*plan);
        EXPECT_EQ(s.screen.pixel(a.left + 3, a.top), borderMark + 0);
        EXPECT_EQ(s.screen.pixel(a.right, a.top + 9), borderMark + 1);
        EXPECT_EQ(s.screen.pixel(a.left, a.top), 15);  // corners stay
        throw std::runtime_error("mid-call");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.screen.pixels()));
}

// A headless platform that looks at the border whenever the screen could be shown (a poll, a
// wait, a presentation) and counts the times it found a mark there.
class WatchingPlatform final : public HeadlessPlatform {
public:
    WatchingPlatform(Screen& screen, const ProgramState& state) : HeadlessPlatform(screen), screen_(screen), state_(state) {}
    bool stepDelay(std::int32_t units) override { return look(), HeadlessPlatform::stepDelay(units); }
    void present() override { look(), HeadlessPlatform::present(); }
    long looks = 0, marksSeen = 0;

protected:
    Key readKey() override { return look(), HeadlessPlatform::readKey(); }

private:
    void look() {
        const Arena& a = state_.arena;
        ++looks;
        for (int x = a.left; x <= a.right; ++x)
            marksSeen += (screen_.pixel(x, a.top) >= borderMark) + (screen_.pixel(x, a.bottom) >= borderMark);
        for (int y = a.top; y <= a.bottom; ++y)
            marksSeen += (screen_.pixel(a.left, y) >= borderMark) + (screen_.pixel(a.right, y) >= borderMark);
    }
    Screen& screen_;
    const ProgramState& state_;
};

// The run loop and the replay, with and without waits after each ant, never let the platform see
// a marked border.
TEST(MarkedBorderSight, NoPollWaitOrPresentationSeesAMark) {
    auto state = std::make_unique<ProgramState>();
    ProgramState& st = *state;
    Screen screen;
    WatchingPlatform platform(screen, st);
    initialiseProgramState(st);
    ASSERT_TRUE(setUpScreen(st, platform, 19));
    st.historyCount = 1;
    st.historyLog.entries[1] = HistoryEntry{"RL:LLRR", 200, 0, 3000};
    for (int i = 1; i <= 200; ++i) st.historyLog.antStart(1, i) = AntStart{10 + 3 * i, 40 + 2 * i, i % 4};
    st.fastReplay = 1;
    platform.waitPolls(100);
    startReplay(st, screen, platform);
    EXPECT_EQ(runReplay(st, screen, platform, true), ReplayStop::finished);
    finishReplay(st);
    for (std::int32_t delay : {0, 1}) {
        st.stepDelay = delay;
        platform.waitPolls(delay == 0 ? 5000 : 20).key('x');
        EXPECT_EQ(runLoop(st, screen, platform), RunStop::paused);
    }
    platform.present();
    EXPECT_GT(platform.looks, 20);
    EXPECT_EQ(platform.marksSeen, 0);
}

}  // namespace
}  // namespace virn
