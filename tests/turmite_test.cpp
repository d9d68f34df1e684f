// The turmite notation: tables read and written back, each way a table can be wrong with the
// place it names, letter rules as tables, and every table of a size made from its position.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/turmite.h"

namespace virn {
namespace {

// Checks the text form of a turmite table against its parsed form in both directions. Parsing is
// tested first on good and bad text, then the conversions from and to letter rules, then the
// numbering of tables by position. The later tests compare through the notation, so a fault in the
// parser or writer can show up in them too.
TEST(TurmiteNotation, ReadsTablesWithOrWithoutBlanksAndWritesThemBack) {
    Turmite table;
    std::string error;
    ASSERT_TRUE(parseTurmite("{{{1,2,1},{0,8,0}},{{1,1,0},{1,4,1}}}", table, error)) << error;
    EXPECT_EQ(table.states, 2);
    EXPECT_EQ(table.colours, 2);
    // The outer group picks the state, the inner one the colour. A triple is colour to write,
    // turn, next state, and the turns 1, 2, 4, 8 are held as 0 to 3: {0,8,0} becomes {0, 3, 0}.
    EXPECT_EQ(table.at(0, 0), (TurmiteMove{1, 1, 1}));
    EXPECT_EQ(table.at(0, 1), (TurmiteMove{0, 3, 0}));
    EXPECT_EQ(table.at(1, 0), (TurmiteMove{1, 0, 0}));
    EXPECT_EQ(table.at(1, 1), (TurmiteMove{1, 2, 1}));
    EXPECT_EQ(turmiteNotation(table), "{{{1,2,1},{0,8,0}},{{1,1,0},{1,4,1}}}");

    Turmite spaced;
    ASSERT_TRUE(parseTurmite("  { { {1, 2, 1}, {0 ,8,0} } ,{{ 1,1,0},{1,4,01}}}\t", spaced, error)) << error;
    EXPECT_EQ(spaced, table);
    EXPECT_TRUE(looksLikeTurmite(" {"));
    EXPECT_FALSE(looksLikeTurmite("RL"));
}

TEST(TurmiteNotation, AWrongTableIsNamedWithWhatAndWhere) {
    // Sixteen one-colour states without the outer braces, so the text can be closed as the largest
    // table or get a seventeenth state first.
    const std::string sixteen = [] {
        std::string states;
        for (int s = 0; s < 16; ++s) states += (s ? ",{{0,1,0}}" : "{{0,1,0}}");
        return states;
    }();
    std::string seventeenColours = "{{";
    for (int c = 0; c < 17; ++c) seventeenColours += (c ? ",{0,1,0}" : "{0,1,0}");
    seventeenColours += "}}";
    // Characters count from 1. When the colour counts differ, the place is the first number of
    // that state's last triple; an overlong number is reported as 999999.
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "Expected { at character 1"},
        {"RL", "Expected { at character 1"},
        {"{{{1,2,0},{0,8,0}}", "Expected , or } at character 19"},
        {"{{{1,2,0};{0,8,0}}}", "Expected , or } at character 10"},
        {"{{{1,2},{0,8,0}}}", "Expected , at character 7"},
        {"{{{1,2,0,3},{0,8,0}}}", "Expected } at character 9"},
        {"{{{1,,0},{0,8,0}}}", "Expected a number at character 6"},
        {"{{{-1,2,0}}}", "Expected a number at character 4"},
        {"{{}}", "Expected { at character 3"},
        {"{{{1,2,0},{0,8,0}}} x", "Text after the table at character 21"},
        {"{{{2,2,0},{0,8,0}}}", "Colour 2 to write is not below the 2 colours at character 4 (state 0, colour 0)"},
        {"{{{1,2,0},{0,3,0}}}", "Turn 3 is not 1, 2, 4 or 8 at character 14 (state 0, colour 1)"},
        {"{{{1,2,0},{0,8,1}}}", "Next state 1 is not below the 1 states at character 16 (state 0, colour 1)"},
        {"{{{1,2,1},{0,8,0}},{{1,2,0}}}",
         "State 1 has 1 colours and state 0 has 2: each state needs one triple for each colour at character 22 "
         "(state 1, colour 0)"},
        {"{{{1,2,1}},{{0,2,0},{0,8,0}}}",
         "State 1 has 2 colours and state 0 has 1: each state needs one triple for each colour at character 22 "
         "(state 1, colour 1)"},
        {"{" + sixteen + ",{{0,1,0}}}", "More than 16 states at character 162"},
        {seventeenColours, "More than 16 colours at character 131"},
        {"{{{0,99999999999,0}}}", "Turn 999999 is not 1, 2, 4 or 8 at character 6 (state 0, colour 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Turmite table;
        // A marker value: a parse that fails halfway must not have touched the caller's table.
        table.states = 7;
        std::string error;
        EXPECT_FALSE(parseTurmite(c.text, table, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(table.states, 7);  // left as it was
    }
    Turmite largest;
    std::string error;
    EXPECT_TRUE(parseTurmite("{" + sixteen + "}", largest, error)) << error;
    EXPECT_EQ(largest.states, 16);
}

TEST(TurmiteNotation, LetterRulesAreTheOneStateTablesThatAdvanceTheirCells) {
    // Each letter writes the next colour and the last wraps to 0; F, R, B, L are the turns 1, 2,
    // 4, 8.
    EXPECT_EQ(turmiteNotation(letterTurmite("RL")), "{{{1,2,0},{0,8,0}}}");
    EXPECT_EQ(turmiteNotation(letterTurmite("RBL")), "{{{1,2,0},{2,4,0},{0,8,0}}}");
    EXPECT_EQ(turmiteNotation(letterTurmite("FL")), "{{{1,1,0},{0,8,0}}}");
    for (const char* letters : {"RL", "LLRR", "FBRL", "LRRRRRLLRLRLRLRL"}) EXPECT_EQ(turmiteLetters(letterTurmite(letters)), letters);
    // No letters fit these: colour 1 is written back as 1, there are two states, or there is only
    // one colour.
    for (const char* other : {"{{{1,2,0},{1,8,0}}}", "{{{1,2,1},{0,8,0}},{{1,2,0},{0,8,0}}}", "{{{0,2,0}}}"}) {
        Turmite table;
        std::string error;
        ASSERT_TRUE(parseTurmite(other, table, error)) << error;
        EXPECT_EQ(turmiteLetters(table), "") << other;
    }
}

TEST(TurmiteNotation, EveryTableOfASizeOnceInCountingOrder) {
    // A triple has colours x 4 x states values, here 16, and the table has states x colours
    // triples: 16^4 = 65536.
    EXPECT_EQ(turmiteCount(2, 2), 65536);
    EXPECT_EQ(turmiteCount(1, 2), 64);
    EXPECT_EQ(turmiteCount(3, 2), std::int64_t(24) * 24 * 24 * 24 * 24 * 24);
    // 64^16 = 2^96 does not fit in 64 bits, hence -1.
    EXPECT_EQ(turmiteCount(4, 4), -1);
    EXPECT_EQ(turmiteCount(16, 16), -1);
    EXPECT_EQ(turmiteNotation(turmiteAt(2, 2, 0)), "{{{0,1,0},{0,1,0}},{{0,1,0},{0,1,0}}}");
    // The last triple is the lowest digit, worth (write x 4 + turn) x states + next state.
    // Position 2 is thus turn 1 with next state 0, and 16 carries into the triple before.
    EXPECT_EQ(turmiteNotation(turmiteAt(2, 2, 1)), "{{{0,1,0},{0,1,0}},{{0,1,0},{0,1,1}}}");
    EXPECT_EQ(turmiteNotation(turmiteAt(2, 2, 2)), "{{{0,1,0},{0,1,0}},{{0,1,0},{0,2,0}}}");
    EXPECT_EQ(turmiteNotation(turmiteAt(2, 2, 16)), "{{{0,1,0},{0,1,0}},{{0,1,1},{0,1,0}}}");
    EXPECT_EQ(turmiteNotation(turmiteAt(2, 2, 65535)), "{{{1,8,1},{1,8,1}},{{1,8,1},{1,8,1}}}");
    // Langton's ant is a one-state table of two colours: write 1, right; write 0, left.
    EXPECT_EQ(turmiteAt(1, 2, (1 * 4 + 1) * 8 + 0 * 4 + 3), letterTurmite("RL"));
    std::set<std::string> seen;
    for (std::int64_t position = 0; position < turmiteCount(2, 2); ++position) {
        const Turmite table = turmiteAt(2, 2, position);
        Turmite read;
        std::string error;
        ASSERT_TRUE(parseTurmite(turmiteNotation(table), read, error)) << error;
        ASSERT_EQ(read, table);
        seen.insert(turmiteNotation(table));
    }
    // As many different notations as positions means that no table comes up twice.
    EXPECT_EQ(seen.size(), 65536u);
}

}  // namespace
}  // namespace virn
