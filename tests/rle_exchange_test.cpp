// Fields exchanged as RLE files with their own rule tables: a field written after N iterations and
// run K generations by an independent reader of the format is the field written after N + K
// iterations, cell for cell; a grid without walls the same; what the table cannot hold is said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/rule_set.h"
#include "engine/unbounded_field.h"
#include "formats/field_rle.h"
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
        if (c.ants.size() > 1) {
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

    startRun(s, "RL", 2, {{100, 100, 0}, {100, 100, 1}, {9999, 100, 0}});
    s.state.cleanserInterval = 50;
    error.clear();
    ASSERT_TRUE(arenaRle(s.state, s.screen, text, error, warning)) << error;
    EXPECT_EQ(warning, "ants 2 share a cell with an earlier ant and are left out; ants 3 stand outside the arena "
                       "and are left out; the cleanser does not go with the file");
    EXPECT_NE(text.find("rule = VIRN_RL_s2:T628,438"), std::string::npos);
}

}  // namespace
}  // namespace virn
