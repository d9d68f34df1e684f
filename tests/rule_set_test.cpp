// Rule sets: typed numbers, rounding, rule number conversion, the checks and the split.
#include "engine/rule_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace virn {
namespace {

// An & prefix picks the base: &H hex, &O or nothing more octal, &B binary, so &17 reads as 15. D
// works as an exponent mark like E. Reading stops at the first character that can't continue the
// number, so 0x1F gives 0 and 2.5.5 gives 2.5; a text with no number at its start gives 0.
TEST(LeadingNumber, ReadsTheNumberAtTheStartOfATypedText) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"&HEB", 235}, {"&heb", 235}, {"&O17", 15}, {"&B101", 5}, {"&17", 15}, {"&H", 0},
        {"0X1F", 0}, {"0x1F", 0}, {"  -2.5e1", -25}, {"1D2", 100}, {"1d-1", 0.1}, {"abc", 0},
        {"", 0}, {"   ", 0}, {"235", 235}, {" 235", 235}, {"12:LR", 12}, {"+7", 7},
        {".5", 0.5}, {"5.", 5}, {"-", 0}, {".", 0}, {"1E", 1}, {"1e+", 1}, {"3x4", 3},
        {"1,5", 1}, {"inf", 0}, {"nan", 0}, {"2.5.5", 2.5},
    };
    // The quotes in the failure text keep the empty and the blank case visible.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

// 1e400 is above the largest double and 1e-400 below the smallest one. The second exponent has 20
// digits and doesn't fit a 64-bit integer either, so its size must not upset the reading.
TEST(LeadingNumber, HugeExponentsGiveInfinityInsteadOfFailing) {
    EXPECT_EQ(leadingNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingNumber("-1D99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingNumber("1e-400"), 0);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-0.4, 0}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
                 {2.4999, 2}, {2.5001, 3}, {-0.6, -1}, {7, 7}};
    for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    // EXPECT_EQ holds -0.0 equal to 0, so the row for -0.4 can't see the sign; only signbit can.
    EXPECT_FALSE(std::signbit(roundHalfEven(-0.4)));  // prints as 0, not -0
}

// The limits are the ends of the 32-bit range. Ties still go to the even neighbour right below the
// top: 2147483646.5 gives 2147483646, not the odd 2147483647.
TEST(Rounding, Int32ClampsIntoRangeAndNaNGivesZero) {
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {{2.5, 2}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
                 {std::numeric_limits<double>::infinity(), 2147483647},
                 {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
                 {std::nan(""), 0}, {2147483646.5, 2147483646}, {-7.5, -8}};
    for (const Case& c : cases) EXPECT_EQ(roundToInt32(c.in), c.out) << c.in;
}

// The number's binary digits become letters. 235 is 11101011: mode 0 writes R for 1 and L for 0
// from the highest digit, mode 1 swaps the letters, and modes 2 and 3 are modes 0 and 1 read
// backwards. The test for being above 1 comes before rounding, so 1.2 becomes one letter while 1
// stays as typed.
TEST(ConvertRuleNumber, FourModes) {
    struct Case {
        const char* text;
        const char* mode[4];
    } cases[] = {
        {"235", {"RRRLRLRR", "LLLRLRLL", "RRLRLRRR", "LLRLRLLL"}},
        {"2", {"RL", "LR", "LR", "RL"}},
        {"65535", {"RRRRRRRRRRRRRRRR", "LLLLLLLLLLLLLLLL", "RRRRRRRRRRRRRRRR", "LLLLLLLLLLLLLLLL"}},
        {"65536", {"65536", "65536", "65536", "65536"}},  // no rule number: unchanged
        {"1", {"1", "1", "1", "1"}},
        {"1.2", {"R", "L", "R", "L"}},  // above 1, rounds to 1: one letter
        {"1.5", {"RL", "LR", "LR", "RL"}},
        {" 235", {"RRRLRLRR", "LLLRLRLL", "RRLRLRRR", "LLRLRLLL"}},
        {"12:LR", {"RRLL", "LLRR", "LLRR", "RRLL"}},  // what follows the number is dropped
        {"&HEB", {"RRRLRLRR", "LLLRLRLL", "RRLRLRRR", "LLRLRLLL"}},
        {"LR", {"LR", "LR", "LR", "LR"}},
        {"-5", {"-5", "-5", "-5", "-5"}},
    };
    for (const Case& c : cases)
        for (int m = 0; m < 4; ++m) EXPECT_EQ(convertRuleNumber(c.text, m), c.mode[m]) << c.text << " mode " << m;
}

struct RuleSetFixture : ::testing::Test {
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    // Runs before each test, so no test sees rules left by another.
    void SetUp() override {
        initialiseProgramState(*state);
        state->validLetters = validLettersText();
        state->extraColumns = 0;  // 80 text columns
    }
};

// L alone fails on the total length, not as a short rule, so the total is tested before the single
// rules. Seventeen letters show the same: refused for the total at 0 extra columns, and for the
// rule's own length at 20.
TEST_F(RuleSetFixture, ChecksInOrderWithTheirMessages) {
    const std::string seventeen(17, 'L');
    struct Case {
        const char* text;
        int extraColumns;
        RuleSetCheck result;
        const char* message;
    } cases[] = {
        {"LR", 0, RuleSetCheck::accepted, ""},
        {"LR:LLR:FL", 0, RuleSetCheck::accepted, ""},
        {"LR:", 0, RuleSetCheck::emptyRule, "Error separating rules"},
        {":LR", 0, RuleSetCheck::emptyRule, "Error separating rules"},
        {"LR::LR", 0, RuleSetCheck::emptyRule, "Error separating rules"},
        {"L::LR", 0, RuleSetCheck::emptyRule, "Error separating rules"},  // separation before lengths
        {"L:R", 0, RuleSetCheck::badRuleLength, "Each rule must be 2 to 16 chars"},
        {"L", 0, RuleSetCheck::badLength, "Invalid number of characters"},
        {"", 0, RuleSetCheck::badLength, "Invalid number of characters"},
        {seventeen.c_str(), 0, RuleSetCheck::badLength, "Invalid number of characters"},
        {seventeen.c_str(), 20, RuleSetCheck::badRuleLength, "Each rule must be 2 to 16 chars"},
        {"lr", 0, RuleSetCheck::badCharacter, "Invalid character"},  // the prompt upper-cases first
        {" LR", 0, RuleSetCheck::badCharacter, "Invalid character"},
        {"65536", 0, RuleSetCheck::badCharacter, "Invalid character"},
        {"LRX", 0, RuleSetCheck::badCharacter, "Invalid character"},
    };
    for (const Case& c : cases) {
        state->extraColumns = c.extraColumns;
        RuleSetCheck result = checkRuleSet(*state, c.text);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_STREQ(ruleSetMessage(result), c.message) << c.text;
        // The state is shared by the cases, so a refused text must also clear the rules an
        // accepted one left in the table.
        EXPECT_EQ(state->ruleTable.ruleCount >= 1, c.result == RuleSetCheck::accepted) << c.text;
    }
}

TEST_F(RuleSetFixture, LengthLimitFollowsTheTextColumns) {
    // 16 + 1 + 16 + 1 + 2 characters, exactly what 20 extra columns allow.
    const std::string text = "LLLLLLLLLLLLLLLL:RRRRRRRRRRRRRRRR:LR";  // 36 characters
    state->extraColumns = 20;
    EXPECT_EQ(checkRuleSet(*state, text), RuleSetCheck::accepted);
    // The added letter makes the last rule LRL, which is valid by itself, so only the total can be
    // at fault.
    EXPECT_EQ(checkRuleSet(*state, text + "L"), RuleSetCheck::badLength);
    state->extraColumns = 0;
    EXPECT_EQ(checkRuleSet(*state, text), RuleSetCheck::badLength);
}

// Rules are stored from index 1. The text has 23 characters, more than checkRuleSet takes at 0
// extra columns; splitRuleSet doesn't apply that limit.
TEST_F(RuleSetFixture, SplitFillsTheTableWithRulesAndTheirLengths) {
    splitRuleSet(*state, "LR:LLR:FLBRFLBRFLBRFLBR");
    const RuleTable& t = state->ruleTable;
    ASSERT_EQ(t.ruleCount, 3);
    EXPECT_EQ(t.rules[1], "LR");
    EXPECT_EQ(t.rules[2], "LLR");
    EXPECT_EQ(t.rules[3], "FLBRFLBRFLBRFLBR");
    EXPECT_EQ(t.stateCounts[1], 2);
    EXPECT_EQ(t.stateCounts[2], 3);
    EXPECT_EQ(t.stateCounts[3], 16);
}

TEST_F(RuleSetFixture, FailedSplitLeavesNoRulesEvenAfterAValidSet) {
    struct Case {
        const char* text;
        // 1 stands for an empty piece between separators, 2 for a piece outside 2 to 16
        // characters; the empty text counts as 2.
        int splitError;
    } cases[] = {{"LR:", 1}, {":LR", 1}, {"LR::LR", 1}, {"L:R", 2}, {"LRLRLRLRLRLRLRLRL", 2}, {"", 2}};
    for (const Case& c : cases) {
        // Refilled for each case, so that a count of 0 afterwards proves the failed split cleared
        // it.
        splitRuleSet(*state, "LR:RL");
        ASSERT_EQ(state->ruleTable.ruleCount, 2);
        splitRuleSet(*state, c.text);
        EXPECT_EQ(state->ruleTable.ruleCount, 0) << c.text;
        EXPECT_EQ(state->splitError, c.splitError) << c.text;
    }
}

TEST_F(RuleSetFixture, MorePiecesThanTheTableHoldsFailsSafely) {
    std::string text = "LR";
    // Makes maxRules + 6 pieces, each a valid rule, so only their number can make the split fail.
    for (int i = 0; i < maxRules + 5; ++i) text += ":LR";
    splitRuleSet(*state, text);
    EXPECT_EQ(state->ruleTable.ruleCount, 0);
    // Slot 0 plus one slot for each of maxRules rules: the surplus pieces must not enlarge the
    // table.
    EXPECT_EQ(state->ruleTable.rules.size(), std::size_t(maxRules) + 1);
}

// A plain TEST, since the fixture's SetUp would fill validLetters. The check must accept a good
// set even while that text is empty.
TEST(RuleSetWithoutPrompt, CheckWorksBeforeTheValidLettersWereBuilt) {
    auto state = std::make_unique<ProgramState>();
    initialiseProgramState(*state);
    state->validLetters.clear();
    EXPECT_EQ(checkRuleSet(*state, "LR:FB"), RuleSetCheck::accepted);
    EXPECT_EQ(validLettersText(), "LRFB:");
}

}  // namespace
}  // namespace virn
