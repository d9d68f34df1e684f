// The rule prompt: the rule set row, rule numbers, the checks, the ant count and colour shift
// answers, and the run start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/sections.h"
#include "platform/failure.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// Types the lines in order at the rule prompt; the run loop that would follow is not entered.
Section prompt(Session& s, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) s.platform.type(line);
    return runSection(s.ctx, Section::rulePrompt);
}

TEST(RulePrompt, RowAndRunStart) {
    Session s;
    s.state.unNewCount = 3;
    EXPECT_EQ(prompt(s, {"lr", "", ""}), Section::runLoop);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::getrulestring);
    EXPECT_EQ(s.state.ruleSetText, "LR");
    EXPECT_EQ(s.state.extraColumns, 20);
    EXPECT_EQ(s.state.antCount, 1);
    EXPECT_EQ(s.state.colourShift, 0);
    EXPECT_EQ(s.state.historyCount, 1);
    EXPECT_EQ(s.state.unNewCount, 0);
    EXPECT_EQ(s.state.iterations, 0);
    EXPECT_EQ(s.screen.pixel(5, 35), 15);    // the border
    EXPECT_EQ(s.screen.pixel(794, 594), 15);
    const Ant& ant = s.state.antTable.ants[1];
    EXPECT_EQ(ant.x, 399);                   // one ant in the first run starts in the middle
    EXPECT_EQ(ant.y, 314);
    EXPECT_EQ(s.state.historyLog.antStart(1, 1).x, 399);
    EXPECT_EQ(s.state.historyLog.entries[1].ruleSetText, "LR");
    EXPECT_EQ(s.text(2), "");                // placement cleared the row for the status line
}

TEST(RulePrompt, QuestionsInTheirColumns) {
    Session s;
    s.platform.type("235").type("");
    s.platform.waitUntil([&s] {
        EXPECT_EQ(s.row(2).substr(0, 25), "String of \"LRFB:\" chars: ");
        EXPECT_EQ(s.text(2, 26), "LLRLRLLL           How many: 1     Color shift:");
        return true;
    });
    s.platform.type("");
    EXPECT_EQ(runSection(s.ctx, Section::rulePrompt), Section::runLoop);
    EXPECT_EQ(s.state.ruleSetText, "LLRLRLLL");
    EXPECT_EQ(s.state.statusOffset, 0);
}

TEST(RulePrompt, LongRuleSetMovesTheQuestions) {
    Session s;
    const std::string rules = "LRLRLRLRLRLRLRL:RLRLRLRLRLRLRLR";  // 31 characters
    s.platform.type(rules).type("2");
    s.platform.waitUntil([&s] {
        EXPECT_EQ(s.row(2).substr(44 + 15, 12), "How many: 2 ");
        EXPECT_EQ(s.row(2).substr(60 + 15, 13), "Color shift: ");
        return true;
    });
    s.platform.type("");
    EXPECT_EQ(runSection(s.ctx, Section::rulePrompt), Section::runLoop);
    EXPECT_EQ(s.state.statusOffset, 15);
}

TEST(RulePrompt, EmptyAnswerOpensTheOptions) {
    Session s;
    s.state.ruleSetText = "LR";
    EXPECT_EQ(prompt(s, {""}), Section::optionsMenu);
    EXPECT_EQ(s.state.ruleSetText, "");
    EXPECT_EQ(s.state.historyCount, 0);
}

TEST(RulePrompt, RejectedRuleSets) {
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"L", "Invalid number of characters"},
        {"LRLRLRLRLRLRLRLRLRLRLRLRLRLRLRLRLRLRL", "Invalid number of characters"},  // 37
        {"LX", "Invalid character"},
        {"LR, RL", "Invalid character"},
        {"LR::RL", "Error separating rules"},
        {"LR:L", "Each rule must be 2 to 16 chars"},
        {"LLLLLLLLLLLLLLLLL", "Each rule must be 2 to 16 chars"},  // 17 letters
    };
    for (const auto& c : cases) {
        Session s;
        EXPECT_EQ(prompt(s, {c.typed}), Section::rulePrompt) << c.typed;
        EXPECT_EQ(s.text(2), c.message) << c.typed;
        EXPECT_EQ(s.state.historyCount, 0);
    }
}

TEST(RulePrompt, AntCountAnswers) {
    // `ants` 0: asked again (the retry answers 2); -1: back to the rule prompt with no run.
    const struct {
        const char* typed;
        int ants;
    } cases[] = {
        {"", 3}, {"0", 0}, {"201", 0}, {"1e30", 0}, {"1e400", 0}, {"&HFFFFFFFFFF", 0},
        {"2.5", 2}, {"3.5", 4}, {"200", 200}, {" 7 ants", 7}, {"-1", -1}, {"-1e400", -1},
    };
    for (const auto& c : cases) {
        Session s;
        std::vector<std::string> lines = {"LR:RL:FB", c.typed};
        if (c.ants == 0) lines.push_back("2");
        if (c.ants != -1) lines.push_back("");
        const Section next = prompt(s, lines);
        EXPECT_TRUE(s.platform.scriptDone()) << c.typed;
        if (c.ants == -1) {
            EXPECT_EQ(next, Section::rulePrompt) << c.typed;
            EXPECT_EQ(s.state.historyCount, 0) << c.typed;
            EXPECT_EQ(s.state.ruleTable.ruleCount, 3);  // the accepted rule set stays
            continue;
        }
        EXPECT_EQ(next, Section::runLoop) << c.typed;
        EXPECT_EQ(s.state.antCount, c.ants == 0 ? 2 : c.ants) << c.typed;
    }
}

TEST(RulePrompt, EmptyAntCountIsShownAfterThePrompt) {
    Session s;
    s.platform.type("LR:RL:FB").type("");
    s.platform.waitUntil([&s] {
        EXPECT_EQ(s.row(2).substr(44, 13), "How many: 3  ");
        return true;
    });
    s.platform.type("");
    EXPECT_EQ(runSection(s.ctx, Section::rulePrompt), Section::runLoop);
}

TEST(RulePrompt, TryAgainShownInPlaceOfTheQuestion) {
    Session s;
    std::string seen;
    s.platform.type("LR").type("201");
    s.platform.waitUntil([&] {
        seen = s.row(2).substr(44, 35);
        return true;
    });
    s.platform.type("1").type("");
    EXPECT_EQ(runSection(s.ctx, Section::rulePrompt), Section::runLoop);
    EXPECT_EQ(seen, "Try again" + std::string(26, ' '));
}

TEST(RulePrompt, ColourShiftAnswers) {
    // `shift` -1: asked again (the retry answers 3); -2: back to the rule prompt.
    const struct {
        const char* typed;
        int shift;
    } cases[] = {
        {"", 0}, {"14.5", 14}, {"14", 14}, {"13.5", 14}, {"15", -1}, {"1e400", -1},
        {"-0.2", -2}, {"-1e30", -2}, {"x", 0},
    };
    for (const auto& c : cases) {
        Session s;
        std::vector<std::string> lines = {"LR", "", c.typed};
        if (c.shift == -1) lines.push_back("3");
        const Section next = prompt(s, lines);
        EXPECT_TRUE(s.platform.scriptDone()) << c.typed;
        if (c.shift == -2) {
            EXPECT_EQ(next, Section::rulePrompt) << c.typed;
            EXPECT_EQ(s.state.historyCount, 0) << c.typed;
            continue;
        }
        EXPECT_EQ(next, Section::runLoop) << c.typed;
        EXPECT_EQ(s.state.colourShift, c.shift == -1 ? 3 : c.shift) << c.typed;
    }
}

TEST(RulePrompt, FullLogStillStartsARun) {
    Session s;
    s.state.historyCount = maxHistoryEntries;
    s.state.historyLog.entries[maxHistoryEntries].ruleSetText = "RL";
    s.state.historyLog.antStart(maxHistoryEntries, 1) = AntStart{10, 20, 3};
    EXPECT_EQ(prompt(s, {"LLR", "", ""}), Section::runLoop);
    EXPECT_EQ(s.state.historyCount, maxHistoryEntries);
    EXPECT_EQ(s.state.historyLog.entries[maxHistoryEntries].ruleSetText, "RL");
    EXPECT_EQ(s.state.historyLog.antStart(maxHistoryEntries, 1).x, 10);
}

// Keys a line has no use for are not typed into it: Tab, Ctrl with a letter, function keys and
// the other extended keys.
TEST(RulePrompt, KeysWithoutTextAreNotTypedIntoTheAnswer) {
    Session s;
    s.platform.key('L').key('\t').key(char(1)).key(Key::extendedKey(';')).key(Key::extendedKey('S'));
    s.platform.key(char(26)).key('R').key(keyEnter);
    s.platform.type("").type("");
    EXPECT_EQ(runSection(s.ctx, Section::rulePrompt), Section::runLoop);
    EXPECT_EQ(s.state.ruleSetText, "LR");
}

// A signal while the prompt waits with its cursor shown: the error screen follows with no cursor
// left behind in the prompt's row.
TEST(RulePrompt, ASignalDuringThePromptLeavesNoCursor) {
    Session s;
    int row = 0, column = 0;
    s.platform.waitUntil([&] {
        row = s.screen.cursorRow();
        column = s.screen.cursorColumn();
        Platform::pendingSignal = failInterrupt;
        return true;
    });
    s.platform.key('L');  // typed, then the next poll raises the signal with the cursor one cell on
    EXPECT_EQ(s.run(Section::rulePrompt), Section::errorScreen);
    ASSERT_GT(row, 0);
    EXPECT_NE(s.text(1).find("Error: 9"), std::string::npos) << s.text(1);
    const int x0 = column * Screen::cellWidth, y0 = row * Screen::cellHeight - 2;
    for (int y = y0; y < y0 + 2; ++y)
        for (int x = x0; x < x0 + Screen::cellWidth; ++x) EXPECT_EQ(s.screen.pixel(x, y), 0) << x << "," << y;
}

}  // namespace
}  // namespace virn
