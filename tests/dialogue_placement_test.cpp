// Ant placement: random positions with the centre rule, typed positions and directions with
// their random fallbacks, the emptied start cells, and the pause questions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dialogue/placement.h"
#include "engine/history_log.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// Runs the placement dialogue alone on a run recorded just before. startRun prepares the state,
// the test queues the answers in the order the questions come, and place() succeeds when these
// answers are exactly enough. The tests then compare the ants with the log, the start cells and
// the pause settings. Where a random value is expected, they check its range instead of a number.
struct PlacementTest : ::testing::Test {
    Session s;  // 800 x 600: left 5, top 35, right 794, bottom 594, centre (399, 314)

    // A recorded run of `ants` ants, as the run start leaves it.
    void startRun(int ants, int prompting) {
        // recordRunStart comes last because it enters the run in the log, and placement later
        // fills in that entry's start positions.
        s.state.antCount = ants;
        s.state.promptingEnabled = prompting;
        s.state.pauseAtIteration = 0;  // as the run start leaves it
        recordRunStart(s.state);
    }
    // Places the ants; false when the dialogue asked for more than the script held.
    bool place() {
        try {
            placeAnts(s.ctx);
        } catch (const ScriptExhausted&) {
            return false;
        }
        // Answers left over also count as failure, so a question that is wrongly skipped is
        // noticed just like one too many.
        return s.platform.scriptDone();
    }
    // Ants are numbered from 1, as in the log and on the screen.
    const Ant& ant(int i) const { return s.state.antTable.ants[std::size_t(i)]; }
};

TEST_F(PlacementTest, SingleAntOfTheFirstRunStartsInTheMiddle) {
    startRun(1, 0);
    ASSERT_TRUE(place());
    EXPECT_EQ(ant(1).x, 399);
    EXPECT_EQ(ant(1).y, 314);
    EXPECT_EQ(s.state.pauseOnWallHit, 0);
    EXPECT_EQ(s.state.pauseAtIteration, 0);
    // The second run's single ant starts anywhere.
    int away = 0;
    // A random start may fall on the middle by chance, so five runs are made and one start
    // elsewhere is enough. With 785 columns and 555 rows to choose from, five hits in a row are
    // practically impossible.
    for (int run = 0; run < 5; ++run) {
        startRun(1, 0);
        ASSERT_TRUE(place());
        away += ant(1).x != 399 || ant(1).y != 314;
    }
    EXPECT_GT(away, 0);
}

TEST_F(PlacementTest, RandomPositionsStayInsideTheFrame) {
    startRun(maxAnts, 0);
    // The box covers the whole inside of the frame, so a start cell that reads 0 later must have
    // been emptied by the placement.
    s.screen.fillBox(6, 36, 793, 593, 9);  // an earlier run's trail everywhere
    ASSERT_TRUE(place());
    int minX = 1000, maxX = 0, minY = 1000, maxY = 0, headings[4] = {};
    for (int i = 1; i <= maxAnts; ++i) {
        const Ant& a = ant(i);
        minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
        minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
        ASSERT_GE(a.heading, 0);
        ASSERT_LE(a.heading, 3);
        ++headings[a.heading];
        EXPECT_EQ(s.screen.pixel(a.x, a.y), 0) << i;
        const AntStart& start = s.state.historyLog.antStart(1, i);
        EXPECT_EQ(start.x, a.x);
        EXPECT_EQ(start.y, a.y);
        EXPECT_EQ(start.heading, a.heading);
    }
    // Random starts keep a little further from the frame than typed ones may: 7 to 791 across and
    // 37 to 591 down, against 6 to 793 and 36 to 593.
    EXPECT_GE(minX, 7);
    EXPECT_LE(maxX, 791);
    EXPECT_GE(minY, 37);
    EXPECT_LE(maxY, 591);
    for (int h : headings) EXPECT_GT(h, 0);
    // The centre rule is for a single ant and must not apply here, although this is the first run.
    EXPECT_NE(ant(1).x == 399 && ant(1).y == 314 && ant(2).x == 399, true);
}

// One prompted ant per case: X typed, Y "C", direction "U". `x` -1 means a random fallback,
// after which only the iteration question is asked.
TEST_F(PlacementTest, TypedX) {
    // L, C and R match the quarter points of the frame, cut to whole numbers: 5 + 789 / 4 = 202.25
    // gives 202. Halves round to the even number, so 6.5 becomes 6 and 7.5 becomes 8. The range is
    // tested before rounding: 5.6 is refused although it would round to 6. T and B belong to Y and
    // fall back here.
    const struct {
        const char* typed;
        int x;
    } cases[] = {
        {"L", 202}, {"c", 399}, {"r", 596}, {"6", 6}, {"793", 793}, {"6.5", 6}, {"7.5", 8},
        {"5", -1}, {"794", -1}, {"5.6", -1}, {"", -1}, {"0", -1}, {"T", -1}, {"B", -1}, {"1e400", -1},
        {"-1e400", -1}, {"left", -1},
    };
    for (const auto& c : cases) {
        startRun(1, 1);
        std::string echo;
        s.platform.type(c.typed).type("C");
        // Row 1 is read while the direction question waits, when both coordinates have been
        // echoed.
        s.platform.waitUntil([&] {
            echo = s.row(1);
            return true;
        });
        s.platform.type("U");
        // The wall question comes only when the typed coordinates were accepted, so a fallback
        // case must not queue an answer for it.
        if (c.x != -1) s.platform.type("n");
        s.platform.type("");
        EXPECT_TRUE(place()) << c.typed;
        EXPECT_EQ(ant(1).y, 314) << c.typed;
        EXPECT_EQ(ant(1).heading, 0) << c.typed;
        if (c.x != -1) {
            EXPECT_EQ(ant(1).x, c.x) << c.typed;
        } else {
            EXPECT_GE(ant(1).x, 7) << c.typed;
            EXPECT_LE(ant(1).x, 791) << c.typed;
        }
        EXPECT_EQ(echo.substr(15, 5), "Ant 1") << c.typed;
        EXPECT_EQ(echo.substr(34, 6), "Y: 314") << c.typed;
        EXPECT_EQ(echo.substr(44, 18), "Direction (URDL): ") << c.typed;
        if (c.x != -1 && std::string(c.typed).find('.') == std::string::npos) {
            const std::string shown = "X:" + wholeText(c.x);
            // The padding to ten columns checks that nothing of the typed answer remains behind
            // the echoed number.
            EXPECT_EQ(echo.substr(24, 10), shown + std::string(10 - shown.size(), ' ')) << c.typed;
        }
    }
}

TEST_F(PlacementTest, TypedYAndDirection) {
    // A direction must be a single letter in either case, with leading blanks allowed: " R" gives
    // 1, while "UD" and "up" fall back to a random heading. L and R are not positions for Y.
    const struct {
        const char* y;
        int expectedY;  // -1: random
        const char* direction;
        int heading;    // -1: random
    } cases[] = {
        {"T", 174, "u", 0}, {"c", 314, "r", 1}, {"B", 454, "D", 2}, {"36", 36, "l", 3}, {"593", 593, "UD", -1},
        {"35", -1, "", -1}, {"594", -1, "X", -1}, {"L", -1, " R", 1}, {"R", -1, "up", -1},
    };
    for (const auto& c : cases) {
        startRun(1, 1);
        s.platform.type("C").type(c.y).type(c.direction);
        // A random heading does not suppress the wall question; the case with 593 and "UD" still
        // gets it.
        if (c.expectedY != -1) s.platform.type("");
        s.platform.type("");
        EXPECT_TRUE(place()) << c.y;
        EXPECT_EQ(ant(1).x, 399) << c.y;
        if (c.expectedY != -1) EXPECT_EQ(ant(1).y, c.expectedY) << c.y;
        else EXPECT_TRUE(ant(1).y >= 37 && ant(1).y <= 591) << c.y;
        if (c.heading != -1) EXPECT_EQ(ant(1).heading, c.heading) << c.direction;
        else EXPECT_TRUE(ant(1).heading >= 0 && ant(1).heading <= 3) << c.direction;
    }
}

TEST_F(PlacementTest, TwoAntsOnOneCellAndTheHelpLine) {
    startRun(2, 1);
    s.screen.fillBox(6, 36, 793, 593, 4);
    std::string help;
    s.platform.waitUntil([&] {
        help = s.text(2);
        return true;
    });
    s.platform.type("100").type("200").type("L").type("100").type("200").type("R").type("").type("");
    EXPECT_TRUE(place());
    EXPECT_EQ(help, "(empty X/Y/Dir for random, LCR or num for X, TCB or num for Y)");
    // The shared cell is emptied and its neighbour keeps colour 4, so only the start cell itself
    // is touched.
    EXPECT_EQ(s.screen.pixel(100, 200), 0);
    EXPECT_EQ(s.screen.pixel(101, 200), 4);
    EXPECT_EQ(s.state.historyLog.antStart(1, 2).heading, 1);
    EXPECT_EQ(s.text(2), "");
}

// Every coordinate typed in range: the wall question, then the iteration question unless yes.
TEST_F(PlacementTest, PauseQuestions) {
    // The first character after any blanks decides the wall answer, so "n y" is a no. A yes skips
    // the iteration question and leaves the number at 0. Iteration numbers round halves to even,
    // 12.5 to 12, and are held within the 32-bit range.
    const struct {
        const char* wall;  // nullptr: a coordinate fell back, the question is not asked
        const char* iteration;  // nullptr: not asked
        int pauseOnWall;
        std::int32_t pauseAt;
    } cases[] = {
        {"y", nullptr, 1, 0},
        {"Yes please", nullptr, 1, 0},
        {"", "", 0, 0},
        {"no", "500", 0, 500},
        {"n y", "12.5", 0, 12}, {" y", nullptr, 1, 0},
        {nullptr, "500", 0, 500},
        {nullptr, "1e30", 0, std::numeric_limits<std::int32_t>::max()},
        {nullptr, "-1e30", 0, std::numeric_limits<std::int32_t>::min()},
        {nullptr, "x", 0, 0},
    };
    for (const auto& c : cases) {
        startRun(1, 1);
        s.state.pauseOnWallHit = 1;  // cleared by every placement
        // An empty X falls back to a random position and so suppresses the wall question; the
        // empty direction does not.
        s.platform.type(c.wall ? "C" : "").type("C").type("");
        std::string wallRow, iterationRow;
        if (c.wall) {
            s.platform.waitUntil([&] {
                wallRow = s.text(1, 14);
                return true;
            });
            s.platform.type(c.wall);
        }
        if (c.iteration) {
            s.platform.waitUntil([&] {
                iterationRow = s.text(1, 14);
                return true;
            });
            s.platform.type(c.iteration);
        }
        EXPECT_TRUE(place()) << (c.wall ? c.wall : "-");
        EXPECT_EQ(s.state.pauseOnWallHit, c.pauseOnWall);
        EXPECT_EQ(s.state.pauseAtIteration, c.pauseAt);
        if (c.wall) {
            EXPECT_EQ(wallRow, "Pause on wall hit?");
        }
        if (c.iteration) {
            EXPECT_EQ(iterationRow, "Pause at iteration number (just enter for none):");
        }
    }
}

TEST_F(PlacementTest, UnrecordedRunKeepsTheFullLog) {
    // With the log full, recordRunStart adds no entry and the count stays at the maximum.
    // Placement must then not write its start into the last entry, which belongs to an earlier
    // run.
    s.state.historyCount = maxHistoryEntries;
    s.state.historyLog.antStart(maxHistoryEntries, 1) = AntStart{50, 60, 2};
    startRun(1, 0);
    ASSERT_TRUE(place());
    EXPECT_EQ(s.state.historyLog.antStart(maxHistoryEntries, 1).x, 50);
}

}  // namespace
}  // namespace virn
