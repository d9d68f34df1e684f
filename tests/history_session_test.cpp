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

// The start pattern menu's R over runs, the editor over them, a pattern loaded and the pattern
// cleared: each changes the picture between two runs (the second one, and the first continued,
// go on over it), the saved history records where, and loading it rebuilds the picture that was
// saved, with the pattern painted before the first run still before it.
TEST_F(HistorySessionTest, PaintsOverRunsAreRebuiltWhereTheyHappened) {
    writeFile("late.ptn", "VIRN PATTERN V1\n 2\nF 380 280 430 330 3\nL 100 100 700 500 12\n");
    writeFile("late.rle", "x = 40, y = 3\n40C$40E$40L!\n");
    const struct {
        const char* name;
        std::function<void(Session&)> change;  // from the options menu to the rule prompt
        bool clears;
    } cases[] = {
        {"recall", [](Session& t) { t.platform.key('s').key('r'); }, false},
        {"editor", [](Session& t) {
             t.platform.key('s').key('d').key('p');
             for (int i = 0; i < 30; ++i) t.platform.key('3');
             t.platform.key('f');
             for (int i = 0; i < 40; ++i) t.platform.key('6');
             t.platform.key('f').key('c').key('l').keys("7777777777").key('l').key('x').key('x');
         }, false},
        {"load", [this](Session& t) { t.platform.key('s').key('l').type(path("late")); }, true},
        {"RLE field", [this](Session& t) { t.platform.key('s').key('l').type(path("late.rle")); }, true},
        {"clear", [](Session& t) { t.platform.key('s').key('c').key('x'); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session t;
        t.state.startPattern.patternEntries[1] = "F 350 250 450 350 2";
        t.state.patternCount = 1;
        recallStartPattern(t.state, t.screen);
        t.platform.type("LR").type("3").type("").waitPolls(899).key('x');
        t.platform.key('r').type("");  // a new rule set: the empty one opens the options menu
        c.change(t);
        t.platform.type("LLRR:RL").type("4").type("2").waitPolls(699).key('x');
        t.platform.key('h').key('x').key(' ').waitPolls(299).key('x');  // the second run goes on
        t.platform.key('h');
        std::vector<std::uint8_t> saved, loaded;
        const std::string file = path(std::string(c.name) + ".vrn");
        t.platform.waitUntil([&] {
            if (t.text(1, 14) != historyMenuLine) return false;
            saved = cells(t);
            return true;
        });
        t.platform.key('s').type(file).key('l').type(file);
        // The history menu once the load's replay is over (or, if it never comes, an end to waiting).
        t.platform.waitUntil([&, polls = 0]() mutable {
            if (++polls > 10'000'000) return true;
            if (t.text(1, 14) != historyMenuLine || !t.state.runRecorded) return false;
            loaded = cells(t);
            return true;
        });
        t.run(Section::rulePrompt);

        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(t.state.historyCount, 2);
        EXPECT_EQ(t.state.patternOnScreen, 1);
        ASSERT_EQ(t.state.latePaintCount, 1);
        EXPECT_EQ(t.state.latePaints[1].entry, 1);
        EXPECT_EQ(t.state.latePaints[1].iterations, 900);
        EXPECT_EQ(t.state.latePaints[1].clearsField, c.clears);
        EXPECT_EQ(readFile(std::string(c.name) + ".vrn").substr(0, 14), "VIRN HIST V2\r\n");
        ASSERT_FALSE(loaded.empty());
        EXPECT_TRUE(saved == loaded);
        // Not the picture of the pattern painted before the runs, nor of no paint at all.
        Session before;
        before.state.historyCount = 2;
        for (int k = 1; k <= 2; ++k) {
            before.state.historyLog.entries[std::size_t(k)] = t.state.historyLog.entries[std::size_t(k)];
            for (int i = 1; i <= 4; ++i) before.state.historyLog.antStart(k, i) = t.state.historyLog.antStart(k, i);
        }
        before.state.fastReplay = 1;
        replayWholeHistory(before.state, before.screen, before.platform);
        EXPECT_FALSE(cells(before) == saved);
    }
}

// A replay halted before a paint drops it with the runs after it: the log that is left is one of
// runs alone again, saved in the first layout.
TEST_F(HistorySessionTest, AHaltBeforeAPaintDropsIt) {
    s.state.startPattern.patternEntries[1] = "P 400 300 5";
    s.state.patternCount = 1;
    run("LR", "2", "", 400);
    s.platform.key('r').type("").key('s').key('c').key('x');
    run("RRL", "", "", 300);
    s.platform.key('h').key('r');
    s.platform.waitUntil([this] { return s.state.replayEntry == 1 && s.state.iterations == 200; }).key('p');
    s.platform.key('h');
    s.platform.waitUntil([this] { return atHistoryMenu(); }).key('s').type(dir + "/halted");
    s.run(Section::rulePrompt);
    EXPECT_EQ(s.state.historyCount, 1);
    EXPECT_EQ(s.state.historyLog.entries[1].iterations, 200);
    EXPECT_EQ(s.state.latePaintCount, 0);
    EXPECT_EQ(readFile("halted.vrn").substr(0, 14), "VIRN HIST V1\r\n");
}

// Continuing from the paused menu resumes the run in progress; where the rule prompt or a cut has
// left none (its rules split for a run that never started, its ants not all placed, a replay cut
// short), the key asks for a rule set instead, and the log and the picture stay as they were.
TEST_F(HistorySessionTest, ContinuingWithNoRunToResumeAsksForRules) {
    const auto signal = [](Session& t) {
        t.platform.waitUntil([] { return Platform::pendingSignal = failInterrupt, true; }).waitPolls(1);
    };
    const struct {
        const char* name;
        std::function<void(Session&)> detour;  // from the paused menu to the rule prompt's options
        bool pictureOfTheLog;                  // the picture is still the log's
    } cases[] = {
        {"rules left at the ant count", [](Session& t) { t.platform.key('r').type("LLRR").type("-1").type(""); }, true},
        {"rules left at the shift", [](Session& t) { t.platform.key('r').type("LLRR").type("3").type("-1").type(""); },
         true},
        {"a signal while ants are placed", [&](Session& t) {
             t.platform.key('r').type("").key('p').type("RLR").type("3").type("");
             t.platform.type("C").type("C").type("U");  // ant 1; ant 2 is asked for when the signal comes
             signal(t);
             t.platform.key('2').type("");
         }, true},
        {"a signal in a replay", [&](Session& t) {
             t.platform.key('h').key('r');
             t.platform.waitUntil([&t] { return t.state.replayIteration == 100; });
             signal(t);
             t.platform.key('2').type("");
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session t;
        t.platform.type("LR").type("2").type("").waitPolls(299).key('x');
        c.detour(t);
        t.platform.key('h').key('q');  // the options menu's history menu, then the paused menu
        t.platform.key(' ').waitPolls(200).key('x');
        const Section last = t.run(Section::rulePrompt);
        Platform::pendingSignal = 0;

        EXPECT_EQ(last, Section::rulePrompt);
        EXPECT_EQ(t.state.historyCount, 1);
        EXPECT_EQ(t.state.historyLog.entries[1].iterations, 300);
        if (!c.pictureOfTheLog) continue;
        Session ref;
        ref.state.historyCount = 1;
        ref.state.historyLog.entries[1] = t.state.historyLog.entries[1];
        for (int i = 1; i <= 2; ++i) ref.state.historyLog.antStart(1, i) = t.state.historyLog.antStart(1, i);
        ref.state.fastReplay = 1;
        replayWholeHistory(ref.state, ref.screen, ref.platform);
        EXPECT_TRUE(cells(ref) == cells(t));
    }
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
