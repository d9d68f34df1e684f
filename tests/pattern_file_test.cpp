// Pattern files: the writer, the history section reader, and the load and save dialogues.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "dialogue/sections.h"
#include "formats/pattern_entry.h"
#include "formats/pattern_file.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

// Runs pattern files through two levels of the program. The section and whole-file readers get
// byte strings directly, while the load and save sections run in a Session against files in a
// temporary folder. A dialogue takes its input from what was typed beforehand, so names and screen
// checks are queued before runSection is called. Results are then read from the program state, the
// screen's pixels and text, and the written files.
class PatternFileTest : public ::testing::Test, protected testing::TempFolder {
protected:
    // Entries are stored from index 1, since the index is raised before each store, and the count
    // ends as the last index used. Slots above it keep what they held.
    static void setPattern(ProgramState& state, std::initializer_list<const char*> entries) {
        int k = 0;
        for (const char* e : entries) state.startPattern.patternEntries[++k] = e;
        state.patternCount = k;
    }
};

// Notes whether row `row` showed `text` at the next pause; gives up after a few checks.
void expectRowText(Session& s, int row, std::string text, bool& seen) {
    // The check runs after this function has returned, so the text is captured by value, while the
    // session and `seen` are held by reference and must outlive the dialogue. The fourth failed
    // check ends the wait with `seen` still false, so a missing message fails the test instead of
    // blocking it.
    s.platform.waitUntil([&s, row, text, &seen, checks = 0]() mutable {
        if (s.screen.row(row).find(text) != std::string::npos) seen = true;
        return seen || ++checks > 3;
    });
}

// The caller reads the first line and hands it over. Afterwards `line` holds the line at which
// reading goes on: the one after a loaded section, or the same first line if the section is
// absent.
PatternSection readSection(ProgramState& state, const std::string& bytes, std::string& after) {
    LineReader reader(bytes);
    std::string_view line = reader.next();
    PatternSection result = readPatternSection(state, reader, line);
    after = std::string(line);
    return result;
}

TEST_F(PatternFileTest, SaveWritesTheBlockWithCrLfAndLoadingItBackIsByteForByte) {
    Session s;
    setPattern(s.state, {"P 100 200 3", "L 120 200 380 90 4", "F 10 40 20 50 1"});
    s.platform.type(path("three"));
    EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::rulePrompt);
    const std::string expected =
        "VIRN PATTERN V1\r\n 3\r\nP 100 200 3\r\nL 120 200 380 90 4\r\nF 10 40 20 50 1\r\n";
    EXPECT_EQ(readFile("three.ptn"), expected);

    // A fresh session holds nothing of the first one's pattern, so the bytes of the second file
    // can only come from what was loaded.
    Session t;
    t.platform.type(path("three.ptn"));
    EXPECT_EQ(runSection(t.ctx, Section::patternLoad), Section::rulePrompt);
    t.platform.type(path("again"));
    EXPECT_EQ(runSection(t.ctx, Section::patternSave), Section::rulePrompt);
    EXPECT_EQ(readFile("again.ptn"), expected);
}

TEST_F(PatternFileTest, SectionReaderAcceptsEveryLineEnd) {
    const std::string endings[] = {"\r\n", "\n", "\r"};
    for (const std::string& eol : endings) {
        ProgramState state;
        initialiseProgramState(state);
        // The second entry is blank on purpose: an empty line counts as an entry and does not end
        // the section. CR LF must count as one line end, or the count line would read as empty and
        // the section as invalid.
        std::string bytes = "VIRN PATTERN V1" + eol + " 2" + eol + "P 1 2 3" + eol + "" + eol + "next" + eol;
        std::string after;
        ASSERT_EQ(readSection(state, bytes, after), PatternSection::loaded);
        EXPECT_EQ(state.patternCount, 2);
        EXPECT_EQ(state.startPattern.patternEntries[1], "P 1 2 3");
        EXPECT_EQ(state.startPattern.patternEntries[2], "");
        EXPECT_EQ(state.patternOnScreen, 1);
        EXPECT_EQ(after, "next");
    }
}

TEST_F(PatternFileTest, SectionReaderCounts) {
    struct Case {
        const char* countLine;
        PatternSection result;
        int count;
    };
    // The count is the number at the start of the line, and text after it is ignored. The range 1
    // to 1000 is tested before rounding, so 0.6 and 1000.4 are refused although they would round
    // into it. Halves go to the even neighbour: 5.5 gives 6, but 2.5 gives 2.
    const Case cases[] = {
        {" 3", PatternSection::loaded, 3},      {"3 entries", PatternSection::loaded, 3},
        {" 1000", PatternSection::loaded, 1000}, {" 5.5", PatternSection::loaded, 6},
        {" 2.5", PatternSection::loaded, 2},    {" 1.4", PatternSection::loaded, 1},
        {" 0", PatternSection::invalid, 0},     {" 1001", PatternSection::invalid, 0},
        {"-1", PatternSection::invalid, 0},     {" 1e30", PatternSection::invalid, 0},
        {" 0.6", PatternSection::invalid, 0},   {" 1000.4", PatternSection::invalid, 0},
        {"", PatternSection::invalid, 0},       {"many", PatternSection::invalid, 0},
        {"&H10", PatternSection::invalid, 0},   {" 1e400", PatternSection::invalid, 0},
    };
    for (const Case& c : cases) {
        ProgramState state;
        initialiseProgramState(state);
        // An old pattern marked as painted shows that an invalid count resets both the count and
        // the mark, and does not merely leave them alone.
        setPattern(state, {"P 9 9 9"});
        state.patternOnScreen = 1;
        // Three entries follow whatever the count says. A count of 1000 still loads and stays
        // 1000, and is not lowered to the lines found.
        std::string bytes = std::string("VIRN PATTERN V1\r\n") + c.countLine + "\r\nP 1 2 3\r\nP 4 5 6\r\nP 7 8 9\r\n";
        std::string after;
        EXPECT_EQ(readSection(state, bytes, after), c.result) << c.countLine;
        EXPECT_EQ(state.patternCount, c.count) << c.countLine;
        EXPECT_EQ(state.patternOnScreen, c.count == 0 ? 0 : 1) << c.countLine;
    }
}

TEST_F(PatternFileTest, SectionReaderWithoutTheMagicLeavesThePatternAndTheLine) {
    // The magic must match exactly: a trailing or leading space or another case makes the section
    // absent. The line is then handed back unread, for the caller to take as something else.
    for (const char* first : {"VIRN PATTERN V1 ", "virn pattern v1", " VIRN PATTERN V1", "1"}) {
        ProgramState state;
        initialiseProgramState(state);
        setPattern(state, {"P 9 9 9"});
        std::string after;
        EXPECT_EQ(readSection(state, std::string(first) + "\r\n 1\r\nP 1 2 3\r\n", after), PatternSection::absent);
        EXPECT_EQ(after, first);
        EXPECT_EQ(state.patternCount, 1);
        EXPECT_EQ(state.startPattern.patternEntries[1], "P 9 9 9");
        EXPECT_EQ(state.patternOnScreen, 0);  // a section only sets it when present
    }
}

TEST_F(PatternFileTest, ShortFileReadsMissingEntriesAsEmptyAndSavesThemBack) {
    // The last entry has no line end and must still be read whole; entries 4 and 5 are missing
    // altogether.
    writeFile("short.ptn", "VIRN PATTERN V1\r\n 5\r\nP 100 100 1\r\nP 101 100 2\r\nP 102 100 3");
    Session s;
    s.platform.type(path("short"));
    EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::rulePrompt);
    EXPECT_EQ(s.state.patternCount, 5);
    EXPECT_EQ(s.state.startPattern.patternEntries[3], "P 102 100 3");
    EXPECT_EQ(s.state.startPattern.patternEntries[4], "");
    EXPECT_EQ(s.screen.pixel(102, 100), 3);
    s.platform.type(path("short2"));
    // Saving writes the missing entries as blank lines, so the new file holds all five that its
    // count promises.
    EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::rulePrompt);
    EXPECT_EQ(readFile("short2.ptn"),
              "VIRN PATTERN V1\r\n 5\r\nP 100 100 1\r\nP 101 100 2\r\nP 102 100 3\r\n\r\n\r\n");
}

TEST_F(PatternFileTest, LoadClearsThePicturePaintsThePatternAndIgnoresExtraLines) {
    // With a count of 1 only the F line belongs to the pattern. The P line after it is well
    // formed, so pixel (300, 300) staying 0 shows that reading stopped at the count.
    writeFile("p.ptn", "VIRN PATTERN V1\n 1\nF 100 100 102 102 5\nP 300 300 6\nmore\n");
    Session s;
    // A history that is not empty is what turns the load into a late paint. With no runs, as in
    // the RLE test below, patternOnScreen becomes 1 instead.
    s.state.historyCount = 2;
    s.screen.setPixel(400, 400, 9);  // an ant trail
    s.platform.type(path("p"));
    EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::rulePrompt);
    EXPECT_EQ(s.state.patternCount, 1);
    // Over runs the load is a paint of their history, not a pattern painted before them.
    EXPECT_EQ(s.state.patternOnScreen, 0);
    ASSERT_EQ(s.state.latePaintCount, 1);
    EXPECT_TRUE(s.state.latePaints[1].clearsField);
    EXPECT_EQ(s.state.latePaints[1].lines, "F 100 100 102 102 5\n");
    EXPECT_EQ(s.state.historyCount, 2);
    EXPECT_EQ(s.screen.pixel(400, 400), 0);
    EXPECT_EQ(s.screen.pixel(101, 101), 5);
    EXPECT_EQ(s.screen.pixel(300, 300), 0);
    EXPECT_EQ(s.screen.pixel(s.state.arena.left, 300), 15);  // the border
    EXPECT_EQ(s.text(1), "*** VIRN ***");
}

// A file that is no pattern file, and an RLE field that the pattern cannot take, are refused
// with their message; the name is asked again with the pattern and the picture as they were.
TEST_F(PatternFileTest, BadFilesAskAgainWithPatternAndScreenUnchanged) {
    // The first case has a space after the magic, the second is one cell wider than the arena's
    // 788, and the third has a question mark among its cells.
    const struct {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"VIRN PATTERN V1 \r\n 1\r\nP 100 100 3\r\n", "Bad pattern file"},
        {"x = 789, y = 1\n789A!\n", "RLE field 789 x 1: the arena holds 788 x 558"},
        {"x = 3, y = 1\nA?A!\n", "Bad RLE file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile("bad.ptn", c.bytes);
        Session s;
        setPattern(s.state, {"P 9 9 9"});
        s.screen.setPixel(400, 400, 9);
        bool seen = false;
        s.platform.type(path("bad"));
        // Queued between the two names, so that it looks while the refusal is showing. The empty
        // name after it leaves the repeated question, which would otherwise have no answer.
        expectRowText(s, 1, c.message, seen);
        s.platform.type("");
        EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::patternMenu);
        EXPECT_TRUE(seen);
        EXPECT_EQ(s.state.patternCount, 1);
        EXPECT_EQ(s.state.startPattern.patternEntries[1], "P 9 9 9");
        EXPECT_EQ(s.screen.pixel(400, 400), 9);
    }
}

// An RLE field loads as a pattern file does, painted on a cleared picture.
TEST_F(PatternFileTest, AnRleFieldLoadsAsAPatternFileDoes) {
    writeFile("glider.rle", "#N glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    Session s;
    setPattern(s.state, {"P 9 9 9"});
    s.screen.setPixel(300, 300, 9);
    s.platform.type(path("glider.rle"));
    EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::rulePrompt);
    EXPECT_EQ(s.state.patternCount, 3);
    EXPECT_EQ(s.state.patternOnScreen, 1);
    // The 3 x 3 field is centred with its corner at (398, 313). Its first row, "bo", is one dead
    // cell and then a live one, which lands at (399, 313).
    EXPECT_EQ(s.screen.pixel(399, 313), 1);
    EXPECT_EQ(s.screen.pixel(300, 300), 0);
}

// Unlike a wrong magic, an invalid count costs the old pattern and the picture, and the dialogue
// goes to the menu without asking for another name. One typed name is therefore enough here.
TEST_F(PatternFileTest, InvalidCountEmptiesThePatternOnTheClearedScreen) {
    for (const char* count : {" 0", " 1001", "-1", "", " 1e30"}) {
        writeFile("n.ptn", std::string("VIRN PATTERN V1\r\n") + count + "\r\nP 100 100 3\r\n");
        Session s;
        setPattern(s.state, {"P 9 9 9"});
        s.state.patternOnScreen = 1;
        s.screen.setPixel(400, 400, 9);
        s.platform.type(path("n"));
        EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::patternMenu) << count;
        EXPECT_EQ(s.text(2), "Invalid startentries") << count;
        EXPECT_EQ(s.state.patternCount, 0);
        EXPECT_EQ(s.state.patternOnScreen, 0);
        EXPECT_EQ(s.screen.pixel(400, 400), 0);
        EXPECT_EQ(s.screen.pixel(100, 100), 0);
    }
}

TEST_F(PatternFileTest, MissingFileIsReportedAndAnEmptyNameLeaves) {
    Session s;
    bool seen = false;
    s.platform.type(path("none"));
    expectRowText(s, 1, "File " + path("none.ptn") + "not found", seen);
    // A name of blanks alone counts as empty.
    s.platform.type("   ");
    EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::patternMenu);
    EXPECT_TRUE(seen);
    Session t;
    t.platform.type("");
    EXPECT_EQ(runSection(t.ctx, Section::patternSave), Section::patternMenu);
}

TEST_F(PatternFileTest, HostileBytesAreReadWithoutHarm) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes;
    for (int round = 0; round < 3000; ++round) {
        std::size_t size = random() % 200;
        bytes = round % 2 ? "VIRN PATTERN V1\r" : "";
        // The count runs from -50 to 1049 and so falls on both sides of the valid range. Only odd
        // rounds have the magic before it.
        if (round % 3 == 0) bytes += std::to_string(int(random() % 1100) - 50) + "\n";
        for (std::size_t i = 0; i < size; ++i) {
            unsigned r = random() % 16;
            // Of sixteen draws, four give a blank or a command letter, two a line end, six a digit
            // and four an arbitrary byte. The mix often resembles entries, which takes the
            // painting below further than pure noise would.
            bytes.push_back(r < 4 ? " PLF"[r] : r < 6 ? "\r\n"[r - 4] : r < 12 ? char('0' + random() % 10) : char(random()));
        }
        Session s;
        std::string after;
        // An invalid section may leave a count of 0, whereas a loaded file must have at least one
        // entry, hence the different lower bounds.
        if (readSection(s.state, bytes, after) != PatternSection::absent) {
            ASSERT_GE(s.state.patternCount, 0);
            ASSERT_LE(s.state.patternCount, maxPatternEntries);
            recallStartPattern(s.state, s.screen);
        }
        if (readPatternFile(s.state, bytes) == PatternFile::loaded) {
            ASSERT_GE(s.state.patternCount, 1);
            ASSERT_LE(s.state.patternCount, maxPatternEntries);
            recallStartPattern(s.state, s.screen);
        }
    }
}

// A line longer than any entry is no pattern file: it is refused as a bad one, with the pattern
// and the picture as they were, in one pass and without a copy of the line. A history's pattern
// section with such a line is an invalid section.
TEST_F(PatternFileTest, LinesLongerThanAnEntryAreRefused) {
    std::string huge(std::size_t(8) << 20, '7');
    // A zero byte near the start catches a length taken as for a C string, which would see only a
    // short entry.
    huge[3] = '\0';
    writeFile("huge.ptn", "VIRN PATTERN V1\r\n 3\r\nP 1 1 1\rF 1 " + huge + "\r\nP 2 2 2");
    Session s;
    s.state.patternCount = 1;
    s.state.startPattern.patternEntries[1] = "P 100 100 3";
    s.screen.setPixel(400, 400, 9);
    bool seen = false;
    s.platform.type(path("huge"));
    expectRowText(s, 1, "Bad pattern file", seen);
    s.platform.type("");
    EXPECT_EQ(runSection(s.ctx, Section::patternLoad), Section::patternMenu);
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.state.patternCount, 1);
    EXPECT_EQ(s.state.startPattern.patternEntries[1], "P 100 100 3");
    EXPECT_EQ(s.screen.pixel(400, 400), 9);

    // The limit is inclusive: an entry of exactly maxPatternEntryLength characters loads, and one
    // more blank is enough to refuse it.
    const std::string longest(maxPatternEntryLength, ' ');
    for (const auto& [entry, loads] : {std::pair{longest, true}, std::pair{longest + " ", false}}) {
        ProgramState st;
        initialiseProgramState(st);
        EXPECT_EQ(readPatternFile(st, "VIRN PATTERN V1\n 1\n" + entry) == PatternFile::loaded, loads);
        std::string after;
        EXPECT_EQ(readSection(st, "VIRN PATTERN V1\n 1\n" + entry + "\n 1", after),
                  loads ? PatternSection::loaded : PatternSection::invalid);
    }
}

}  // namespace
}  // namespace virn
