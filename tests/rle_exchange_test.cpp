// Fields exchanged as RLE files with their own rule tables: a field written after N iterations and
// run K generations by an independent reader of the format is the field written after N + K
// iterations, cell for cell; a grid without walls the same; what the table cannot hold is said.
// And RLE fields read as start patterns: placed at the centre, painted back cell for cell, and
// refused, changing nothing, when the pattern cannot take them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/rule_set.h"
#include "engine/unbounded_field.h"
#include "formats/field_rle.h"
#include "formats/pattern_entry.h"
#include "formats/rle_pattern.h"
#include "tests/support/one_iteration.h"
#include "tests/support/rle_automaton.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::CaField;
using testing::CaTable;
using testing::Session;

struct AntAt {
    int x, y, heading;
};

// A run of the rule set over whatever the screen holds, its ants where the case puts them.
void startRun(Session& s, const std::string& rules, int shift, const std::vector<AntAt>& ants) {
    s.state.stepDelay = 0;
    s.state.ruleSetText = rules;
    splitRuleSet(s.state, rules);
    ASSERT_GE(s.state.ruleTable.ruleCount, 1) << rules;
    s.state.colourShift = shift;
    s.state.antCount = int(ants.size());
    for (std::size_t i = 0; i < ants.size(); ++i)
        s.state.antTable.ants[i + 1] = Ant{ants[i].x, ants[i].y, ants[i].heading};
}

// The least distance between two ants along the torus, in steps.
int closestAnts(const ProgramState& st) {
    const int w = st.arena.right - st.arena.left - 1, h = st.arena.bottom - st.arena.top - 1;
    int least = w + h;
    for (int i = 1; i <= st.antCount; ++i)
        for (int j = i + 1; j <= st.antCount; ++j) {
            const int dx = std::abs(st.antTable.ants[i].x - st.antTable.ants[j].x);
            const int dy = std::abs(st.antTable.ants[i].y - st.antTable.ants[j].y);
            least = std::min(least, std::min(dx, w - dx) + std::min(dy, h - dy));
        }
    return least;
}

// Iterations of the run; true when an ant wrapped at a wall among them.
bool iterate(Session& s, int iterations, int& closest) {
    bool wrapped = false;
    for (int i = 0; i < iterations; ++i) {
        antStep(s.state, s.screen, s.platform);
        wrapped = wrapped || s.state.wallHit == 1;
        closest = std::min(closest, closestAnts(s.state));
    }
    return wrapped;
}

std::string exported(const Session& s) {
    std::string text, error, warning;
    EXPECT_TRUE(arenaRle(s.state, s.screen, text, error, warning)) << error;
    return text;
}

CaField fieldOf(const std::string& text) {
    CaField field;
    std::string error;
    EXPECT_TRUE(testing::readCaField(text, field, error)) << error;
    return field;
}

// What the file's reader shows of a cell: its colour, an ant's the colour under it.
int shownColour(int state) { return state < 16 ? state : (state - 16) / 4 % 16; }

// The file as a reader of the format sees it: a torus of the arena's cells, each its pixel's
// colour (an ant's cell its colour under the ant), and lines of the pattern within 70 characters.
void expectArenaField(const Session& s, const std::string& text, const CaField& f) {
    const Arena& a = s.state.arena;
    ASSERT_TRUE(f.torus);
    ASSERT_EQ(f.width, a.right - a.left - 1);
    ASSERT_EQ(f.height, a.bottom - a.top - 1);
    int differ = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) differ += shownColour(f.at(x, y)) != s.screen.pixel(a.left + 1 + x, a.top + 1 + y);
    EXPECT_EQ(differ, 0);
    const std::size_t rule = text.find("\n@RULE");
    for (const std::string& line : testing::caLines(text.substr(0, rule))) EXPECT_LE(line.size(), 70u) << line;
}

// Where the exported field, run on by its own table, must come out as the program's.
struct Agreement {
    const char* trails;  // a run made first, in other colours, or "" for an empty field
    const char* rules;
    int shift;
    std::vector<AntAt> ants;
    int before, after;  // the iterations N, then the K more that the table runs
    bool wraps;         // the case is there for the wrap: an ant must cross a wall meanwhile
    bool near = false;  // ants that meet, but never step onto one cell at once
};

TEST(RleExchangeTest, AFieldRunOnByItsTableIsTheFieldThatFollows) {
    // Mode 18: 628 x 438 cells; its corner cell is (6, 36).
    const Agreement cases[] = {
        {"", "RL", 0, {{319, 254, 0}}, 400, 300, false},
        {"LLRRRLRLRLLR", "LLRR", 3, {{6, 36, 1}}, 1500, 400, true},
        {"RRLLLRLLLRRR", "RLLLLRRRLLLRRRLR", 7, {{7, 37, 2}}, 2500, 400, true},
        {"LRRRRRLLR", "RRLLLRLLLRRR", 14, {{633, 473, 0}}, 2000, 300, true},
        {"RLR", "RBLF", 2, {{6, 36, 0}}, 1200, 300, true},
        {"LLRR", "LR", 15, {{320, 36, 1}}, 1000, 300, true},
        // Several ants and rules, far enough apart never to step onto one cell.
        {"RRL", "RL:LLR:RRLL", 1, {{100, 100, 0}, {500, 120, 1}, {300, 400, 2}}, 800, 300, false},
        {"", "LR:RRL", 0, {{60, 80, 0}, {300, 80, 1}, {560, 80, 2}, {60, 380, 3}, {300, 380, 0}, {560, 380, 1}}, 600, 300,
         false},
        // Ants that swap cells, and an ant that steps onto the cell another one leaves.
        {"LLRR", "FF", 3, {{300, 200, 1}, {301, 200, 3}}, 0, 60, false, true},
        {"LLRR", "FF:FR", 0, {{300, 200, 1}, {301, 200, 1}}, 0, 60, false, true},
    };
    for (const Agreement& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " over " + c.trails);
        Session s(18);
        drawArenaBorder(s.state, s.screen);
        int closest = 1 << 20;
        if (*c.trails) {
            startRun(s, c.trails, 5, {c.ants.front()});
            iterate(s, 3000, closest);
        }
        startRun(s, c.rules, c.shift, c.ants);
        closest = 1 << 20;
        iterate(s, c.before, closest);
        const std::string first = exported(s);
        const bool wrapped = iterate(s, c.after, closest);
        const std::string second = exported(s);
        if (c.wraps) {
            EXPECT_TRUE(wrapped);
        }
        if (c.ants.size() > 1 && !c.near) {
            EXPECT_GE(closest, 3);
        }

        CaField field = fieldOf(first);
        const CaField later = fieldOf(second);
        expectArenaField(s, second, later);
        CaTable table;
        std::string error;
        ASSERT_TRUE(testing::readCaTable(first, field.rule, table, error)) << error;
        ASSERT_TRUE(testing::runCa(field, table, c.after));
        int differ = 0;
        for (std::size_t i = 0; i < field.cells.size(); ++i) differ += field.cells[i] != later.cells[i];
        EXPECT_EQ(differ, 0);
    }
}

// On a grid without walls the field is the box of what is not empty, placed relative to the
// ant's start; run on by its table it is the field of the moves that follow.
TEST(RleExchangeTest, AGridWithoutWallsRunOnByItsTableIsTheFieldThatFollows) {
    const struct {
        const char* rule;
        int before, after;
    } cases[] = {{"RL", 11000, 500}, {"LLRR", 3000, 400}, {"RRLLLRLLLRRR", 20000, 300}, {"RLFB", 2000, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        UnboundedField grid(c.rule, std::size_t(64) << 20);
        grid.move(c.before);
        const std::string first = unboundedFieldRle(grid, c.rule, c.before);
        CaField field = fieldOf(first);
        EXPECT_FALSE(field.torus);
        grid.move(c.after);
        const CaField later = fieldOf(unboundedFieldRle(grid, c.rule, c.before + c.after));
        CaTable table;
        std::string error;
        ASSERT_TRUE(testing::readCaTable(first, field.rule, table, error)) << error;
        ASSERT_TRUE(testing::runCa(field, table, c.after));
        EXPECT_EQ(testing::caOccupied(field), testing::caOccupied(later));
        // The ant is where the field's own count of its moves puts it, on a cell of its state.
        const GridPoint ant = grid.position();
        const int antState = later.at(ant.x - later.posX, ant.y - later.posY);
        EXPECT_EQ(shownColour(antState), grid.state(ant));
        EXPECT_EQ(antState >= 16 ? (antState - 16) % 4 : -1, grid.heading());
    }
}

// The table has room for three rules' ants; ants that share a cell, ants outside the arena and a
// cleanser are named, since the file cannot hold them.
TEST(RleExchangeTest, WhatTheFileCannotHoldIsSaid) {
    Session s(18);
    startRun(s, "RL:LLR:RRL:LRL", 0, {{100, 100, 0}, {200, 100, 0}, {300, 100, 0}});
    EXPECT_EQ(rleRefusal("RL:LLR:RRL:LRL", 3), "");
    std::string text, error, warning;
    EXPECT_TRUE(arenaRle(s.state, s.screen, text, error, warning)) << error;
    EXPECT_EQ(warning, "");
    EXPECT_NE(text.find("rule = VIRN_RL_LLR_RRL:T628,438"), std::string::npos);

    startRun(s, "RL:LLR:RRL:LRL", 0, {{100, 100, 0}, {200, 100, 0}, {300, 100, 0}, {400, 100, 0}});
    EXPECT_FALSE(arenaRle(s.state, s.screen, text, error, warning));
    EXPECT_EQ(error, "the ants follow 4 different rules; an RLE table holds at most 3");
    EXPECT_EQ(rleRefusal("rl:llr:rrl:lrl", 4), error);
    EXPECT_EQ(rleRefusal("RL:RL:RL:LLR", 200), "");

    startRun(s, "RL", 2, {{100, 100, 0}, {100, 100, 1}, {9999, 100, 0}, {100, 100, 2}, {5, 100, 0}});
    s.state.cleanserInterval = 50;
    error.clear();
    ASSERT_TRUE(arenaRle(s.state, s.screen, text, error, warning)) << error;
    EXPECT_EQ(warning, "ants 2, 4 share cells with earlier ants and are left out; ants 3, 5 stand outside the arena "
                       "and are left out; the cleanser does not go with the file");
    EXPECT_EQ(fieldOf(text).at(100 - 6, 100 - 36), 16);  // ant 1, heading up on colour 0
    EXPECT_NE(text.find("rule = VIRN_RL_s2:T628,438"), std::string::npos);
}

// A field written by the program, read as a start pattern and painted on an empty arena, is the
// same field again, its ant's cell in the colour under the ant.
TEST(RleExchangeTest, AFieldReadAsAStartPatternIsPaintedBackCellForCell) {
    Session s(18);
    startRun(s, "RL:LLR", 4, {{319, 254, 0}, {200, 150, 1}});
    int closest = 0;
    iterate(s, 700, closest);
    const std::string first = exported(s);

    Session t(18);
    ASSERT_EQ(readRlePattern(t.state, first), "");
    EXPECT_GT(t.state.patternCount, 100);
    recallStartPattern(t.state, t.screen);
    const CaField original = fieldOf(first), painted = fieldOf(exported(t));
    ASSERT_EQ(painted.cells.size(), original.cells.size());
    int differ = 0;
    for (std::size_t i = 0; i < original.cells.size(); ++i) differ += painted.cells[i] != shownColour(original.cells[i]);
    EXPECT_EQ(differ, 0);
}

// Each run of one colour in a row is one line entry, the field's middle at the arena's centre
// (319, 254 in mode 18); an ant's state is the colour under it, and empty cells are no entries.
TEST(RleExchangeTest, RunsOfOneColourBecomeLineEntriesAboutTheCentre) {
    const struct {
        const char* file;
        std::vector<std::string> entries;
    } cases[] = {
        {"#N a glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!",
         {"L 319 253 319 253 1", "L 320 254 320 254 1", "L 318 255 320 255 1"}},
        {"x=4,y=2\n.2B$\nAT.O!", {"L 319 254 320 254 2", "L 318 255 319 255 1", "L 321 255 321 255 15"}},
        {"x = 2, y = 1, rule = VIRN_RL:T2,1\r\nBpA!\r\n\r\n@RULE VIRN_RL\r\n", {"L 319 254 320 254 2"}},
        {"x = 0, y = 0\n2$3.C!", {"L 321 255 321 255 3"}},  // the items are larger than the header says
        {"#C rows left out\n\nx = 1, y = 5\nA4$A!", {"L 319 252 319 252 1", "L 319 256 319 256 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Session s(18);
        ASSERT_TRUE(looksLikeRle(c.file));
        ASSERT_EQ(readRlePattern(s.state, c.file), "");
        std::vector<std::string> entries(s.state.startPattern.patternEntries.begin() + 1,
                                         s.state.startPattern.patternEntries.begin() + 1 + s.state.patternCount);
        EXPECT_EQ(entries, c.entries);
    }
}

// What the pattern cannot take is refused with the reason, and the pattern stays as it was.
TEST(RleExchangeTest, FieldsThePatternCannotTakeAreRefusedAndChangeNothing) {
    // Rows of single cells with gaps between them: one entry a cell.
    auto singles = [](int rows, int perRow) {
        std::string file = "x = " + std::to_string(2 * perRow) + ", y = " + std::to_string(rows) + "\n";
        for (int row = 0; row < rows; ++row) {
            for (int k = 0; k < perRow; ++k) file += "A.";
            file += "$\n";
        }
        return file + "!";
    };
    const std::string tooMany = singles(21, 48), thousand = singles(20, 50);
    const struct {
        std::string file;
        std::string refusal;
    } cases[] = {
        {"x = 629, y = 1\n629A!", "RLE field 629 x 1: the arena holds 628 x 438"},
        {"x = 1, y = 439\nA!", "RLE field 1 x 439: the arena holds 628 x 438"},
        {"x = 2, y = 1\n700A!", "RLE field 700 x 1: the arena holds 628 x 438"},
        {"x = 1, y = 1\n99999999999A!", "RLE field too large: the arena holds 628 x 438"},
        {"x = 628, y = 438\n628A437$628A!", ""},
        {tooMany, "RLE field needs 1008 entries, the pattern holds 1000"},
        {thousand, ""},
        {"x = 3, y = 2\n!", "RLE field holds no cells"},
        {"x = 3, y = 2\n3.$3b!", "RLE field holds no cells"},
        {"x = 3, y = 1\nA%B!", "Bad RLE file"},
        {"x = 3, y = 1\nAzB!", "Bad RLE file"},
        {"x = 3, y = 1\nyP!", "Bad RLE file"},
        {"x = -3, y = 1\nA!", "Bad RLE file"},
        {"x = 3\nA!", "Bad RLE file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        Session s(18);
        s.state.startPattern.patternEntries[1] = "P 9 9 9";
        s.state.patternCount = 1;
        EXPECT_EQ(readRlePattern(s.state, c.file), c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(s.state.patternCount, 1);
            EXPECT_EQ(s.state.startPattern.patternEntries[1], "P 9 9 9");
        } else {
            EXPECT_EQ(s.state.patternCount, c.file == thousand ? 1000 : 2);
        }
    }
    EXPECT_FALSE(looksLikeRle("VIRN PATTERN V1\r\n 1\r\n"));
    EXPECT_FALSE(looksLikeRle("VIRN HIST V1\r\n"));
    EXPECT_FALSE(looksLikeRle("#C only comments\n"));
}

}  // namespace
}  // namespace virn
