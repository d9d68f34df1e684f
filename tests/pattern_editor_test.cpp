// The pattern editor, driven by scripted keys on the headless platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/sections.h"
#include "formats/pattern_entry.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;

// These letters are the second codes of the extended arrow keys, so they overlap with ordinary
// letters: 'P' sent with arrow() or extendedKey() moves down, while 'P' sent with key() is the
// point tool.
constexpr char up = 'H', down = 'P', left = 'K', right = 'M';

// A session with the cursor and drawing colour set in the state before the editor starts. Keys are
// scripted first, then runEditor() consumes them, so each script must hold a key that makes the
// editor leave.
struct EditorSession : Session {
    EditorSession(int x, int y, int colour = 1) {
        state.drawX = x;
        state.drawY = y;
        state.drawColour = colour;
    }
    EditorSession() : EditorSession(399, 314) {}

    // Runs the editor, through its re-entries after deletions, until it leaves.
    Section runEditor() {
        // A deletion ends the section with patternEditor as the next one, so the loop runs it
        // again. Whatever else comes back, such as patternMenu or exitConfirm, is where the editor
        // left to.
        Section section = Section::patternEditor;
        while (section == Section::patternEditor) section = runSection(ctx, section);
        return section;
    }
    int count() const { return state.patternCount; }
    // Entries are numbered from 1, as in the "Entry #1" readout, so the newest one is
    // entry(count()).
    const std::string& entry(int k) const { return state.startPattern.patternEntries[k]; }
    // Writes the entries straight into the state without painting them. They reach the screen when
    // the editor paints on entry.
    void addEntries(int n, const char* text) {
        for (int k = 1; k <= n; ++k) state.startPattern.patternEntries[k] = text;
        state.patternCount = n;
    }
};

TEST(PatternEditorTest, EnteringShowsTheMenuAndTheReadouts) {
    EditorSession s(400, 300);
    s.platform.key('q');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    EXPECT_EQ(s.text(1), "*** VIRN *** Draw pattern... L-line F-fill P-point C-color or any");
    // row() counts characters from 0 and keeps blanks, while text() takes columns from 1. This
    // covers columns 1 to 24, and the next check starts at column 25, where no entry is shown yet.
    EXPECT_EQ(s.row(2).substr(0, 24), "X = 400  Y = 300  C = 1 ");
    EXPECT_EQ(s.text(2, 25), "");
}

// With the start at 399,314, three steps right end at 402,314. A C press on the way raises the
// colour from 1 to 2, and the whole line takes 2. The digit 3 steps down and right, so "33" ends
// at 401,316.
TEST(PatternEditorTest, LineFromTheFirstPressToTheSecondInTheColourOfTheSecond) {
    struct Case {
        const char* between;  // keys pressed between the two L presses (arrows as > and v)
        const char* entry;
    };
    const Case cases[] = {
        {">>>", "L 399 314 402 314 1"},
        {">>>c", "L 399 314 402 314 2"},
        {"33", "L 399 314 401 316 1"},
    };
    for (const Case& c : cases) {
        EditorSession s;
        s.platform.key('L');
        for (const char* k = c.between; *k; ++k) {
            // Only '>' becomes an arrow key. The other characters go in as typed, which is how the
            // colour key and the keypad digits get through.
            if (*k == '>') s.platform.arrow(right);
            else s.platform.key(*k);
        }
        // The line is opened with a capital and closed with a small letter, so this also checks
        // that case does not matter.
        s.platform.key('l').key('Q');
        EXPECT_EQ(s.runEditor(), Section::patternMenu);
        ASSERT_EQ(s.count(), 1) << c.between;
        EXPECT_EQ(s.entry(1), c.entry);
        EXPECT_EQ(s.state.patternOnScreen, 1);
        EXPECT_EQ(s.text(2, 30), std::string("Entry #1: ") + c.entry);
        // D-del is offered only once there is an entry to delete.
        EXPECT_EQ(s.text(1, 30), "L-line F-fill P-point C-color D-del or any");
    }
    // A separate run checks the painting. Both end points belong to the line, so 399 to 402 is
    // four pixels, read after the editor has left and the cursor cross no longer covers them.
    EditorSession s;
    s.platform.key('L').arrow(right).arrow(right).arrow(right).key('L').key('Q');
    s.runEditor();
    for (int x = 399; x <= 402; ++x) EXPECT_EQ(s.screen.pixel(x, 314), 1);
}

// A line needs two different points and a fill needs both width and height. One step right gives a
// fill of a single row, two steps down a single column, and both are dropped. After Esc the second
// L opens a new line instead of closing the old one, and leaving discards it.
TEST(PatternEditorTest, ShapesWithoutLengthOrAreaAddNothing) {
    struct Case {
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {{Key::character('L'), Key::character('L')}},
        {{Key::character('F'), Key::extendedKey(right), Key::character('F')}},
        {{Key::character('F'), Key::extendedKey(down), Key::extendedKey(down), Key::character('F')}},
        {{Key::character('L'), Key::extendedKey(right), Key::character(keyEscape), Key::character('L')}},
    };
    for (const Case& c : cases) {
        EditorSession s;
        for (Key k : c.keys) s.platform.key(k);
        s.platform.key('Q');
        EXPECT_EQ(s.runEditor(), Section::patternMenu);
        EXPECT_EQ(s.count(), 0);
    }
}

// P adds its entry at once, so the point at 400,314 becomes entry 1 although the line was begun
// earlier. The line keeps its anchor 399,314 and becomes entry 2 when it is closed at 400,315.
TEST(PatternEditorTest, PendingLineShowsItsInstructionAndSurvivesAPoint) {
    EditorSession s;
    // The wait holds back the remaining keys until the instruction is on row 2, so the text is
    // checked while the line is pending.
    s.platform.key('L').arrow(right).waitForText(2, "Position to line end then L or Esc to cancel");
    s.platform.key('P').arrow(down).key('L').key('Q');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.entry(1), "P 400 314 1");
    EXPECT_EQ(s.entry(2), "L 399 314 400 315 1");
}

// There is one anchor for both tools. F sets it at 399,314, then L moves it to 401,314, so the
// closing F fills from there to 402,316. Pixel 400,314 stays black, which it would not if the fill
// had kept its own first corner.
TEST(PatternEditorTest, LineAndFillShareTheLatestAnchor) {
    EditorSession s;
    s.platform.key('F').arrow(right).arrow(right).key('L').arrow(down).arrow(down).arrow(right).key('F');
    s.platform.key('Q');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(s.entry(1), "F 401 314 402 316 1");
    EXPECT_EQ(s.text(2, 30), "Position to line end then L or Esc to cancel");  // the line is still pending
    EXPECT_EQ(s.screen.pixel(402, 316), 1);
    EXPECT_EQ(s.screen.pixel(400, 314), 0);
}

// Colours run from 0 to 15, so C at 15 gives 0. A point in colour 0 is still recorded as an entry,
// and it overwrites the 4 placed beforehand.
TEST(PatternEditorTest, ColourWrapsAfterFifteenAndColourZeroErases) {
    EditorSession s(399, 314, 15);
    s.screen.setPixel(399, 314, 4);
    s.platform.key('C').key('P').key('Q');
    s.runEditor();
    EXPECT_EQ(s.state.drawColour, 0);
    EXPECT_EQ(s.entry(1), "P 399 314 0");
    EXPECT_EQ(s.screen.pixel(399, 314), 0);
}

// The cursor stays strictly inside the border, from left + 1 to right - 1 and from top + 1 to
// bottom - 1. A step past one end lands on the other, and diagonals wrap each axis separately.
// With left 5, top 35, right 794 and bottom 594, key 7 at 6,36 goes to 793,593.
TEST(PatternEditorTest, TheCursorWrapsAtTheArenaEdges) {
    // This session only supplies the arena's bounds, so the cases follow the screen mode instead
    // of fixed numbers.
    Session probe;
    const Arena a = probe.state.arena;
    struct Case {
        int x, y;
        Key key;
        int toX, toY;
    };
    const Case cases[] = {
        {a.left + 1, 200, Key::extendedKey(left), a.right - 1, 200},
        {a.right - 1, 200, Key::extendedKey(right), a.left + 1, 200},
        {300, a.top + 1, Key::extendedKey(up), 300, a.bottom - 1},
        {300, a.bottom - 1, Key::extendedKey(down), 300, a.top + 1},
        {a.left + 1, a.top + 1, Key::character('7'), a.right - 1, a.bottom - 1},
        {a.right - 1, a.bottom - 1, Key::character('3'), a.left + 1, a.top + 1},
        {a.left + 1, a.bottom - 1, Key::character('1'), a.right - 1, a.top + 1},
        {a.right - 1, a.top + 1, Key::character('9'), a.left + 1, a.bottom - 1},
        // The keypad with Num Lock off: Home, End, Page Up and Page Down are its 7, 1, 9 and 3.
        {300, 200, Key::extendedKey('G'), 299, 199},
        {300, 200, Key::extendedKey('O'), 299, 201},
        {300, 200, Key::extendedKey('I'), 301, 199},
        {300, 200, Key::extendedKey('Q'), 301, 201},
        {300, 200, Key::character('4'), 299, 200},
        {300, 200, Key::character('6'), 301, 200},
        {300, 200, Key::character('8'), 300, 199},
        {300, 200, Key::character('2'), 300, 201},
    };
    for (const Case& c : cases) {
        EditorSession s(c.x, c.y);
        s.platform.key(c.key).key('Q');
        EXPECT_EQ(s.runEditor(), Section::patternMenu);
        // The position is read from the state after the editor has left, so this also shows that
        // it is kept for the next visit.
        EXPECT_EQ(s.state.drawX, c.toX) << c.x << "," << c.y;
        EXPECT_EQ(s.state.drawY, c.toY) << c.x << "," << c.y;
    }
}

// No Q follows, because the key itself must end the editor. D belongs here only while there are no
// entries; otherwise it deletes.
TEST(PatternEditorTest, UnhandledKeysLeaveAndTheCloseRequestAsks) {
    struct Case {
        Key key;
        Section next;
    };
    const Case cases[] = {
        {Key::character('5'), Section::patternMenu}, {Key::character('D'), Section::patternMenu},
        {Key::extendedKey(';'), Section::patternMenu}, {Key::closeRequest(), Section::exitConfirm},
    };
    for (const Case& c : cases) {
        EditorSession s;
        s.platform.key(c.key);
        EXPECT_EQ(s.runEditor(), c.next);
        EXPECT_EQ(s.count(), 0);
    }
}

TEST(PatternEditorTest, TheLimitOfAThousandEntries) {
    EditorSession s(300, 300);
    s.addEntries(maxPatternEntries - 1, "P 100 100 2");
    // With 999 entries the first P adds number 1000. At the limit P is no longer a tool, so the
    // second one leaves like an unhandled key and adds nothing.
    s.platform.key('P').waitForText(2, "At limit, D to make room").key('P');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    EXPECT_EQ(s.count(), maxPatternEntries);
    EXPECT_EQ(s.row(1).substr(29, 18), "D-del or any      ");  // the rest of the row is not cleared
    EXPECT_EQ(s.text(2, 30), "Entry #1000: P 300 300 1");
    EXPECT_EQ(s.screen.pixel(300, 300), 1);

    // The same session enters again. D removes entry 1000 and the editor restarts, so Q is read by
    // the restarted run, with the cursor still at X = 300.
    s.platform.key('D').key('Q');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    EXPECT_EQ(s.count(), maxPatternEntries - 1);
    EXPECT_EQ(s.screen.pixel(300, 300), 0);  // cleared and repainted without it
    EXPECT_EQ(s.screen.pixel(100, 100), 2);
    EXPECT_EQ(s.text(2, 30), "Entry #999: P 100 100 2");
    EXPECT_EQ(s.row(2).substr(0, 9), "X = 300  ");
}

// Deleting clears the arena before repainting what is left, so marks that belong to no entry go
// too. The border must still be there in colour 15 afterwards.
TEST(PatternEditorTest, DeletingTheLastEntryClearsThePicture) {
    EditorSession s;
    s.addEntries(1, "F 100 100 110 110 3");
    s.screen.setPixel(500, 500, 9);  // an ant trail
    s.platform.key('d').key('Q');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.state.patternOnScreen, 0);
    EXPECT_EQ(s.screen.pixel(500, 500), 0);
    EXPECT_EQ(s.screen.pixel(105, 105), 0);
    EXPECT_EQ(s.screen.pixel(s.state.arena.left, 300), 15);
    EXPECT_EQ(s.text(1, 30), "L-line F-fill P-point C-color or any");
    EXPECT_EQ(s.text(2, 30), "");
}

// Copies every pixel, text rows included, so that two whole screens can be compared at once.
std::vector<int> pixelsOf(const Screen& screen) {
    return std::vector<int>(screen.pixels(), screen.pixels() + std::size_t(screen.width()) * screen.height());
}

// The cursor is a cross reaching two cells each way, drawn in the drawing colour 1. Where a cell
// already has that colour the contrast colour replaces it: 15, or 7 when the centre cell is itself
// 15.
TEST(PatternEditorTest, TheCursorShowsInContrastAndLeavesNoTrace) {
    struct Case {
        int centre;     // the colour under the cursor's centre beforehand
        int contrast;   // the colour shown where a pixel already has the drawing colour
    };
    for (Case c : {Case{0, 15}, Case{15, 7}}) {
        auto prepare = [&](EditorSession& s) {
            s.screen.setPixel(300, 300, c.centre);
            s.screen.setPixel(301, 300, 1);
            s.screen.setPixel(300, 298, 1);
        };
        // The reference run has the same picture but leaves at once. The final comparison fails if
        // the longer run leaves part of the cross behind.
        EditorSession still(300, 300);
        prepare(still);
        still.platform.key('Q');
        still.runEditor();

        EditorSession s(300, 300);
        prepare(s);
        std::vector<int> shown, under;
        s.platform.waitUntil([&] {
            // This cell starts as 0, so it turns 1 only when the cross is drawn. Nothing is
            // collected before that, and both lists are filled in a single pass.
            if (s.screen.pixel(299, 300) != 1) return false;  // not shown yet
            for (int d = -2; d <= 2; ++d) shown.push_back(s.screen.pixel(300 + d, 300));
            for (int d : {-2, -1, 1, 2}) shown.push_back(s.screen.pixel(300, 300 + d));
            // What the window's title names: the cells under the cross, not the cross.
            for (int d = -2; d <= 2; ++d) under.push_back(s.screen.pictureColour(300 + d, 300));
            for (int d : {-2, -1, 1, 2}) under.push_back(s.screen.pictureColour(300, 300 + d));
            return true;
        });
        s.platform.waitPolls(3).key('Q');
        EXPECT_EQ(s.runEditor(), Section::patternMenu);
        // The order is the row from left to right, then the column without its centre. The cells
        // at 301,300 and 300,298 were already 1, so the fourth and sixth values are the contrast
        // colour.
        std::vector<int> expected = {1, 1, c.centre == 1 ? c.contrast : 1, c.contrast, 1, c.contrast, 1, 1, 1};
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(under, (std::vector<int>{0, 0, c.centre, 1, 0, 1, 0, 0, 0}));
        EXPECT_EQ(s.screen.pictureColour(301, 300), 1);  // once the cross is gone, the cells themselves
        EXPECT_EQ(s.screen.pictureColour(300, 300), c.centre);
        EXPECT_EQ(pixelsOf(s.screen), pixelsOf(still.screen));
    }
}

// An entry that cannot be drawn does not stop the others from being painted and still counts as
// the last. Its text is cut after 35 characters in the readout.
TEST(PatternEditorTest, EntriesFromAFileArePaintedOnEntryAndTheLastIsShown) {
    EditorSession s;
    s.addEntries(2, "P 200 200 5");
    s.state.startPattern.patternEntries[2] = "not drawable but the last one taken, shown only in part";
    s.platform.key('Q');
    s.runEditor();
    EXPECT_EQ(s.screen.pixel(200, 200), 5);
    EXPECT_EQ(s.text(2, 30), "Entry #2: not drawable but the last one taken");
}

// A click puts the cursor on the clicked cell as the arrows would, so the tools act there; a click
// where the arrows cannot go does nothing.
TEST(PatternEditorTest, AClickPutsTheCursorOnTheClickedCell) {
    Session probe;
    const Arena a = probe.state.arena;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clicks;  // each click followed by the key below
        const char* keys;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"a point where clicked", {{500, 250}}, "P", {"P 500 250 1"}},
        {"a line between two clicks", {{100, 100}, {180, 120}}, "LL", {"L 100 100 180 120 1"}},
        {"a box between two clicks", {{a.left + 1, a.top + 1}, {a.right - 1, a.bottom - 1}}, "FF",
         {"F " + std::to_string(a.left + 1) + " " + std::to_string(a.top + 1) + " " + std::to_string(a.right - 1) +
          " " + std::to_string(a.bottom - 1) + " 1"}},
        {"on the border: no move", {{a.left, 250}}, "P", {"P 399 314 1"}},
        {"past the border: no move", {{a.right + 1, 250}}, "P", {"P 399 314 1"}},
        {"on the text rows: no move", {{100, 10}}, "P", {"P 399 314 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorSession s;
        // Click i is followed by key i, so a case needs as many keys as clicks. A refused click
        // leaves the cursor at 399,314, where P then draws.
        for (std::size_t i = 0; i < c.clicks.size(); ++i) s.platform.click(c.clicks[i].first, c.clicks[i].second).key(c.keys[i]);
        s.platform.key('Q');
        EXPECT_EQ(s.runEditor(), Section::patternMenu);
        ASSERT_EQ(s.count(), int(c.entries.size()));
        for (std::size_t k = 0; k < c.entries.size(); ++k) EXPECT_EQ(s.entry(int(k) + 1), c.entries[k]);
        // The editor must stop asking for clicks when it leaves.
        EXPECT_FALSE(s.platform.clicksWanted());
    }
    EditorSession s;
    s.platform.click(500, 250).key('P').key('Q');
    s.runEditor();
    EXPECT_EQ(s.screen.pixel(500, 250), 1);
    EXPECT_EQ(s.row(2).substr(0, 24), "X = 500  Y = 250  C = 1 ");
}

// Only the editor takes clicks: one that comes while another section runs never reaches it, not
// even as "any key".
TEST(PatternEditorTest, ClicksOutsideTheEditorAreNoKeys) {
    EditorSession s;
    s.platform.key('q').click(500, 250).key('x');
    EXPECT_EQ(s.runEditor(), Section::patternMenu);
    EXPECT_EQ(s.platform.pollKey(), Key::character('x'));
    int x = 0, y = 0;
    EXPECT_FALSE(s.platform.lastClick(x, y));
}

}  // namespace
}  // namespace virn
