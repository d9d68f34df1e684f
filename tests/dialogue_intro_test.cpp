// The intro screen, rerun and New, the exit confirmation and the error screen, driven by keys.
#include <gtest/gtest.h>

#include <string>

#include "engine/resets.h"
#include "dialogue/sections.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// Drives single dialogue sections with a scripted keyboard and checks what each leaves behind.
// Keys are queued on the platform first, then run() executes one section, which returns the
// section to go to next instead of entering it. A test therefore walks a path by calling run()
// again with the expected successor. State, screen and failure live in the session and carry over
// between those calls, so their order matters. The two program tests use runProgram instead, which
// follows the chain itself.
struct IntroTest : ::testing::Test {
    Session s;
    Section run(Section section) { return runSection(s.ctx, section); }
};

TEST_F(IntroTest, TextAfterStartUp) {
    s.platform.key(' ');
    EXPECT_EQ(run(Section::intro), Section::newField);
    EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::rerun2);
    EXPECT_EQ(s.text(1), "*** VIRN *** (version 260518 mxdos)");
    EXPECT_EQ(s.text(2), "");
    EXPECT_EQ(s.text(3), "This program implements a version of Langton's Ant with up to 16");
    EXPECT_EQ(s.text(11), "For multiple rules separate each rule with a colon, i.e. \"LR:LLR:FL\".");
    EXPECT_EQ(s.text(24), "at the rule prompt and select UnNew to replay.");
    EXPECT_EQ(s.text(25), "");
    EXPECT_EQ(s.text(26), "Press R to change rule number mode (currently rule 235 = LLRLRLLL)");
    EXPECT_EQ(s.text(27), "Press S to change screen size (currently set to 800 by 600)");
    EXPECT_EQ(s.text(28), "Press any other key to start");
    EXPECT_EQ(s.text(29), "");
    // No line end after the last line: the cursor waits behind it.
    EXPECT_EQ(s.screen.cursorRow(), 28);
    // Rows and columns count from 1: the last line has 28 characters, so the cursor stands in
    // column 29.
    EXPECT_EQ(s.screen.cursorColumn(), 29);
    for (int r = 1; r <= 28; ++r) EXPECT_LE(s.text(r).size(), 80u) << r;
}

TEST_F(IntroTest, RCyclesTheRuleNumberMode) {
    // 235 is 11101011 in binary. Modes 0 and 1 read it from the highest bit, modes 2 and 3 from
    // the lowest; a 1 bit means R in modes 0 and 2 and L in modes 1 and 3. The session starts in
    // mode 3, so the first press wraps round to 0.
    const char* shown[] = {"RRRLRLRR)", "LLLRLRLL)", "RRLRLRRR)", "LLRLRLLL)"};
    for (int i = 0; i < 4; ++i) {
        s.platform.key(i % 2 ? 'R' : 'r');
        EXPECT_EQ(run(Section::intro), Section::intro);
        EXPECT_EQ(s.state.ruleNumberMode, i == 3 ? 3 : i);
        // The R press is followed by a second pass through the intro, ended by a space, so that
        // row 26 is read after a redraw with the new mode.
        s.platform.key(' ');
        run(Section::intro);
        EXPECT_EQ(s.text(26), std::string("Press R to change rule number mode (currently rule 235 = ") + shown[i]);
    }
}

TEST_F(IntroTest, SSwitchesTheSizeAndResets) {
    s.state.historyCount = 3;
    s.state.patternCount = 2;
    s.state.promptingEnabled = 1;
    s.state.cleanserInterval = 50;
    s.state.ruleSetText = "LLR";
    s.platform.key('s');
    EXPECT_EQ(run(Section::intro), Section::rerunReset);
    // The intro just asks for the reset; the display changes to 640 by 480 when rerunReset runs.
    // The reset clears the log, pattern, prompting and cleanser settings but keeps the rule set
    // text.
    EXPECT_EQ(run(Section::rerunReset), Section::intro);
    EXPECT_EQ(s.state.screenMode, 18);
    EXPECT_EQ(s.state.appliedScreenMode, 18);
    EXPECT_EQ(s.screen.width(), 640);
    EXPECT_EQ(s.state.historyCount, 0);
    EXPECT_EQ(s.state.patternCount, 0);
    EXPECT_EQ(s.state.promptingEnabled, 0);
    EXPECT_EQ(s.state.cleanserInterval, 0);
    EXPECT_EQ(s.state.ruleSetText, "LLR");
    s.platform.key('S');
    EXPECT_EQ(run(Section::intro), Section::rerunReset);
    // This row was drawn before the S was taken, so it still gives the old size until rerunReset
    // has run.
    EXPECT_EQ(s.text(27), "Press S to change screen size (currently set to 640 by 480)");
    run(Section::rerunReset);
    EXPECT_EQ(s.state.screenMode, 19);
    EXPECT_EQ(s.screen.width(), 800);
}

TEST_F(IntroTest, InModeTwelveSStartsLikeAnyKey) {
    // A session of its own is needed because the fixture's one starts in mode 19. Without a size
    // to switch to, row 27 holds the start line that is otherwise in row 28.
    Session twelve(12);
    twelve.platform.key('S');
    EXPECT_EQ(runSection(twelve.ctx, Section::intro), Section::newField);
    EXPECT_EQ(twelve.text(27), "Press any other key to start");
    EXPECT_EQ(twelve.state.screenMode, 12);
}

TEST_F(IntroTest, OtherKeysStartWithNew) {
    const Key keys[] = {Key::character('x'), Key::extendedKey('H'), Key::extendedKey('M'), Key::character(keyEnter)};
    for (const Key& k : keys) {
        s.platform.key(k);
        EXPECT_EQ(run(Section::intro), Section::newField) << k.text();
    }
    // New does not discard the four runs: their count moves to unNewCount so that UnNew can bring
    // them back, while the field and the pattern flag are cleared.
    s.state.historyCount = 4;
    s.state.patternOnScreen = 1;
    s.screen.setPixel(100, 100, 7);
    EXPECT_EQ(run(Section::newField), Section::rulePrompt);
    EXPECT_EQ(s.state.unNewCount, 4);
    EXPECT_EQ(s.state.historyCount, 0);
    EXPECT_EQ(s.state.patternOnScreen, 0);
    EXPECT_EQ(s.screen.pixel(100, 100), 0);
}

// The confirmation declined returns to the section that was active; each section then redraws.
TEST_F(IntroTest, ExitDeclinedResumesTheSection) {
    const struct {
        Section section;
        Section resumed;
    } cases[] = {
        {Section::intro, Section::intro},
        {Section::optionsMenu, Section::optionsMenu},
        {Section::pausedMenu, Section::pausedMenu},
    };
    s.state.ruleSetText = "LR";
    for (const auto& c : cases) {
        s.platform.closeRequest();
        // exitConfirm is not told where it was called from, so this first pass is needed: it
        // leaves behind the state from which the declined confirmation finds its way back.
        EXPECT_EQ(run(c.section), Section::exitConfirm) << sectionName(c.section);
        s.platform.key('n');
        EXPECT_EQ(run(Section::exitConfirm), c.resumed) << sectionName(c.section);
        EXPECT_EQ(s.text(1, 14), "Are you sure you want to exit the program?");
    }
}

TEST_F(IntroTest, ExitConfirmedByYOrTheCloseRequest) {
    // A second close request while the question is open counts as yes, so closing the window twice
    // ends the program.
    const Key keys[] = {Key::character('Y'), Key::character('y'), Key::closeRequest()};
    for (const Key& k : keys) {
        s.state.recoveryPoint = RecoveryPoint::rulepromptmenu;
        s.platform.key(k);
        EXPECT_EQ(run(Section::exitConfirm), Section::end) << k.text();
    }
}

TEST_F(IntroTest, SectionForEveryRecoveryPoint) {
    const struct {
        RecoveryPoint point;
        Section section;
    } cases[] = {
        {RecoveryPoint::rerun2, Section::intro},
        {RecoveryPoint::getrulestring, Section::rulePrompt},
        {RecoveryPoint::reentermainloop, Section::runLoop},
        {RecoveryPoint::rulepromptmenu, Section::optionsMenu},
        {RecoveryPoint::pausedmenu, Section::pausedMenu},
        {RecoveryPoint::history, Section::historyMenu},
        {RecoveryPoint::replayrecover1, Section::replayRunning},
        {RecoveryPoint::replayrecover2, Section::replayPaused},
        {RecoveryPoint::empty, Section::end},
    };
    // An empty recovery point has no section to resume and maps to the end.
    for (const auto& c : cases) EXPECT_EQ(sectionFor(c.point), c.section) << recoveryPointName(c.point);
}

// A screen switch the display refuses, from the intro's S: the error screen, then a rerun that
// works in the mode the display kept.
TEST_F(IntroTest, RefusedScreenSwitchEndsOnTheErrorScreen) {
    s.state.historyCount = 2;
    s.platform.refuseModes(true);
    s.platform.key('s');
    EXPECT_EQ(run(Section::intro), Section::rerunReset);
    EXPECT_EQ(run(Section::rerunReset), Section::errorScreen);
    EXPECT_EQ(s.ctx.failure.code, failBadValue);
    EXPECT_EQ(s.ctx.failure.location, locRerunScreenSetUp);
    // The letter, the close request, Enter and three polls without a key must all be passed over
    // before the 1 is accepted; scriptDone below confirms that they were consumed.
    s.platform.keys("x").closeRequest().key(keyEnter).waitPolls(3).key('1');
    EXPECT_EQ(run(Section::errorScreen), Section::rerunReset);
    EXPECT_EQ(s.text(1), "Error: 1  at  101   Select 1-rerun 2-rule 3-exit");
    EXPECT_TRUE(s.platform.scriptDone());
    // Modes are still refused here. The rerun succeeds because it goes back to mode 19, which the
    // display already has.
    EXPECT_EQ(run(Section::rerunReset), Section::intro);
    EXPECT_EQ(s.state.screenMode, 19);
    EXPECT_EQ(s.state.historyCount, 0);
}

TEST_F(IntroTest, ErrorScreenChoices) {
    const struct {
        char key;
        Section next;
    } cases[] = {{'1', Section::rerunReset}, {'2', Section::rulePrompt}, {'3', Section::end}};
    for (const auto& c : cases) {
        // The failure is what the screen prints, so each case sets it afresh. A number is shown
        // with a column for its sign: 101 comes out with a blank in front, -1 with its minus in
        // that place.
        s.ctx.failure = Failure{failInterrupt, locSignal};
        s.platform.keys("a9").key(c.key);
        EXPECT_EQ(run(Section::errorScreen), c.next) << c.key;
        EXPECT_EQ(s.text(1), "Error: 9  at -1   Select 1-rerun 2-rule 3-exit");
    }
}

// A signal caught during a key wait becomes a failure at the next poll.
TEST_F(IntroTest, PendingSignalReachesTheErrorScreen) {
    // The flag is static and outlives the session, so the section has to reset it to 0 or the next
    // test would start with a signal pending. The signal also wins over the queued space, which
    // would have led to newField.
    Platform::pendingSignal = failTerminate;
    s.platform.key(' ');
    EXPECT_EQ(run(Section::intro), Section::errorScreen);
    EXPECT_EQ(Platform::pendingSignal, 0);
    EXPECT_EQ(s.ctx.failure.code, failTerminate);
    EXPECT_EQ(s.ctx.failure.location, -1);
}

// A run cut short before its first iteration leaves no entry the history reader would reject.
TEST_F(IntroTest, ErrorScreenSettlesTheInterruptedRun) {
    // One recorded run with zero iterations: the error screen takes it out of the log again, so
    // the count drops from 1 to 0.
    s.state.historyCount = 1;
    s.state.runRecorded = true;
    s.state.runIterations = 0;
    s.ctx.failure = Failure{failQuit, locSignal};
    s.platform.key('2');
    EXPECT_EQ(run(Section::errorScreen), Section::rulePrompt);
    EXPECT_EQ(s.state.historyCount, 0);
}

TEST_F(IntroTest, ProgramEndsWithStatusZero) {
    // The q starts from the intro, the empty line at the rule prompt opens the options menu, and x
    // ends the program there without a confirmation.
    s.platform.key('q').type("").key('x');
    EXPECT_EQ(runProgram(s.ctx), 0);
    EXPECT_TRUE(s.platform.scriptDone());
    EXPECT_FALSE(s.platform.displayOpen());
    EXPECT_EQ(s.state.screenMode, 19);
}

// Before the first intro there is no error screen: a report on standard error and status 1.
TEST_F(IntroTest, ProgramWithoutADisplayModeEndsAtOnce) {
    s.platform.refuseModes(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runProgram(s.ctx), 1);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("failure 1 at 101"), std::string::npos) << report;
    EXPECT_NE(report.find("800 x 600"), std::string::npos) << report;
    // Zero means that no mode has been applied yet, which separates this case from a refused
    // switch later on.
    EXPECT_EQ(s.state.appliedScreenMode, 0);
}

}  // namespace
}  // namespace virn
