// Scripted sessions through the whole dialogue: runs with random placement and pauses, a save and a
// load that rebuilds the same picture, a halted replay and its continuation, and UnNew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/sections.h"
#include "formats/replay.h"
#include "formats/pattern_entry.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

const char* historyMenuLine = "(history, S-save L-load R-replay or any)";

class HistorySessionTest : public ::testing::Test, protected testing::TempFolder {
protected:
    // The arena's cells.
    static std::vector<std::uint8_t> cells(const Session& session) {
        const std::uint8_t* p = session.screen.pixels();
        int w = session.screen.width();
        return std::vector<std::uint8_t>(p + 36 * w, p + (session.screen.height() - 6) * w);
    }
    // Answers the rule prompt and lets the run make `iterations` passes before a key pauses it.
    void run(const char* rules, const char* ants, const char* shift, long iterations) {
        s.platform.type(rules).type(ants).type(shift).waitPolls(iterations - 1).key('x');
    }
    // Notes the cells when the condition first holds at a poll.
    void capture(std::vector<std::uint8_t>& into, std::function<bool()> when) {
        s.platform.waitUntil([this, &into, when] {
            if (!when()) return false;
            into = cells(s);
            return true;
        });
    }
    bool atHistoryMenu() const { return s.text(1, 14) == historyMenuLine; }

    Session s;
};

TEST_F(HistorySessionTest, SaveAndLoadRebuildTheSamePicture) {
    s.state.cleanserInterval = 400;
    s.state.startPattern.patternEntries[1] = "F 350 250 450 350 2";
    s.state.patternCount = 1;
    recallStartPattern(s.state, s.screen);
    run("LR", "3", "", 900);
    s.platform.key('r');  // paused menu: a new rule set over the picture
    run("LLRR:RL", "4", "2", 700);
    s.platform.key(' ');  // continue, then pause again
    s.platform.waitPolls(299).key('x');
    s.platform.key('h');
    std::vector<std::uint8_t> saved, loaded;
    capture(saved, [this] { return atHistoryMenu(); });
    s.platform.key('s').type(dir + "/runs");
    s.platform.key('l').type(dir + "/runs");
    // Back at the history menu once the load's replay is over.
    capture(loaded, [this] { return atHistoryMenu() && s.state.historyCount == 2 && s.state.runRecorded; });
    s.run(Section::rulePrompt);

    ASSERT_TRUE(std::filesystem::exists(dir + "/runs.vrn"));
    EXPECT_EQ(s.state.historyCount, 2);
    EXPECT_EQ(s.state.historyLog.entries[2].iterations, 1000);
    EXPECT_EQ(s.state.patternOnScreen, 1);
    EXPECT_EQ(s.state.cleanserInterval, 400);
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(loaded.empty());
    EXPECT_TRUE(saved == loaded);
    EXPECT_EQ(s.state.ruleSetText, "LLRR:RL");
    EXPECT_EQ(s.state.iterations, 1000);
}

TEST_F(HistorySessionTest, HaltedReplayCutsTheLogAndTheRunGoesOn) {
    run("LR", "2", "", 300);
    const char* rules[] = {"LLR", "RLR", "LRRL", "FRL"};
    for (const char* r : rules) {
        s.platform.key('r');
        run(r, "", "1", 300);
    }
    s.platform.key('h').key('r');  // a normal replay: the keyboard is polled every iteration
    s.platform.waitUntil([this] { return s.state.replayEntry == 2 && s.state.iterations == 250; }).key('p');
    s.platform.key('h');
    std::vector<std::uint8_t> halted;
    capture(halted, [this] { return atHistoryMenu(); });
    s.platform.key('x').key(' ');           // history menu -> paused menu -> continue the run
    s.platform.waitPolls(149).key('x');     // 150 more iterations
    std::vector<std::uint8_t> continued;
    capture(continued, [this] { return s.state.recoveryPoint == RecoveryPoint::pausedmenu; });
    s.run(Section::rulePrompt);

    EXPECT_EQ(s.state.historyCount, 2);
    EXPECT_EQ(s.state.historyLog.entries[2].iterations, 400);
    EXPECT_EQ(s.state.stepDelay, 128);
    ASSERT_FALSE(continued.empty());

    // The same log replayed from scratch: the continued run equals an uninterrupted one.
    Session ref;
    ref.state.historyCount = 2;
    for (int k = 1; k <= 2; ++k) {
        ref.state.historyLog.entries[std::size_t(k)] = s.state.historyLog.entries[std::size_t(k)];
        for (int i = 1; i <= maxAnts; ++i) ref.state.historyLog.antStart(k, i) = s.state.historyLog.antStart(k, i);
    }
    ref.state.fastReplay = 1;
    replayWholeHistory(ref.state, ref.screen, ref.platform);
    EXPECT_TRUE(cells(ref) == continued);
    EXPECT_FALSE(cells(ref) == halted);
}

TEST_F(HistorySessionTest, UnNewAfterThreeRunsReplaysThemFast) {
    run("LR", "", "", 400);
    s.platform.key('r');
    run("RRL", "3", "", 400);
    s.platform.key('r');
    run("LLRR", "2", "5", 400);
    std::vector<std::uint8_t> before, after;
    capture(before, [this] { return s.state.recoveryPoint == RecoveryPoint::pausedmenu; });
    s.platform.key('n').type("");  // New, then an empty rule set opens the options menu
    bool offered = false;
    s.platform.waitUntil([this, &offered] { return offered = s.row(1).find("U-unNew") != std::string::npos; });
    s.platform.key('u');
    capture(after, [this] { return atHistoryMenu(); });
    s.run(Section::rulePrompt);

    EXPECT_TRUE(offered);
    EXPECT_EQ(s.state.historyCount, 3);
    EXPECT_EQ(s.state.unNewCount, 0);
    EXPECT_EQ(s.state.stepDelay, 128);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(before == after);
}

}  // namespace
}  // namespace virn
