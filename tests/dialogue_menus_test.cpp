// The options menu and the paused menu, and a whole session from the intro to the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rule_set.h"
#include "dialogue/sections.h"
#include "engine/history_log.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// Checks the options and paused menus one pass at a time, then in whole sessions. Single passes
// set the counts and flags a menu depends on, queue a key and compare the returned section, the
// rows and the state. Callbacks queued with waitUntil read the screen while a section is still
// waiting, since later output may overwrite those rows. The session tests at the end use s.run,
// which follows the returned sections until the end or until the script runs out.
struct MenuTest : ::testing::Test {
    Session s;
    Section run(Section section) { return runSection(s.ctx, section); }
    // A run of the given rule set as the rule prompt leaves it, with `iterations` made.
    void madeRun(const char* rules, int iterations) {
        // The order matters: the rule table and the ant count must be in place before
        // recordRunStart makes the log entry. The iteration counts are set afterwards, so the
        // entry does not have them until a menu stores them.
        s.state.ruleSetText = rules;
        splitRuleSet(s.state, rules);
        s.state.antCount = 1;
        recordRunStart(s.state);
        s.state.iterations = iterations;
        s.state.runIterations = iterations;
    }
};

TEST_F(MenuTest, OptionsRows) {
    // The log decides which row is shown: with runs in it H and N appear, while L, C and S are
    // left out. U needs runs put aside, and D replaces P once prompting is on.
    const struct {
        int historyCount, unNewCount, prompting;
        const char* row1;
    } cases[] = {
        {0, 0, 0, "*** VIRN *** L-load R-rerun C-cleanser P-prompts S-st.pattern X-exit"},
        {2, 0, 1, "*** VIRN *** H-hist R-rerun N-new D-dis.prompts X-exit"},
        {0, 3, 0, "*** VIRN *** U-unNew L-load R-rerun C-cleanser P-prompts S-st.pattern X-exit"},
    };
    for (const auto& c : cases) {
        s.state.historyCount = c.historyCount;
        s.state.unNewCount = c.unNewCount;
        s.state.promptingEnabled = c.prompting;
        // The sevens prove that the menu sets these itself. The position is the middle of the
        // frame, rounded down: (5 + 794) / 2 gives 399 and (35 + 594) / 2 gives 314.
        s.state.drawX = s.state.drawY = s.state.drawColour = 7;
        s.platform.key('?');
        EXPECT_EQ(run(Section::optionsMenu), Section::rulePrompt);
        EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::rulepromptmenu);
        EXPECT_EQ(s.text(1), c.row1);
        EXPECT_EQ(s.text(2), "Any other key to return to the rule prompt");
        EXPECT_EQ(s.state.drawX, 399);
        EXPECT_EQ(s.state.drawY, 314);
        EXPECT_EQ(s.state.drawColour, 1);
    }
}

TEST_F(MenuTest, OptionsKeys) {
    // The three log situations: nothing recorded, two runs recorded, or two runs put aside by New.
    enum Log { empty, runs, putAside };
    // Keys whose condition is not met act like any other key and return to the rule prompt: U
    // without runs put aside, L with a filled log, H with an empty one. N and S work in both
    // situations, even where the row does not list them. P with prompting on and D with it off
    // change nothing, and an extended key is not taken for the letter it shares its code with.
    const struct {
        Key key;
        Log log;
        int prompting;
        Section next;
    } cases[] = {
        {Key::character('u'), putAside, 0, Section::unNew},    {Key::character('U'), runs, 0, Section::rulePrompt},
        {Key::character('l'), empty, 0, Section::historyLoad}, {Key::character('L'), runs, 0, Section::rulePrompt},
        {Key::character('h'), runs, 0, Section::historyMenu},  {Key::character('H'), empty, 0, Section::rulePrompt},
        {Key::character('n'), empty, 0, Section::newField},    {Key::character('N'), runs, 0, Section::newField},
        {Key::character('p'), runs, 1, Section::rulePrompt},   {Key::character('d'), runs, 0, Section::rulePrompt},
        {Key::character('r'), runs, 0, Section::rerunReset},   {Key::character('s'), runs, 0, Section::patternMenu},
        {Key::character('S'), empty, 0, Section::patternMenu}, {Key::character('x'), runs, 0, Section::end},
        {Key::extendedKey('P'), empty, 0, Section::rulePrompt}, {Key::closeRequest(), runs, 0, Section::exitConfirm},
    };
    for (const auto& c : cases) {
        s.state.historyCount = c.log == runs ? 2 : 0;
        s.state.unNewCount = c.log == putAside ? 2 : 0;
        s.state.promptingEnabled = c.prompting;
        s.platform.key(c.key);
        EXPECT_EQ(run(Section::optionsMenu), c.next) << c.key.text();
        EXPECT_EQ(s.state.promptingEnabled, c.prompting) << c.key.text();
        // Each choice must use up exactly its one key, without asking for another.
        EXPECT_TRUE(s.platform.scriptDone()) << c.key.text();
    }
}

TEST_F(MenuTest, PromptingSwitches) {
    std::string shown;
    // Reads row 1 from column 14, behind the program name, while the message is up. No key follows
    // in the script, so the message has to go away by itself.
    auto look = [&] {
        shown = s.text(1, 14);
        return true;
    };
    s.platform.key('p').waitUntil(look);
    EXPECT_EQ(run(Section::optionsMenu), Section::rulePrompt);
    EXPECT_EQ(s.state.promptingEnabled, 1);
    EXPECT_EQ(shown, "Will prompt for locations and pause conditions");
    s.platform.key('D').waitUntil(look);
    EXPECT_EQ(run(Section::optionsMenu), Section::rulePrompt);
    EXPECT_EQ(s.state.promptingEnabled, 0);
    EXPECT_EQ(shown, "Prompting disabled, random positioning and manual pause");
}

TEST_F(MenuTest, CleanserDialogue) {
    // An empty answer keeps 250, while 0 disables. Fractions are rounded, 99.5 to 100, text
    // without a number leaves 0, and 1e30 is held at the largest 32-bit value instead of
    // overflowing. Rows given as nullptr are not compared.
    const struct {
        std::int32_t before;
        const char* typed;
        std::int32_t after;
        const char* row1;
        const char* row2;
    } cases[] = {
        {0, "250", 250, "Cleanser is currently disabled", "New value:"},
        {250, "", 250, "Cleanser is currently set to 250 iterations",
         "New value (0 to disable, none to keep current value):"},
        {250, "0", 0, nullptr, nullptr},
        {0, "99.5", 100, nullptr, nullptr},
        {0, "often", 0, nullptr, nullptr},
        {0, "1e30", 2147483647, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        s.state.cleanserInterval = c.before;
        std::string row1, row2;
        s.platform.key('c').waitUntil([&] {
            row1 = s.text(1, 14);
            row2 = s.text(2);
            return true;
        });
        s.platform.type(c.typed);
        EXPECT_EQ(run(Section::optionsMenu), Section::rulePrompt) << c.typed;
        EXPECT_EQ(s.state.cleanserInterval, c.after) << c.typed;
        if (c.row1) {
            EXPECT_EQ(row1, c.row1);
            EXPECT_EQ(row2, c.row2);
        }
    }
}

TEST_F(MenuTest, PausedMenuStoresTheCountAndShowsIt) {
    madeRun("LR", 700);
    s.state.pauseOnWallHit = 1;
    s.platform.key(' ');
    EXPECT_EQ(run(Section::pausedMenu), Section::runLoop);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::pausedmenu);
    // The wall pause is used up by the stop; left set, it would halt the continued run again at
    // the next wall.
    EXPECT_EQ(s.state.pauseOnWallHit, 0);
    EXPECT_EQ(s.state.historyLog.entries[1].iterations, 700);
    EXPECT_EQ(s.text(1, 14), "(paused, R-rule N-new H-hist X-exit or any)");
    // Offset 51 is column 52. The count is written to the log entry as well as to the row, so the
    // entry is up to date whatever key follows.
    EXPECT_EQ(s.row(2).substr(51, 16), "Iterations: 700 ");
}

TEST_F(MenuTest, PausedMenuLongRuleSetMovesTheCount) {
    madeRun("LRLRLRLRLRLRLR:RLRLRLRLRLRLRLR", 5);  // 30 characters
    // The rule prompt would set this offset, but it is not run here. It is the length beyond 16
    // characters: 30 - 16 = 14, which moves the count from 51 to 65.
    s.state.statusOffset = 14;
    s.platform.key(' ');
    EXPECT_EQ(run(Section::pausedMenu), Section::runLoop);
    EXPECT_EQ(s.row(2).substr(65, 14), "Iterations: 5 ");
}

TEST_F(MenuTest, PausedMenuKeys) {
    const struct {
        Key key;
        Section next;
    } cases[] = {
        {Key::character('x'), Section::end},          {Key::character('X'), Section::end},
        {Key::character('r'), Section::rulePrompt},   {Key::character('n'), Section::newField},
        {Key::character('h'), Section::historyMenu},  {Key::character('q'), Section::runLoop},
        {Key::extendedKey('K'), Section::runLoop},    {Key::closeRequest(), Section::exitConfirm},
    };
    // One run serves all the cases, since the menu can be entered repeatedly without altering it.
    madeRun("LR", 10);
    for (const auto& c : cases) {
        s.platform.key(c.key);
        EXPECT_EQ(run(Section::pausedMenu), c.next) << c.key.text();
    }
}

// Rules rejected after the last run leave none to step: a key without an action asks for a rule.
TEST_F(MenuTest, PausedMenuWithoutRulesNeverSteps) {
    madeRun("LR", 10);
    s.platform.type("LR::RL");
    EXPECT_EQ(run(Section::rulePrompt), Section::rulePrompt);
    // The rejected text must have emptied the rule table, or the space below would rightly
    // continue the run and the test would show nothing.
    ASSERT_EQ(s.state.ruleTable.ruleCount, 0);
    s.platform.key(' ');
    EXPECT_EQ(run(Section::pausedMenu), Section::rulePrompt);
    EXPECT_EQ(s.state.iterations, 10);
    EXPECT_EQ(s.state.historyLog.entries[1].iterations, 10);
}

// A session from the intro: a run of LR paused and continued, then New from the options menu.
TEST_F(MenuTest, TypicalUse) {
    std::vector<std::string> paused;
    auto look = [&] {
        paused.push_back(s.row(2).substr(51, 17));
        return true;
    };
    // The space leaves the intro, LR is the rule set, and the two empty lines accept the default
    // ant count and colour shift.
    s.platform.key(' ').type("LR").type("").type("");
    // The run makes one iteration per poll, including the one that delivers the key: 99 + 1 gives
    // 100. After the space continues it, 49 + 1 more give 150.
    s.platform.waitPolls(99).key(' ').waitUntil(look).key(' ');
    s.platform.waitPolls(49).key('z').waitUntil(look).key('R');
    // The R led to the rule prompt, where an empty line opens the options menu. N clears the field
    // and returns to the prompt, and the second empty line opens the menu again, now offering U.
    s.platform.type("").key('N').type("");
    s.platform.waitUntil([&] {
        paused.push_back(s.text(1));
        return true;
    });
    s.platform.key('X');
    EXPECT_EQ(s.run(Section::intro), Section::end);
    ASSERT_EQ(paused.size(), 3u);
    EXPECT_EQ(paused[0], "Iterations: 100  ");
    EXPECT_EQ(paused[1], "Iterations: 150  ");
    EXPECT_EQ(paused[2], "*** VIRN *** U-unNew L-load R-rerun C-cleanser P-prompts S-st.pattern X-exit");
    EXPECT_EQ(s.state.unNewCount, 1);
    EXPECT_EQ(s.state.historyCount, 0);
    // New has set the count to 0, yet the entry itself stays in the log with its rules, start and
    // final iteration count, which is what UnNew relies on.
    EXPECT_EQ(s.state.historyLog.entries[1].ruleSetText, "LR");
    EXPECT_EQ(s.state.historyLog.entries[1].iterations, 150);
    EXPECT_EQ(s.state.historyLog.antStart(1, 1).x, 399);
    EXPECT_TRUE(s.platform.scriptDone());
}

// The confirmation declined in the run loop resumes the run at the same iteration.
TEST_F(MenuTest, ExitDeclinedDuringARun) {
    s.platform.key(' ').type("LR").type("").type("");
    s.platform.waitPolls(9).closeRequest().key('n').waitPolls(9).key(' ');
    s.platform.waitUntil([&] { return true; });
    // The script runs out while the paused menu waits for a key, so s.run returns that menu. Ten
    // iterations before the close request and ten after the declined exit make 20.
    EXPECT_EQ(s.run(Section::intro), Section::pausedMenu);
    EXPECT_EQ(s.state.iterations, 20);
}

}  // namespace
}  // namespace virn
