// History files: the writer's layout byte for byte, round trips, and the reader's checks in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/history_file.h"
#include "formats/pattern_file.h"
#include "platform/files.h"

namespace virn {
namespace {

// The example file: cleanser every 50, 800 x 600 in mode 19, one run of LR with 2 ants.
const std::vector<std::string> exampleLines = {
    "VIRN HIST V1C", " 50 ", " 800", " 600", " 19", " 1", "LR", " 2 ", " 0 ", " 1500 ",
    " 400 ", " 300 ", " 0 ", " 120 ", " 77 ", " 3 "};

// The ending follows the last line too, so two joined parts can be appended to each other without
// a separator, and an empty list gives an empty text. The tests of paints rely on both: runs +
// joined({}) is the history that stops before its count of paints.
std::string joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The example with some lines replaced (by their 0-based index) and cut after `keep` lines.
std::string example(std::vector<std::pair<int, std::string>> edits = {}, std::size_t keep = 100) {
    std::vector<std::string> lines = exampleLines;
    // The index is not checked against the 16 lines of the example, so an edit must name one of 0
    // to 15. Edits are made before the cut, which means an edited line at or beyond `keep` is
    // simply dropped again.
    for (auto& [index, text] : edits) lines[std::size_t(index)] = text;
    // The default of 100 is more than the 16 lines and cuts nothing. With 14 the last line left is
    // " 120 ", the second ant's x, so its y and heading are missing.
    if (keep < lines.size()) lines.resize(keep);
    return joined(lines);
}

class HistoryFileTest : public ::testing::Test {
protected:
    // The writer takes the mode and the size from the state, so these values are what puts " 800",
    // " 600" and " 19" into the saved files. mkdtemp overwrites the six X of its argument with the
    // name it made, which is why the template is a local array and not a string literal.
    void SetUp() override {
        initialiseProgramState(state);
        state.screenMode = 19;
        state.appliedScreenMode = 19;
        state.screenWidth = 800;
        state.screenHeight = 600;
        char templ[] = "/tmp/vhXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Saves the state and returns the bytes as they lie on the disk, so a comparison covers the
    // writer and the committed file together. The checks are EXPECT because an ASSERT can't be
    // used in a function that returns a value; after a failure the text returned may be empty. A
    // second call in one test replaces the first file.
    std::string saved() {
        SaveFile file;
        std::string path = dir + "/h.vrn";
        EXPECT_TRUE(file.open(path));
        writeHistoryFile(state, file);
        EXPECT_TRUE(file.commit());
        std::string bytes;
        EXPECT_TRUE(readWholeFile(path, bytes));
        return bytes;
    }
    // Entries and ants count from 1. The ants get places that differ, so a mix-up of ants or of x
    // and y shows: ant 1 stands at 101, 199 with heading 1, ant 2 at 102, 198 with heading 2, and
    // ant 4 has heading 0 again.
    void setEntry(int k, const char* rules, int ants, int shift, std::int64_t iterations) {
        HistoryEntry& e = state.historyLog.entries[std::size_t(k)];
        e = HistoryEntry{rules, ants, shift, iterations};
        for (int i = 1; i <= ants; ++i) state.historyLog.antStart(k, i) = AntStart{100 + i, 200 - i, i % 4};
        // The count only grows here, so entries may be set in any order, but a gap below k would
        // count as an entry too.
        state.historyCount = std::max(state.historyCount, k);
    }

    // The owner must be declared before the reference: members are initialised in the order of
    // their declaration, and `state` binds to what `owner` already holds.
    std::unique_ptr<ProgramState> owner = std::make_unique<ProgramState>();
    ProgramState& state = *owner;
    std::string dir;
};

TEST_F(HistoryFileTest, WritesTheExampleExactly) {
    state.cleanserInterval = 50;
    setEntry(1, "LR", 2, 0, 1500);
    // These two starts replace the ones setEntry made up, 101, 199, 1 and 102, 198, 2, since the
    // example has its own.
    state.historyLog.antStart(1, 1) = AntStart{400, 300, 0};
    state.historyLog.antStart(1, 2) = AntStart{120, 77, 3};
    EXPECT_EQ(saved(), example());
}

TEST_F(HistoryFileTest, ReadsTheExampleAndWritesItBackUnchanged) {
    state.screenMode = 18;  // the file's mode wins
    ASSERT_EQ(readHistoryFile(state, example()), nullptr);
    EXPECT_EQ(state.historyCount, 1);
    EXPECT_EQ(state.cleanserInterval, 50);
    EXPECT_EQ(state.screenMode, 19);
    // The 20 columns belong to mode 19. The same difference shows in the limits checked further
    // down, where a rule set may have 36 characters in mode 19 and 16 in mode 18.
    EXPECT_EQ(state.extraColumns, 20);
    const HistoryEntry& e = state.historyLog.entries[1];
    EXPECT_EQ(e.ruleSetText, "LR");
    EXPECT_EQ(e.antCount, 2);
    EXPECT_EQ(e.iterations, 1500);
    EXPECT_EQ(state.historyLog.antStart(1, 2).x, 120);
    EXPECT_EQ(state.historyLog.antStart(1, 2).heading, 3);
    EXPECT_EQ(state.ruleSetText, "LR");
    EXPECT_EQ(state.ruleTable.ruleCount, 1);
    // The save after the load is the stronger check: a value the reader lost or changed, whether
    // or not it is named above, would show as a difference in the bytes if the writer puts it out.
    EXPECT_EQ(saved(), example());
}

// The two entries take in a rule set of two rules and the largest number of ants a file may have,
// 200. The state is the same in both passes but for patternOnScreen, which alone decides whether
// the pattern section is written.
TEST_F(HistoryFileTest, RoundTripsWithoutCleanserAndWithPattern) {
    setEntry(1, "LLR:RL", 3, 14, 777);
    setEntry(2, "FB:LR", 200, 5, 1);
    state.startPattern.patternEntries[1] = "P 10 40 3";
    state.startPattern.patternEntries[2] = "F 20 50 30 60 9";
    state.patternCount = 2;
    for (int pattern : {0, 1}) {
        state.patternOnScreen = pattern;
        std::string bytes = saved();
        EXPECT_EQ(bytes.substr(0, 14), "VIRN HIST V1\r\n");
        EXPECT_EQ(bytes.find("VIRN PATTERN V1") != std::string::npos, pattern == 1);
        // Wrong counts are put in before the load, so that the 2 entries and, in the second pass,
        // the 2 pattern lines can only have come from the file.
        state.historyCount = 9;
        state.patternCount = 0;
        ASSERT_EQ(readHistoryFile(state, bytes), nullptr);
        EXPECT_EQ(state.historyCount, 2);
        EXPECT_EQ(state.patternOnScreen, pattern);
        EXPECT_EQ(state.patternCount, pattern == 1 ? 2 : 0);
        // The load of the file without a pattern leaves the count at 0, while the second pass
        // needs both lines again for its save.
        state.patternCount = 2;
        EXPECT_EQ(saved(), bytes);
    }
}

// Paints over runs: the second header (which the first one's readers refuse as no history
// file), the paints after the last entry, and the pattern painted first as it was then although
// the start pattern has changed since. Reading it back gives the same log and the same bytes.
TEST_F(HistoryFileTest, PaintsOverRunsComeAfterTheEntriesUnderTheSecondHeader) {
    // The first paint comes at point 900 of entry 1, which is the end of that run, and the second
    // at point 0 of entry 2, before its first move. The two points are next to each other in time
    // but belong to different entries, and both must be kept.
    setEntry(1, "LR", 1, 0, 900);
    setEntry(2, "RRL", 1, 0, 300);
    state.patternOnScreen = 1;
    state.firstPattern = "P 10 40 3\n";
    state.firstPatternKept = true;
    state.startPattern.patternEntries[1] = "P 10 40 3";
    state.startPattern.patternEntries[2] = "L 20 50 30 60 9";
    state.patternCount = 2;
    state.latePaints[1] = LatePaint{1, 900, false, "P 10 40 3\nL 20 50 30 60 9\n"};
    state.latePaints[2] = LatePaint{2, 0, true, ""};
    state.latePaintCount = 2;
    const std::string bytes = saved();
    // After the size and mode stands the first pattern with its single line, then the 2 runs. The
    // paints follow from the third " 2" on a line of its own: their count, and for each paint the
    // entry, the point, the clear flag, the number of lines and the lines. The second paint clears
    // the field and has no lines, so it ends in " 1" and " 0".
    const std::string expected = joined({"VIRN HIST V2", " 800", " 600", " 19", "VIRN PATTERN V1", " 1", "P 10 40 3",
                                         " 2", "LR", " 1 ", " 0 ", " 900 ", " 101 ", " 199 ", " 1 ", "RRL", " 1 ",
                                         " 0 ", " 300 ", " 101 ", " 199 ", " 1 ", " 2", " 1", " 900 ", " 0", " 2",
                                         "P 10 40 3", "L 20 50 30 60 9", " 2", " 0 ", " 1", " 0"});
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.substr(0, historyMagic.size()), historyMagic);

    // Both counts are cleared so that the checks below see what the reader restored and not what
    // the setup left.
    state.latePaintCount = 0;
    state.patternCount = 0;
    ASSERT_EQ(readHistoryFile(state, bytes), nullptr);
    EXPECT_EQ(state.latePaintCount, 2);
    EXPECT_EQ(state.latePaints[1].lines, "P 10 40 3\nL 20 50 30 60 9\n");
    EXPECT_TRUE(state.latePaints[2].clearsField);
    EXPECT_EQ(state.patternCount, 0);  // as the last paint left it
    EXPECT_EQ(state.firstPattern, "P 10 40 3\n");
    // The start pattern is empty by now, yet the section with "P 10 40 3" is written again,
    // because it comes from firstPattern.
    EXPECT_EQ(saved(), bytes);
    // With the cleanser on, the second header gets its C as the first does.
    state.cleanserInterval = 7;
    // The 20 characters are the header's 13 and its line ending, then " 7 " and its line ending:
    // 13 + 2 + 3 + 2.
    EXPECT_EQ(saved().substr(0, 20), "VIRN HIST V2C\r\n 7 \r\n");
}

// Each value of a paint is checked: its entry, its point in the entry (in order, one a point),
// the clear flag, the count of lines and their length. Any fault is the load's error and leaves
// no history.
TEST_F(HistoryFileTest, PaintsOutOfBoundsAreLoadErrors) {
    // A complete file up to the paints, with runs of 900 and 300 iterations. A point may be
    // anything from 0 to the iterations of its entry, both ends included: 300 in entry 2 and 900
    // in entry 1 load, 901 in entry 1 does not.
    const std::string runs = joined({"VIRN HIST V2", " 800", " 600", " 19", " 2", "LR", " 1 ", " 0 ", " 900 ",
                                     " 101 ", " 199 ", " 1 ", "RRL", " 1 ", " 0 ", " 300 ", " 101 ", " 199 ", " 1 "});
    const std::string tooLong(maxPatternEntryLength + 1, 'P');
    const struct {
        std::vector<std::string> paints;
        bool loads;
    } cases[] = {
        {{" 1", " 2", " 300 ", " 1", " 1", "P 10 10 1"}, true},
        {{" 2", " 1", " 0 ", " 0", " 0", " 1", " 900 ", " 0", " 0"}, true},
        {{}, false},                                                    // no paints at all
        {{" 0"}, false},
        {{" 101"}, false},
        {{" 1", " 0", " 0 ", " 0", " 0"}, false},                       // entry 0
        {{" 1", " 3", " 0 ", " 0", " 0"}, false},                       // beyond the log
        {{" 1", " 1", " 901 ", " 0", " 0"}, false},                     // past the entry's iterations
        {{" 1", " 1", "-1 ", " 0", " 0"}, false},
        {{" 2", " 1", " 5 ", " 0", " 0", " 1", " 5 ", " 1", " 0"}, false},  // one point twice
        {{" 2", " 2", " 5 ", " 0", " 0", " 1", " 5 ", " 1", " 0"}, false},  // out of order
        {{" 1", " 1", " 5 ", " 2", " 0"}, false},
        {{" 1", " 1", " 5 ", " 0", " 1001"}, false},
        {{" 1", " 1", " 5 ", " 0", " 1", tooLong}, false},
    };
    // The cases share one state and those that load come first. The first refused case therefore
    // starts with 2 entries and 2 paints in memory, and the zeros expected after it show that the
    // failed load cleared them.
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.paints, "|"));
        const char* message = readHistoryFile(state, runs + joined(c.paints));
        EXPECT_EQ(message == nullptr, c.loads) << (message ? message : "");
        if (!c.loads) {
            EXPECT_STREQ(message, errorLoadingHistory);
            EXPECT_EQ(state.historyCount, 0);
            EXPECT_EQ(state.latePaintCount, 0);
        }
    }
}

// A large sparse file is read into memory taken once for its size, and a history whose pattern
// lines or rule set are longer than any valid one is refused without copying them: the memory
// stays that of the file, not a multiple of it.
TEST_F(HistoryFileTest, LongLinesAreRefusedWithoutCopiesAndTheFileIsReadInOnePiece) {
    // With 1000 lines the pattern's count is just within its limit, so the refusal must come from
    // the length of a line. Each has 16384 zero bytes and a line end, which makes about 16 million
    // bytes after the header.
    const std::string nul(std::size_t(16) << 10, '\0');
    std::string pattern = "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\nVIRN PATTERN V1\r\n 1000\r\n";
    for (int i = 0; i < 1000; ++i) pattern += nul + "\n";
    const std::string rules = "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\n" + std::string(std::size_t(8) << 20, 'L') + "\r\n";
    const struct {
        const std::string& bytes;
        const char* message;
    } cases[] = {{pattern, invalidPatternSection}, {rules, errorLoadingHistory}};
    for (const auto& c : cases) {
        const std::string path = dir + "/long.vrn";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is read back.
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string bytes;
        ASSERT_TRUE(readWholeFile(path, bytes));
        EXPECT_EQ(bytes.size(), c.bytes.size());
        EXPECT_EQ(bytes.capacity(), c.bytes.size());  // reserved once, never doubled
        EXPECT_STREQ(readHistoryFile(state, bytes), c.message);
        // The bound leaves room for the string's own rounding up of its memory, but none for a
        // copy of a 16384-byte line if the limit is far below that.
        EXPECT_LT(state.startPattern.patternEntries[1].capacity(), maxPatternEntryLength * 2);
        EXPECT_LT(state.historyLog.entries[1].ruleSetText.capacity(), std::size_t(1000));
    }
}

// A run that went on past the 32-bit counter's wrap keeps its true count.
TEST_F(HistoryFileTest, KeepsIterationCountsBeyond32Bits) {
    // The number needs 33 bits. Cut to 32 it would read 6000000123 - 4294967296 = 1705032827.
    setEntry(1, "RL", 1, 0, 6000000123LL);
    std::string bytes = saved();
    EXPECT_NE(bytes.find("\r\n 6000000123 \r\n"), std::string::npos);
    ASSERT_EQ(readHistoryFile(state, bytes), nullptr);
    EXPECT_EQ(state.historyLog.entries[1].iterations, 6000000123LL);
}

TEST_F(HistoryFileTest, SavesNegativeCleanserInterval) {
    state.cleanserInterval = -5;
    setEntry(1, "RL", 1, 0, 10);
    std::string bytes = saved();
    // The minus sign takes the place of the blank before a positive number, so this header is 20
    // characters long like the one with " 7 ".
    EXPECT_EQ(bytes.substr(0, 20), "VIRN HIST V1C\r\n-5 \r\n");
    state.cleanserInterval = 0;
    ASSERT_EQ(readHistoryFile(state, bytes), nullptr);
    EXPECT_EQ(state.cleanserInterval, -5);
}

std::string antLines(int ants) {
    std::string text;
    for (int i = 0; i < ants; ++i) text += " 10 \r\n 40 \r\n 1 \r\n";
    return text;
}
// The cut after 10 lines keeps everything up to the iterations, and exactly as many ant starts as
// the count says follow. The file with 201 ants is thus complete, and only its count can be what
// is refused.
std::string withAnts(int ants) { return example({{7, " " + std::to_string(ants) + " "}}, 10) + antLines(ants); }

struct LoadCase {
    const char* name;
    std::string file;
    const char* message;  // nullptr: loads
};

TEST_F(HistoryFileTest, ChecksEveryValue) {
    // The limit is on the whole text, colons included: 16 + 1 + 16 + 1 + 2 = 36. One more L makes
    // the last rule LRL, which is valid by itself, so the 37 characters are refused for their
    // number alone.
    const std::string rule36 = "LRLRLRLRLRLRLRLR:LRLRLRLRLRLRLRLR:LR";
    const std::string rule31 = "LRLRLRLRLRLRLRL:LRLRLRLRLRLRLRL";
    // Each case changes as little of the example as it can. The cases at 640 edit only the mode
    // line and leave 800 and 600 as they are, which shows that the letter limit follows the mode
    // and not the size written in the file. A header whose 13th character is not C has no cleanser
    // line, so that case moves the later values up by one.
    const std::vector<LoadCase> cases = {
        {"plain header, no cleanser line", joined({"VIRN HIST V1", " 640", " 480", " 18", " 1", "LR", " 1 ",
                                                   " 0 ", " 5 ", " 9 ", " 40 ", " 0 "}), nullptr},
        {"13th character not C", example({{0, "VIRN HIST V1X"}, {1, " 800"}, {2, " 600"}, {3, " 19"}, {4, " 1"},
                                          {5, "LR"}, {6, " 1 "}, {7, " 0 "}, {8, " 5 "}, {9, " 9 "}, {10, " 40 "},
                                          {11, " 0 "}},
                                         12),
         nullptr},
        {"header cut short", example({{0, "VIRN HIST V"}}), badHistoryFile},
        {"header in lower case", example({{0, "virn hist v1c"}}), badHistoryFile},
        {"empty file", "", badHistoryFile},
        {"cleanser 1e30", example({{1, " 1E30 "}}), errorLoadingHistory},
        {"mode 12", example({{4, " 12"}}), nullptr},
        {"mode 18", example({{4, " 18"}}), nullptr},
        {"mode 17", example({{4, " 17"}}), invalidScreenMode},
        {"mode 20", example({{4, " 20"}}), invalidScreenMode},
        {"mode 21", example({{4, " 21"}}), invalidScreenMode},
        {"pattern count 0", example({{5, "VIRN PATTERN V1"}, {6, " 0"}}), invalidPatternSection},
        {"pattern count 1001", example({{5, "VIRN PATTERN V1"}, {6, " 1001"}}), invalidPatternSection},
        {"count 0", example({{5, " 0"}}), invalidHistoryNumber},
        {"count 2001", example({{5, " 2001"}}), invalidHistoryNumber},
        {"count 1e30", example({{5, " 1E30"}}), invalidHistoryNumber},
        {"count 0.3", example({{5, " .3"}}), invalidHistoryNumber},
        {"36 letters at 800", example({{6, rule36}}), nullptr},
        {"37 letters at 800", example({{6, rule36 + "L"}}), errorLoadingHistory},
        {"31 letters at 800", example({{6, rule31}}), nullptr},
        {"31 letters at 640", example({{4, " 18"}, {6, rule31}}), errorLoadingHistory},
        {"16 letters at 640", example({{4, " 18"}, {6, "LRLRLRL:LRLRLRLR"}}), nullptr},
        {"17 letters at 640", example({{4, " 18"}, {6, "LRLRLRLR:LRLRLRLR"}}), errorLoadingHistory},
        {"one letter", example({{6, "L"}}), errorLoadingHistory},
        {"lower case rule", example({{6, "lr"}}), errorLoadingHistory},
        {"empty rule", example({{6, "LR::RL"}}), errorLoadingHistory},
        {"rule of 17 letters", example({{6, "LRLRLRLRLRLRLRLRL"}}), errorLoadingHistory},
        {"200 ants", withAnts(200), nullptr},
        {"201 ants", withAnts(201), errorLoadingHistory},
        {"0 ants", example({{7, " 0 "}}), errorLoadingHistory},
        {"ants 1e30", example({{7, " 1E30 "}}), errorLoadingHistory},
        {"colour shift 15", example({{8, " 15 "}}), nullptr},
        {"colour shift 16", example({{8, " 16 "}}), errorLoadingHistory},
        {"colour shift -1", example({{8, "-1 "}}), errorLoadingHistory},
        {"colour shift 1e30", example({{8, " 1E30 "}}), errorLoadingHistory},
        {"iterations 0", example({{9, " 0 "}}), errorLoadingHistory},
        {"iterations 0.4", example({{9, " .4 "}}), errorLoadingHistory},
        {"iterations 1e30", example({{9, " 1E30 "}}), errorLoadingHistory},
        {"x 9999", example({{10, " 9999 "}}), nullptr},
        {"x 1e12", example({{10, " 1E12 "}}), errorLoadingHistory},
        {"y -1e12", example({{11, "-1E12 "}}), errorLoadingHistory},
        {"heading 4", example({{12, " 4 "}}), errorLoadingHistory},
        {"heading 1e30", example({{15, " 1E30 "}}), errorLoadingHistory},
        {"file ending inside the ant lines", example({}, 14), nullptr},
        {"file ending before the ants", example({}, 7), errorLoadingHistory},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These stand for an older session. A load drops the log put aside for UnNew and the
        // pattern on the screen whether it succeeds or fails; no file here that loads has a
        // pattern section.
        state.historyCount = 5;
        state.unNewCount = 3;
        state.patternOnScreen = 1;
        const char* message = readHistoryFile(state, c.file);
        if (c.message == nullptr) {
            EXPECT_EQ(message, nullptr) << message;
            EXPECT_GE(state.historyCount, 1);
        } else {
            ASSERT_NE(message, nullptr);
            EXPECT_STREQ(message, c.message);
            EXPECT_EQ(state.historyCount, 0);
        }
        EXPECT_EQ(state.unNewCount, 0);
        EXPECT_EQ(state.patternOnScreen, 0);
    }
}

TEST_F(HistoryFileTest, MissingAntLinesReadAsZero) {
    ASSERT_EQ(readHistoryFile(state, example({}, 14)), nullptr);
    EXPECT_EQ(state.historyLog.antStart(1, 2).x, 120);
    EXPECT_EQ(state.historyLog.antStart(1, 2).y, 0);
    EXPECT_EQ(state.historyLog.antStart(1, 2).heading, 0);
}

TEST_F(HistoryFileTest, AcceptsEveryLineEnding) {
    for (const char* end : {"\n", "\r", "\r\n"}) {
        // Names the ending by its character codes: 1000 for \n, 1300 for \r and 1310 for both.
        // Reading end[1] of a one-character ending gives its terminating zero.
        SCOPED_TRACE(int(end[0]) * 100 + int(end[1]));
        ASSERT_EQ(readHistoryFile(state, joined(exampleLines, end)), nullptr);
        EXPECT_EQ(state.cleanserInterval, 50);
        EXPECT_EQ(state.historyLog.antStart(1, 2).heading, 3);
        // Whatever ending was read, the file written has \r\n.
        EXPECT_EQ(saved(), example());
    }
}

// What a failed load keeps: the cleanser, the mode and the last rule set that was split.
TEST_F(HistoryFileTest, FailedLoadKeepsWhatWasRead) {
    // The first run is valid and the second has only its last value wrong, heading 4. By then FRL
    // has been split, so it is the rule set that stays, while the valid first run is forgotten
    // with the rest.
    std::string file = joined({"VIRN HIST V1C", " 7 ", " 640", " 480", " 18", " 2", "LLR", " 1 ", " 0 ", " 9 ",
                               " 50 ", " 60 ", " 1 ", "FRL", " 1 ", " 0 ", " 9 ", " 50 ", " 60 ", " 4 "});
    EXPECT_STREQ(readHistoryFile(state, file), errorLoadingHistory);
    EXPECT_EQ(state.historyCount, 0);
    EXPECT_EQ(state.cleanserInterval, 7);
    EXPECT_EQ(state.screenMode, 18);
    EXPECT_EQ(state.ruleSetText, "FRL");
}

}  // namespace
}  // namespace virn
