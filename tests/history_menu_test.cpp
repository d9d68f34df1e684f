// The history menu, the save and load sections and UnNew, driven by scripted keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialogue/sections.h"
#include "formats/history_file.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

// A history for mode 18, while a new session is in mode 19, so loading it has to switch the
// screen.
const char* exampleFile =
    "VIRN HIST V1C\r\n 50 \r\n 640\r\n 480\r\n 18\r\n 1\r\nLR\r\n 2 \r\n 0 \r\n 1500 \r\n"
    " 400 \r\n 300 \r\n 0 \r\n 120 \r\n 77 \r\n 3 \r\n";

class HistoryMenuTest : public ::testing::Test, protected testing::TempFolder {
protected:
    Section run(Section section) { return runSection(s.ctx, section); }

    Session s;
};

TEST_F(HistoryMenuTest, MenuKeys) {
    const struct {
        Key key;
        Section next;
    } cases[] = {
        {Key::character('s'), Section::historySave},   {Key::character('L'), Section::historyLoad},
        {Key::character('r'), Section::replayStart},   {Key::character('x'), Section::pausedMenu},
        {Key::extendedKey('H'), Section::pausedMenu},  {Key::closeRequest(), Section::exitConfirm},
    };
    for (const auto& c : cases) {
        // Set beforehand to show that entering the menu turns a fast replay off, whichever key
        // follows.
        s.state.fastReplay = 1;
        s.platform.waitPolls(2).key(c.key);
        EXPECT_EQ(run(Section::historyMenu), c.next) << c.key.text();
        EXPECT_EQ(s.state.recoveryPoint, RecoveryPoint::history);
        EXPECT_EQ(s.state.fastReplay, 0);
        EXPECT_EQ(s.text(1, 14), "(history, S-save L-load R-replay or any)");
    }
}

TEST_F(HistoryMenuTest, SaveWritesTheLogAndReturnsToTheMenu) {
    // The log to be saved comes from the same bytes the save is compared with. The size is set by
    // hand below because the writer takes it from the state and the file must say 640 and 480.
    ASSERT_EQ(readHistoryFile(s.state, exampleFile), nullptr);
    s.state.screenMode = 18;
    s.state.screenWidth = 640;
    s.state.screenHeight = 480;
    bool savingShown = false;
    // The condition stores its result as it returns it. The message is on the screen only while
    // the save goes on, so it has to be caught during the run and can't be checked afterwards.
    s.platform.type(path("runs")).waitUntil([&] { return savingShown = s.text(1, 14) == "Saving..."; });
    EXPECT_EQ(run(Section::historySave), Section::historyMenu);
    EXPECT_TRUE(savingShown);
    EXPECT_EQ(readFile("runs.vrn"), exampleFile);

    // An empty name also leads back to the menu.
    s.platform.type("");
    EXPECT_EQ(run(Section::historySave), Section::historyMenu);
}

TEST_F(HistoryMenuTest, LoadSwitchesTheModeAndStartsAFastReplay) {
    writeFile("runs.vrn", exampleFile);
    // A count and an offset that differ from the expected 1 and 0, so the checks see the load's
    // own values.
    s.state.historyCount = 3;
    s.state.statusOffset = 7;
    s.platform.type(path("runs"));
    EXPECT_EQ(run(Section::historyLoad), Section::replayStart);
    EXPECT_EQ(s.state.historyCount, 1);
    EXPECT_EQ(s.state.fastReplay, 1);
    EXPECT_EQ(s.state.statusOffset, 0);
    EXPECT_EQ(s.state.appliedScreenMode, 18);
    EXPECT_EQ(s.screen.width(), 640);
    EXPECT_EQ(s.screen.pixel(634, 100), 15);  // the new arena's border
}

TEST_F(HistoryMenuTest, EmptyNameLeadsBackByTheLogsState) {
    // A name of blanks counts as empty. With no runs in the log there is nothing for the history
    // menu to work on, so the way back is the options menu; with 2 runs it is the history menu.
    for (int count : {0, 2}) {
        s.state.historyCount = count;
        s.platform.type("  ");
        EXPECT_EQ(run(Section::historyLoad), count == 0 ? Section::optionsMenu : Section::historyMenu);
    }
}

// Every failed load shows its message, forgets the history and goes to New.
TEST_F(HistoryMenuTest, FailedLoadsEndInNew) {
    // A fault in the count of runs or of pattern lines comes before the file's mode is taken over,
    // so the mode stays 19 although the file says 18. A fault in a run comes after it, and 18
    // stays. The last case has valid bytes, but the platform refuses the switch, and the load
    // fails with the old mode in force.
    const struct {
        const char* bytes;
        bool refuseModes;
        const char* message;
        int modeAfter;
    } cases[] = {
        {"VIRN HIST\r\n", false, "Bad history file", 19},
        {"VIRN HIST V1\r\n 1\r\n 1\r\n 20\r\n", false, "Invalid screen mode", 19},
        {"VIRN HIST V1\r\n 1\r\n 1\r\n 18\r\n 0\r\n", false, "Invalid history number", 19},
        {"VIRN HIST V1\r\n 1\r\n 1\r\n 18\r\nVIRN PATTERN V1\r\n 1001\r\n", false, "Invalid pattern section", 19},
        // The file's mode stays in force after a later fault.
        {"VIRN HIST V1\r\n 1\r\n 1\r\n 18\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 5 \r\n 9 \r\n 40 \r\n 4 \r\n", false,
         "Error loading history file", 18},
        {exampleFile, true, "Error loading history file", 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new session for each case, because one of them ends in mode 18 and the next expects to
        // start in 19.
        Session fresh;
        fresh.state.historyCount = 4;
        fresh.state.unNewCount = 2;
        fresh.state.patternOnScreen = 1;
        fresh.platform.refuseModes(c.refuseModes);
        writeFile("bad.vrn", c.bytes);
        fresh.platform.type(path("bad.vrn"));
        EXPECT_EQ(runSection(fresh.ctx, Section::historyLoad), Section::newField);
        EXPECT_EQ(fresh.text(1, 14), c.message);
        EXPECT_EQ(fresh.state.historyCount, 0);
        EXPECT_EQ(fresh.state.unNewCount, 0);
        EXPECT_EQ(fresh.state.patternOnScreen, 0);
        EXPECT_EQ(fresh.state.screenMode, c.modeAfter);
        EXPECT_EQ(fresh.state.appliedScreenMode, c.modeAfter);
    }
}

// The count put aside becomes the log's count again, here 3, and the replay is a fast one as it is
// after a load.
TEST_F(HistoryMenuTest, UnNewRestoresThePutAsideLogForAFastReplay) {
    s.state.historyCount = 0;
    s.state.unNewCount = 3;
    EXPECT_EQ(run(Section::unNew), Section::replayStart);
    EXPECT_EQ(s.state.historyCount, 3);
    EXPECT_EQ(s.state.fastReplay, 1);
}

}  // namespace
}  // namespace virn
