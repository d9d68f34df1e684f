// Pattern entries: splitting into numbers, the checks, and the drawing of points, lines and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/rule_set.h"
#include "formats/pattern_entry.h"
#include "engine/screen_setup.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// Values are numbered from 1, and fields that are absent read as 0, so the third value is checked
// even where the count is 2 or less.
TEST(PatternEntryTest, ParseSplitsFieldsAfterTheKind) {
    struct Case {
        const char* text;
        int fieldCount;
        double v1, v2, v3;
    };
    const Case cases[] = {
        {"P 100 200 3", 3, 100, 200, 3},
        {"P", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"Pxyz 1 2", 2, 1, 2, 0},          // anything joined to the letter goes with it
        {"P   7    8   ", 2, 7, 8, 0},     // runs of blanks separate one field
        {"P abc 12x -3", 3, 0, 12, -3},    // a field that does not start with a number is 0
        {"P 1.5 -0.25 +4", 3, 1.5, -0.25, 4},
        {"P &H10 0x10 1e2", 3, 0, 0, 100},  // only plain decimal numbers
        {"P 1D2 .5 -", 3, 100, 0.5, 0},
        {"P 1 2 3 4 5 6 7 8", 6, 1, 2, 3},  // the count stops at 6
        {" P 1 2 3", 4, 0, 1, 2},           // a leading blank takes the place of the kind
    };
    for (const Case& c : cases) {
        ParsedEntry e = parsePatternEntry(c.text);
        EXPECT_EQ(e.fieldCount, c.fieldCount) << c.text;
        EXPECT_DOUBLE_EQ(e.values[1], c.v1) << c.text;
        EXPECT_DOUBLE_EQ(e.values[2], c.v2) << c.text;
        EXPECT_DOUBLE_EQ(e.values[3], c.v3) << c.text;
    }
}

// Too large a number becomes infinity and too small a one 0, even when the exponent itself has 18
// digits. Length alone does not decide: 50 zeros after the point and then 1 is 1e-51, and the
// exponent 52 brings it back to 10.
TEST(PatternEntryTest, NumbersOfAnySizeAreReadWithoutHarm) {
    EXPECT_TRUE(std::isinf(decimalNumber("1e400")));
    EXPECT_TRUE(std::isinf(decimalNumber("-1e999999999999999999")));
    EXPECT_EQ(decimalNumber("1e-400"), 0);
    EXPECT_DOUBLE_EQ(decimalNumber("1" + std::string(300, '0')), 1e300);
    EXPECT_TRUE(std::isinf(decimalNumber(std::string(1 << 20, '7'))));  // a megabyte of digits
    EXPECT_DOUBLE_EQ(decimalNumber("0000000000000000000000000000000000000000012.5"), 12.5);
    EXPECT_DOUBLE_EQ(decimalNumber("0." + std::string(50, '0') + "1e52"), 10);
    EXPECT_DOUBLE_EQ(decimalNumber("   42 blanks before"), 42);
}

// Mode 19: left 5, top 35, right 794, bottom 594.
TEST(PatternEntryTest, ChecksDecideWhatIsDrawn) {
    struct Case {
        const char* text;
        bool drawn;
    };
    const Case cases[] = {
        {"P 100 200 3", true},
        {"P 5 200 3", false},    {"P 6 200 3", true},    // left border and the cell beside it
        {"P 794 200 3", false},  {"P 793 200 3", true},  // right
        {"P 100 35 3", false},   {"P 100 36 3", true},   // top
        {"P 100 594 3", false},  {"P 100 593 3", true},  // bottom
        {"P 100 200 -1", false}, {"P 100 200 0", true},  {"P 100 200 15", true}, {"P 100 200 16", false},
        {"P 100 200", false},    {"P 100 200 3 4", false},  // a point needs exactly 3 numbers
        {"L 10 40 20 50 1", true}, {"L 10 40 20 50", false}, {"L 10 40 20 50 1 9", false},
        {"F 10 40 20 50 1", true}, {"F 10 40 20 50", false}, {"F 10 40 20 50 1 9", false},
        {"L 10 40 794 50 1", false}, {"F 10 40 20 594 1", false},  // the second corner is checked too
        {"p 100 200 3", false},  {" P 100 200 3", false}, {"", false}, {"X 100 200 3", false},
        {"P 1e400 200 3", false}, {"P 100 200 1e400", false}, {"P -1e400 200 3", false},
        {"P 100.5 200.5 2.5", true},
        {"P 5.4 200 3", false}, {"P 5.6 200 3", true}, {"P 100 593.6 3", false},  // rounded onto the border
        {"P 100 200 14.6", true}, {"P 100 200 15.4", false}, {"P 100 200 -0.4", false},  // compared as read
    };
    for (const Case& c : cases) {
        // A fresh session for each case keeps earlier drawing out of the result.
        Session s;
        EXPECT_EQ(drawPatternEntry(s.state, s.screen, c.text), c.drawn) << c.text;
    }
}

// A half goes to the even neighbour: 100.5 gives 100, 201.5 gives 202 and colour 2.5 gives 2.
// Other fractions go to the nearest number, so colour 14.6 is drawn as 15.
TEST(PatternEntryTest, PointsAreRoundedHalvesToEven) {
    Session s;
    ASSERT_TRUE(drawPatternEntry(s.state, s.screen, "P 100.5 201.5 2.5"));
    EXPECT_EQ(s.screen.pixel(100, 202), 2);
    ASSERT_TRUE(drawPatternEntry(s.state, s.screen, "P 300 300 14.6"));
    EXPECT_EQ(s.screen.pixel(300, 300), 15);
}

// Counts over the whole screen, not just the arena, so a shape that spills anywhere is noticed.
// The colour asked for must be one that nothing else on the screen uses.
int countColour(const Screen& screen, int colour) {
    int n = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) n += screen.pixel(x, y) == colour;
    return n;
}

// Both corners belong to the box, so 10 to 20 by 40 to 50 is 11 by 11, or 121 pixels. The two
// cells checked just outside must stay black.
TEST(PatternEntryTest, FillGivesTheSameBoxWhicheverCornerComesFirst) {
    const char* orders[] = {"F 10 40 20 50 4", "F 20 50 10 40 4", "F 20 40 10 50 4", "F 10 50 20 40 4"};
    for (const char* text : orders) {
        Session s;
        ASSERT_TRUE(drawPatternEntry(s.state, s.screen, text)) << text;
        EXPECT_EQ(countColour(s.screen, 4), 11 * 11) << text;
        EXPECT_EQ(s.screen.pixel(10, 40), 4);
        EXPECT_EQ(s.screen.pixel(20, 50), 4);
        EXPECT_EQ(s.screen.pixel(9, 40), 0);
        EXPECT_EQ(s.screen.pixel(20, 51), 0);
    }
}

// The editor adds no such shapes, but an entry that holds one is still drawn: the flat fill covers
// x from 10 to 20, 11 pixels, and the line without length covers one.
TEST(PatternEntryTest, DegenerateShapesPaintOneRowOrOnePixel) {
    Session s;
    ASSERT_TRUE(drawPatternEntry(s.state, s.screen, "F 10 40 20 40 6"));  // both corners on one row
    EXPECT_EQ(countColour(s.screen, 6), 11);
    ASSERT_TRUE(drawPatternEntry(s.state, s.screen, "L 300 300 300 300 7"));
    EXPECT_EQ(countColour(s.screen, 7), 1);
    EXPECT_EQ(s.screen.pixel(300, 300), 7);
}

// Entries are painted in order. The two boxes overlap from 105 to 110, where 9 covers 3, and the
// point then clears 107,107. The fourth entry is not drawable and is passed over.
TEST(PatternEntryTest, ColourZeroErasesAndLaterEntriesPaintOver) {
    Session s;
    auto& entries = s.state.startPattern.patternEntries;
    entries[1] = "F 100 100 110 110 3";
    entries[2] = "F 105 105 115 115 9";
    entries[3] = "P 107 107 0";
    entries[4] = "not an entry";
    s.state.patternCount = 4;
    recallStartPattern(s.state, s.screen);
    EXPECT_EQ(s.state.patternOnScreen, 1);
    EXPECT_EQ(s.screen.pixel(100, 100), 3);
    EXPECT_EQ(s.screen.pixel(106, 106), 9);
    EXPECT_EQ(s.screen.pixel(107, 107), 0);
}

// A count of 0, below 0 or above the limit is taken as no entries at all. Entry 1 is drawable, so
// it would show if the count were merely clamped.
TEST(PatternEntryTest, RecallWithoutEntriesPaintsNothing) {
    Session s;
    s.state.startPattern.patternEntries[1] = "P 100 100 3";
    for (int count : {0, -1, maxPatternEntries + 1}) {
        s.state.patternCount = count;
        // Set beforehand so that the check below proves the recall resets it.
        s.state.patternOnScreen = 1;
        recallStartPattern(s.state, s.screen);
        EXPECT_EQ(s.state.patternOnScreen, 0);
        EXPECT_EQ(s.screen.pixel(100, 100), 0);
    }
}

// Entries made for a larger screen are dropped, not moved to the edge: 700 lies past right 634 and
// 500 past bottom 474. Only 633,473, the last cell inside the corner, is painted, hence a count of
// 1.
TEST(PatternEntryTest, EntriesBeyondASmallerArenaAreSkipped) {
    Session s(18);  // 640 x 480: right 634, bottom 474
    auto& entries = s.state.startPattern.patternEntries;
    entries[1] = "P 700 100 3";
    entries[2] = "P 100 500 3";
    entries[3] = "P 633 473 3";
    s.state.patternCount = 3;
    recallStartPattern(s.state, s.screen);
    EXPECT_EQ(countColour(s.screen, 3), 1);
    EXPECT_EQ(s.screen.pixel(633, 473), 3);
}

}  // namespace
}  // namespace virn
