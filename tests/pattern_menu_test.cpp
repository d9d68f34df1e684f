// The start pattern menu: its row with and without a pattern, and where each key leads.
#include <gtest/gtest.h>

#include "dialogue/sections.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

void givePattern(Session& s) {
    s.state.startPattern.patternEntries[1] = "P 200 200 4";
    s.state.patternCount = 1;
}

TEST(PatternMenuTest, RowOneOffersRecallClearAndSaveOnlyWithAPattern) {
    Session empty;
    empty.platform.key('x');
    runSection(empty.ctx, Section::patternMenu);
    EXPECT_EQ(empty.text(1), "*** VIRN *** Start pattern  L-load D-draw or any");

    Session full;
    givePattern(full);
    full.platform.key('x');
    runSection(full.ctx, Section::patternMenu);
    EXPECT_EQ(full.text(1), "*** VIRN *** Start pattern  R-recall C-clear S-save L-load D-draw or any");
}

TEST(PatternMenuTest, KeysLeadWhereTheyShould) {
    struct Case {
        bool withPattern;
        Key key;
        Section next;
    };
    const Case cases[] = {
        {true, Key::character('r'), Section::rulePrompt},   {false, Key::character('R'), Section::rulePrompt},
        {true, Key::character('s'), Section::patternSave},  {false, Key::character('S'), Section::rulePrompt},
        {true, Key::character('C'), Section::patternMenu},  {false, Key::character('c'), Section::rulePrompt},
        {true, Key::character('l'), Section::patternLoad},  {false, Key::character('L'), Section::patternLoad},
        {true, Key::character('d'), Section::patternEditor}, {false, Key::character('D'), Section::patternEditor},
        {true, Key::character('Q'), Section::rulePrompt},   {true, Key::extendedKey('H'), Section::rulePrompt},
        {true, Key::closeRequest(), Section::exitConfirm},
    };
    for (const Case& c : cases) {
        Session s;
        if (c.withPattern) givePattern(s);
        s.platform.waitPolls(2).key(c.key);
        EXPECT_EQ(runSection(s.ctx, Section::patternMenu), c.next) << c.key.text() << " " << c.withPattern;
        EXPECT_EQ(s.state.patternCount, c.withPattern && c.key.upper() != 'C' ? 1 : 0);
    }
}

// Each point of the runs at which the pattern changed the picture is a paint of the history; with
// the table of them full, a change at a new point is refused with a message and changes nothing,
// and one at the last point still lands there.
TEST(PatternMenuTest, WithTheHistorysPaintsFullAPaintAtANewPointIsRefused) {
    for (const bool newPoint : {true, false}) {
        Session s;
        givePattern(s);
        s.state.historyCount = 1;
        s.state.historyLog.entries[1].iterations = 500;
        s.state.latePaintCount = maxLatePaints;
        s.state.latePaints[maxLatePaints] = LatePaint{1, newPoint ? 400 : 500, false, "P 300 300 2\n"};
        s.screen.setPixel(300, 300, 9);
        s.platform.key('R').key('x');
        EXPECT_EQ(runSection(s.ctx, Section::patternMenu), newPoint ? Section::patternMenu : Section::rulePrompt);
        EXPECT_EQ(s.state.latePaintCount, maxLatePaints);
        EXPECT_EQ(s.screen.pixel(200, 200), newPoint ? 0 : 4);
        EXPECT_EQ(s.state.latePaints[maxLatePaints].lines, newPoint ? "P 300 300 2\n" : "P 200 200 4\n");
        if (newPoint) {
            EXPECT_EQ(s.text(1, 14), "No room in the history for another paint");
        }
    }
}

TEST(PatternMenuTest, RecallPaintsOverTheTrails) {
    Session s;
    givePattern(s);
    s.screen.setPixel(300, 300, 9);
    s.platform.key('R');
    EXPECT_EQ(runSection(s.ctx, Section::patternMenu), Section::rulePrompt);
    EXPECT_EQ(s.screen.pixel(200, 200), 4);
    EXPECT_EQ(s.screen.pixel(300, 300), 9);
    EXPECT_EQ(s.state.patternOnScreen, 1);
}

TEST(PatternMenuTest, ClearErasesThePictureButKeepsTheHistory) {
    Session s;
    givePattern(s);
    s.state.patternOnScreen = 1;
    s.state.historyCount = 3;
    s.state.drawX = 123;
    s.screen.setPixel(300, 300, 9);
    s.platform.key('C').key('x');
    EXPECT_EQ(runSection(s.ctx, Section::patternMenu), Section::patternMenu);
    // The pattern painted before the runs stays part of their history; the clear is recorded.
    EXPECT_EQ(s.state.patternOnScreen, 1);
    ASSERT_EQ(s.state.latePaintCount, 1);
    EXPECT_TRUE(s.state.latePaints[1].clearsField);
    EXPECT_EQ(s.state.latePaints[1].lines, "");
    EXPECT_EQ(s.screen.pixel(300, 300), 0);
    EXPECT_EQ(s.screen.pixel(s.state.arena.left, 300), 15);
    EXPECT_EQ(s.state.historyCount, 3);
    EXPECT_EQ(s.state.drawX, 123);
    EXPECT_EQ(runSection(s.ctx, Section::patternMenu), Section::rulePrompt);
    EXPECT_EQ(s.text(1), "*** VIRN *** Start pattern  L-load D-draw or any");
}

// The program started on a file: a pattern file or an RLE field is painted on a new field,
// anything else goes to the history load with its messages.
TEST(PatternMenuTest, StartingOnAPatternFilePaintsItOnANewField) {
    const struct {
        const char* bytes;
        Section next;
        int pixel;            // the colour at (200, 200) afterwards
        const char* message;  // row 1 from column 14, or nullptr
    } cases[] = {
        {"VIRN PATTERN V1\r\n 1 \r\nP 200 200 4\r\n", Section::rulePrompt, 4, nullptr},
        {"VIRN PATTERN V1\n1\nP 200 200 4\n", Section::rulePrompt, 4, nullptr},
        {"VIRN PATTERN V1\r\n 0 \r\n", Section::rulePrompt, 0, "Invalid startentries"},
        {"VIRN PATTERN V1X\r\n 1 \r\nP 200 200 4\r\n", Section::intro, 7, "Bad history file"},
        // An RLE field, centred: 399 x 229 cells put the first at (200, 200).
        {"#C a field\nx = 399, y = 229, rule = VIRN_RL\nD!\n", Section::rulePrompt, 4, nullptr},
        {"x = 900, y = 1\nD!\n", Section::rulePrompt, 0, "RLE field 900 x 1: the arena holds 788 x 558"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        testing::TempFolder folder;
        folder.writeFile("start", c.bytes);
        Session s;
        s.state.historyCount = 1;
        s.screen.setPixel(200, 200, 7);
        EXPECT_EQ(startFileSection(s.ctx, folder.path("start")), c.next);
        EXPECT_EQ(s.screen.pixel(200, 200), c.pixel);
        if (c.message) {
            EXPECT_EQ(s.text(1, 14), c.message);
        }
        if (c.next == Section::rulePrompt) {
            EXPECT_EQ(s.state.historyCount, 0);  // New put the history aside
            EXPECT_EQ(s.state.patternOnScreen, c.pixel == 4 ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace virn
