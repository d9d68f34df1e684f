// virn-atlas: rule lists built as the rule prompt builds them, tiles that are the downscale of the
// program's own picture of each run, and one mosaic whatever the workers or shards.
//
// Sections: the rule list; tiles; one mosaic however it is made (and the merge's refusals); the
// command line (its checks, and what a stop says).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/history_file.h"
#include "formats/replay.h"
#include "platform/png_writer.h"
#include "tests/support/programs.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"
#include "many_rules/atlas_rules.h"
#include "many_rules/atlas_tiles.h"
#include "many_rules/atlas_work.h"

namespace virn {
namespace {

using atlas::RuleChecker;
using atlas::RuleList;

using testing::catchesInterrupt;

std::string program(const std::string& name) { return testing::builtProgram(name); }

// The result of one shell command. The exit status and the text are kept together, so a test can
// check both and print the text when the status is wrong.
struct Outcome {
    int status;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome out{-1, {}};
    // Standard error is joined to standard output here, so the tests find a message in one string
    // whichever stream the program wrote it to.
    out.status = testing::runShell(command + " 2>&1", out.output);
    return out;
}

// The arguments go to a shell as one unquoted string: spaces split them, and a caller must quote
// what the shell would otherwise interpret. One test relies on this to build a file name with
// $(printf ...).
Outcome atlasRun(const std::string& arguments) { return run(program("virn-atlas") + " " + arguments); }

// Pixels are palette indices, not RGB, stored row by row: the cell (x, y) is at y * width + x.
// This lets a picture be compared directly with screen colours.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

Picture readPicture(const std::string& path) {
    Picture p;
    std::string error;
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions only compile in
    // functions that return void. After a failed read the test goes on with whatever the picture
    // holds.
    EXPECT_TRUE(readIndexedPng(path, p.width, p.height, p.pixels, error)) << path << ": " << error;
    return p;
}

// Tests that write files use this fixture and name their files through path() or dir; those that
// work purely in memory are plain TESTs. Protected inheritance still lets the test bodies, which
// are derived classes, use the folder's helpers.
class AtlasTest : public ::testing::Test, protected testing::TempFolder {};

// --- The rule list --------------------------------------------------------------------------

TEST(AtlasRules, ArgumentsFilesAndRangesAsTheRulePromptTakesThem) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;  // arguments
        // This is the text of the file, not its path: addFile takes the content, so the line
        // endings in the case reach it exactly as written here.
        const char* file;                // a rules file, or null
        const char* range;               // a --numbers range, or null
        // A number turns into letters from its lowest bit up, 1 giving L and 0 giving R: 4 is
        // binary 100, hence RRL, and 235 is 11101011, hence LLRLRLLL. The typed digits stay in
        // front, so 1.5, which is taken as 2, is labelled "1.5 RL".
        std::vector<std::string> labels;
        // Each entry is the typed text, a colon and the reason. A set that itself ends in a colon
        // therefore shows two, as in "LR:: Error separating rules".
        std::vector<std::string> rejected;
    } cases[] = {
        {"typed sets are upper-cased; a number keeps its digits in the label",
         {"lr", "235", "LR:LLR"}, nullptr, nullptr, {"LR", "235 LLRLRLLL", "LR:LLR"}, {}},
        {"each failed test has the prompt's words",
         {"LQ", "LR:", "L", "LRRRRRRRRRRRRRRRR:LR", "RL"}, nullptr, nullptr, {"RL"},
         {"LQ: Invalid character", "LR:: Error separating rules", "L: Invalid number of characters",
          "LRRRRRRRRRRRRRRRR:LR: Each rule must be 2 to 16 chars"}},
        {"a file: comments, blanks and empty lines go; any line ending",
         {}, "# rules worth a look\r\n  LR   # the highway\n\nRLB\rLQ\n#LLRR\n", nullptr, {"LR", "RLB"},
         {"LQ: Invalid character"}},
        {"a range converts every number under the mode", {}, nullptr, "2..4", {"2 RL", "3 LL", "4 RRL"}, {}},
        {"a number out of 2..65535 is said to be no rule number", {"1", "99999", "65535", "1.5"}, nullptr, nullptr,
         {"65535 LLLLLLLLLLLLLLLL", "1.5 RL"},
         {"1: Not a rule number (2 to 65535)", "99999: Not a rule number (2 to 65535)"}},
        {"arguments, then the file, then the range", {"LLRR"}, "RL\n", "2..2", {"LLRR", "RL", "2 RL"}, {}},
    };
    // The three sources are added in a fixed order, and whole vectors are compared, so each case
    // checks the order of the entries as well as their text. Checker and list are new for each
    // case, so nothing carries over.
    for (const Case& c : cases) {
        RuleChecker checker(19, 3);
        RuleList list;
        for (const std::string& typed : c.typed) checker.add(list, typed);
        if (c.file) checker.addFile(list, c.file);
        if (c.range) {
            EXPECT_TRUE(checker.addRange(list, c.range)) << c.what;
        }
        std::vector<std::string> labels;
        for (const atlas::AtlasRule& rule : list.rules) labels.push_back(rule.label);
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(list.rejected, c.rejected) << c.what;
    }
}

TEST(AtlasRules, MalformedRangesAddNothing) {
    // One way to be malformed each: descending, starting below 2, the wrong separator, a missing
    // end, beyond 65535, letters, and stray characters after or before the numbers.
    for (const char* range : {"4..2", "0..3", "1..2", "2-4", "2..", "..4", "2..65536", "a..b", "2..4x", " 2..4"}) {
        RuleChecker checker(19, 3);
        RuleList list;
        EXPECT_FALSE(checker.addRange(list, range)) << range;
        // The rejected list must stay empty too: the false result is the only sign of a bad range,
        // so it is up to the caller to report it.
        EXPECT_TRUE(list.rules.empty() && list.rejected.empty()) << range;
    }
}

TEST(AtlasRules, LengthLimitFollowsTheScreenModesColumns) {
    const std::string set28 = "LRLRLRLRLRLRLR:RLRLRLRLRLRLR";  // 28 characters: too long for 80 columns
    // The same 28 characters go to two checkers that differ only in their first argument, the
    // screen mode. Mode 19 takes the set and mode 18 refuses it, so the limit must come from the
    // mode and not from the rules.
    RuleList wide, narrow;
    RuleChecker(19, 3).add(wide, set28);
    RuleChecker(18, 3).add(narrow, set28);
    EXPECT_EQ(wide.rules.size(), 1u);
    EXPECT_EQ(narrow.rejected, std::vector<std::string>{set28 + ": Invalid number of characters"});
}

// --- Tiles ------------------------------------------------------------------------------------

TEST(AtlasDownscale, EachBlockTakesItsMostFrequentNonZeroColourTiesToTheHigher) {
    testing::Session s;  // 800 x 600: the arena's inside is 788 x 558, from (6, 36)
    const Arena& a = s.state.arena;
    // Paints one cell of a block in the top row of 4 x 4 blocks, with dx and dy counted from the
    // block's own corner. The + 1 steps over the arena's border: block 1 at (0, 0) is the screen
    // cell (10, 36).
    auto paint = [&](int block, int dx, int dy, int colour) { s.screen.setPixel(a.left + 1 + block * 4 + dx, a.top + 1 + dy, colour); };
    paint(1, 0, 0, 3);                                                    // one trail cell in an empty block
    // Colours 2 and 5 have two cells each, so the higher, 5, wins. The twelve empty cells
    // outnumber both but do not take part in the vote.
    paint(2, 0, 0, 2), paint(2, 1, 0, 2), paint(2, 2, 0, 5), paint(2, 3, 0, 5);  // a tie
    // Three cells of colour 1 beat a single 9: the count decides first, and the higher colour
    // matters only in a tie.
    paint(3, 0, 0, 1), paint(3, 1, 1, 1), paint(3, 2, 2, 1), paint(3, 3, 3, 9);  // a clear majority
    // 558 is not a multiple of 4, so the last row of blocks is only two cells high. Rounding the
    // tile's height down would lose this cell.
    s.screen.setPixel(a.right - 1, a.bottom - 1, 7);                     // the corner of a partial block
    const std::vector<std::uint8_t> tile = downscaleArena(s.state, s.screen, 4);
    const int width = 197, height = 140;  // 788 / 4 and 558 / 4 rounded up
    ASSERT_EQ(tile.size(), std::size_t(width * height));
    EXPECT_EQ(tile[0], 0);
    EXPECT_EQ(tile[1], 3);
    EXPECT_EQ(tile[2], 5);
    EXPECT_EQ(tile[3], 1);
    EXPECT_EQ(tile[std::size_t(width * height - 1)], 7);
    // Exactly four blocks were painted, so any further non-zero entry would mean that a colour had
    // leaked into a neighbouring block.
    EXPECT_EQ(std::count(tile.begin(), tile.end(), 0), width * height - 4);
}

// The single-run picture of one rule: the history file the atlas wrote, replayed by the program's
// own replay, and the arena of that screen scaled down.
std::vector<std::uint8_t> replayedTile(const std::string& historyPath, int scale, HistoryEntry& entry, AntStart& start) {
    // A fresh session, so the expected tile depends on nothing but the history file and the
    // program's own replay.
    testing::Session s;
    std::string bytes;
    EXPECT_TRUE(readWholeFile(historyPath, bytes)) << historyPath;
    // readHistoryFile returns null on success and otherwise a message, which gtest then prints.
    EXPECT_EQ(readHistoryFile(s.state, bytes), nullptr) << historyPath;
    // Runs and ants are counted from 1, so this is the file's first run and its first ant. Both
    // are handed out through the parameters because the session ends with this function.
    entry = s.state.historyLog.entries[1];
    start = s.state.historyLog.antStart(1, 1);
    s.state.fastReplay = 1;
    replayWholeHistory(s.state, s.screen, s.platform);
    return downscaleArena(s.state, s.screen, scale);
}

// Cuts one tile out of the mosaic, row by row, in the same order as downscaleArena fills its
// result, so that the two vectors compare directly. A cell's first row and column do not belong to
// the tile, hence the + 1 in both directions.
std::vector<std::uint8_t> tileOf(const Picture& mosaic, const atlas::Layout& layout, int index) {
    std::vector<std::uint8_t> tile;
    for (int y = 0; y < layout.tileHeight; ++y)
        for (int x = 0; x < layout.tileWidth; ++x)
            tile.push_back(mosaic.pixels[std::size_t(layout.cellTop(index) + 1 + y) * std::size_t(mosaic.width) +
                                         std::size_t(layout.cellLeft(index) + 1 + x)]);
    return tile;
}

TEST_F(AtlasTest, TilesAreTheDownscaleOfEachRunsOwnPicture) {
    struct Case {
        const char* rules;
        const char* iterations;
        // The sets as the program runs them, which also name the history files: the argument 4 is
        // converted to RRL, so its run is looked up as h/RRL.vrn.
        std::vector<std::string> sets;
        bool empty;  // a rule known to leave an empty field after this many moves
    } cases[] = {
        {"LR LLRR", "11000", {"LR", "LLRR"}, false},  // LR has begun its highway by now
        {"RLB 4", "300", {"RLB", "RRL"}, false},
        {"RLB", "276", {"RLB"}, true},  // RLB returns to an empty field after 276 moves
    };
    for (const Case& c : cases) {
        // Histories of the previous case must go, or a run that wrote none could be checked
        // against an old file.
        std::filesystem::remove_all(path("h"));
        Outcome out = atlasRun(std::string(c.rules) + " --iterations " + c.iterations + " --scale 3 --histories " +
                               path("h") + " -o " + path("a.png"));
        ASSERT_EQ(out.status, 0) << out.output;
        std::vector<atlas::AtlasRule> rules;
        for (const std::string& set : c.sets) rules.push_back({set, set});
        atlas::Settings settings;
        // Must equal the --scale given on the command line above, since the layout is computed
        // here a second time to find the tiles in the finished picture.
        settings.scale = 3;
        const atlas::Layout layout = atlas::makeLayout(settings, rules);
        const Picture mosaic = readPicture(path("a.png"));
        // Fatal, because tileOf uses the layout's positions with the mosaic's width; if they
        // disagreed, it would cut out the wrong cells or read past the end.
        ASSERT_EQ(mosaic.width, layout.width()) << c.rules;
        for (std::size_t i = 0; i < c.sets.size(); ++i) {
            HistoryEntry entry;
            AntStart start;
            const std::vector<std::uint8_t> expected = replayedTile(path("h/" + c.sets[i] + ".vrn"), 3, entry, start);
            EXPECT_EQ(tileOf(mosaic, layout, int(i)), expected) << c.sets[i];
            EXPECT_EQ(entry.ruleSetText, c.sets[i]);
            EXPECT_EQ(entry.iterations, std::stoll(c.iterations));
            EXPECT_EQ(entry.antCount, 1);
            // The inside runs from 6 to 793 across and from 36 to 593 down. The midpoints, 399.5
            // and 314.5, are rounded down to 399 and 314.
            EXPECT_EQ(start.x, 399);  // the arena's centre, heading up
            EXPECT_EQ(start.y, 314);
            EXPECT_EQ(start.heading, 0);
            // Holds in both directions: RLB must really be back at an empty field after 276 moves,
            // and the other tiles must show something, or their comparison would prove little.
            EXPECT_EQ(std::count(expected.begin(), expected.end(), 0) == std::ptrdiff_t(expected.size()), c.empty) << c.sets[i];
        }
    }
}

// A rule set of several rules runs with one ant per rule, as the rule prompt's empty answer gives
// it, unless --ants says otherwise; the tile is that run's picture.
TEST_F(AtlasTest, EachRuleSetHasOneAntPerRuleByDefault) {
    const struct {
        const char* arguments;
        int ants;
    } cases[] = {{"LLRR:RL", 2}, {"LLRR:RL:LR", 3}, {"LLRR:RL --ants 5", 5}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(path("h"));
        ASSERT_EQ(atlasRun(std::string(c.arguments) + " --iterations 3000 --histories " + path("h") + " -o " + path("a.png"))
                      .status, 0) << c.arguments;
        // Only the set, without options that follow it. With no space in the arguments, find
        // returns npos and substr takes the whole string.
        const std::string set = std::string(c.arguments).substr(0, std::string(c.arguments).find(' '));
        HistoryEntry entry;
        AntStart start;
        // historyName supplies the file name, so the test does not assume how a set containing
        // colons is spelt on disk. The 4 has to match the default scale, because this run passes
        // no --scale and the layout below uses default settings.
        const std::vector<std::uint8_t> tile = replayedTile(path("h/" + atlas::historyName(set)), 4, entry, start);
        EXPECT_EQ(entry.antCount, c.ants) << c.arguments;
        const Picture mosaic = readPicture(path("a.png"));
        const atlas::Layout layout = atlas::makeLayout(atlas::Settings{}, {{set, set}});
        EXPECT_EQ(tileOf(mosaic, layout, 0), tile) << c.arguments;
    }
}

// --- One mosaic however it is made ----------------------------------------------------------

TEST_F(AtlasTest, SameMosaicWithOneOrFourWorkersAndFromShards) {
    // Seven sets over three shards divide unevenly: positions 1, 4 and 7, then 2 and 5, then 3 and
    // 6. The ants, seed and shift are the same in every run, so only the division of the work
    // differs.
    const std::string common = "LR LLRR RLR LRRRRRLLR RRLLLRLLLRRR FLR:RL 235 --ants 3 --seed 7 --iterations 20000 --shift 2 ";
    ASSERT_EQ(atlasRun(common + "-j 1 -o " + path("one.png")).status, 0);
    ASSERT_EQ(atlasRun(common + "-j 4 -o " + path("four.png")).status, 0);
    std::string shards;
    for (int k = 1; k <= 3; ++k) {
        const std::string folder = path("part" + std::to_string(k));
        Outcome out = atlasRun(common + "-j 2 --shard " + std::to_string(k) + "/3 -o " + folder);
        ASSERT_EQ(out.status, 0) << out.output;
        shards += " " + folder;
    }
    Outcome merged = atlasRun("--merge " + path("merged.png") + shards);
    ASSERT_EQ(merged.status, 0) << merged.output;
    const std::string one = readFile("one.png");
    // Guards the comparisons below, which two empty files would also pass.
    EXPECT_GT(one.size(), 100u);
    EXPECT_EQ(readFile("four.png"), one);
    EXPECT_EQ(readFile("merged.png"), one);
}

TEST_F(AtlasTest, MergeRefusesMissingAndForeignShardsAndWritesNothing) {
    // Positions are dealt to the shards in turn: of three sets, shard 1/2 gets 1 and 3, and shard
    // 2/2 gets 2. That is why p1 alone lacks exactly position 2.
    ASSERT_EQ(atlasRun("LR LLRR RLR --iterations 500 --shard 1/2 -o " + path("p1")).status, 0);
    ASSERT_EQ(atlasRun("LR LLRR RLR --iterations 500 --shard 2/2 -o " + path("p2")).status, 0);
    ASSERT_EQ(atlasRun("LR LLRR RLR --iterations 900 --shard 2/2 -o " + path("other")).status, 0);
    // The same settings, layout and labels' lengths, another list.
    ASSERT_EQ(atlasRun("LR LLR RRL LLRR --iterations 500 --shard 1/2 -o " + path("list1")).status, 0);
    // Position by position the labels are as long as those of list1 (2, 3, 3 and 4 letters), so
    // only the sets themselves can tell the two lists apart.
    ASSERT_EQ(atlasRun("RL RRL LLR RRLL --iterations 500 --shard 2/2 -o " + path("list2")).status, 0);
    struct Case {
        std::string shards, message;
    } cases[] = {
        {path("p1"), "1 of 3 positions are in no shard (the first: 2)"},
        {path("p1") + " " + path("other"), "a shard of another atlas"},
        {path("list1") + " " + path("list2"), "a shard of another atlas"},
        {path("p1") + " " + path("p2") + " " + path("p2"), "is in two shards"},
        {path("p1") + " " + path("missing"), "no shard manifest"},
    };
    for (const Case& c : cases) {
        Outcome out = atlasRun("--merge " + path("m.png") + " " + c.shards);
        // Status 1 is a refusal of well-formed arguments; a wrong command line gives 2.
        EXPECT_EQ(out.status, 1) << c.shards;
        EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
        EXPECT_FALSE(std::filesystem::exists(path("m.png")));
    }
}

// A copy of a shard folder with its manifest's text changed by `edit`.
void copyShard(const std::string& from, const std::string& to, const std::function<void(std::string&)>& edit) {
    // An earlier copy is removed first, so that the folder holds the files of `from` and no
    // leftovers.
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    std::string manifest;
    ASSERT_TRUE(readWholeFile(to + "/manifest.txt", manifest));
    edit(manifest);
    // Binary mode keeps the manifest's \r\n line ends as they were read. The temporary stream is
    // closed at the end of this statement, so the text is on file before a merge reads it.
    std::ofstream(to + "/manifest.txt", std::ios::binary | std::ios::trunc) << manifest;
}

// Replaces from the first occurrence of `start` up to the next \r\n, which stays. `start` may
// match in the middle of a line, so it has to be distinctive enough. If it is not found, the
// assertion leaves only this helper, and the calling test continues with the text unchanged.
void replaceLine(std::string& text, const std::string& start, const std::string& line) {
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << start;
    text.replace(at, text.find("\r\n", at) - at, line);
}

// Manifests whose figures would size gigabytes or overflow, a tile named for another position,
// and a folder a second atlas wrote tiles into: each refused before the picture is written.
TEST_F(AtlasTest, MergeRefusesManifestsThatLieAndTilesOfAnotherRun) {
    const std::string rules = "LR LLRR RLR LRRRRRLLR --iterations 500 ";
    ASSERT_EQ(atlasRun(rules + "--shard 1/2 -o " + path("p1")).status, 0);
    ASSERT_EQ(atlasRun(rules + "--shard 2/2 -o " + path("p2")).status, 0);
    // The same shard with the same settings as p2, run a second time. It supplies tiles that
    // differ from p2's only in the run they came from.
    ASSERT_EQ(atlasRun(rules + "--shard 2/2 -o " + path("again")).status, 0);
    copyShard(path("p2"), path("huge"), [](std::string& m) { replaceLine(m, "layout ", "layout 200 141 1 202 161 65536 16777216"); });
    copyShard(path("p2"), path("wraps"), [](std::string& m) {
        replaceLine(m, "layout ", "layout 2147483647 141 1 -2147483647 161 2 4");
    });
    copyShard(path("p2"), path("unequal"), [](std::string& m) { replaceLine(m, "layout ", "layout 200 141 1 202 9000 2 4"); });
    copyShard(path("p2"), path("named"), [](std::string& m) { replaceLine(m, "4 tile-", "4 tile-000002.png"); });
    // The manifest is left as it is, so that the tile exchanged next is the only thing wrong with
    // this folder.
    copyShard(path("p2"), path("mixed"), [](std::string&) {});
    std::filesystem::copy_file(path("again/tile-000004.png"), path("mixed/tile-000004.png"),
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* shard;
        const char* message;
    } cases[] = {
        {"huge", "a picture's sides go up to"},
        {"wraps", "not one an atlas makes"},
        {"unequal", "not one an atlas makes"},
        {"named", "position 4 names tile-000002.png"},
        {"mixed", "tile-000004.png: a tile of another run"},
    };
    for (const Case& c : cases) {
        Outcome out = atlasRun("--merge " + path("m.png") + " " + path("p1") + " " + path(c.shard));
        EXPECT_EQ(out.status, 1) << c.shard;
        EXPECT_NE(out.output.find(c.message), std::string::npos) << c.shard << ": " << out.output;
        EXPECT_FALSE(std::filesystem::exists(path("m.png"))) << c.shard;
    }
    // The counterpart to "mixed": the second run's folder merges with p1 when it is whole. What is
    // refused above is a tile under another run's manifest, not a repeated run.
    EXPECT_EQ(atlasRun("--merge " + path("m.png") + " " + path("p1") + " " + path("again")).status, 0);
}

// The mosaic's size and the output are known before the first run: nothing is run or written.
TEST_F(AtlasTest, MosaicTooLargeOrOutputUnwritableIsRefusedBeforeTheFirstTile) {
    // In the first case a tile is 197 pixels wide at the default scale, so 6000 columns need at
    // least 1182000 pixels, beyond the limit of 1000000.
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"--numbers 2..6000 --columns 6000 -o " + path("wide.png"), "a picture's sides go up to 1000000"},
        {"LR LLRR -o " + path("missing/a.png"), "cannot write"},
        {"LR LLRR -o \"" + dir + "/missing/$(printf '\\033')[31ma.png\"", "missing/\\x1B[31ma.png"},
        {"LR LLRR --shard 1/1 -o " + path("a.png") + "/shard", "a.png/shard"},
    };
    // An ordinary file stands where the last case needs a folder, so a.png/shard cannot be
    // created. It has to exist before the loop starts.
    writeFile("a.png", "not a folder");
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("h"));
        Outcome out = atlasRun(c.arguments + " --iterations 10 --histories " + path("h"));
        EXPECT_EQ(out.status, 1) << c.arguments;
        EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
        // The third case puts a real escape byte into the path through printf. The message may
        // show it only as the four characters \x1B.
        EXPECT_EQ(out.output.find('\x1b'), std::string::npos) << out.output;
        // A finished run leaves a history file, so a missing or empty folder shows that no run was
        // completed before the refusal. The folder itself may have been created.
        EXPECT_TRUE(!std::filesystem::exists(path("h")) || std::filesystem::is_empty(path("h"))) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(path("wide.png")));
    }
}

// --- The command line -----------------------------------------------------------------------

TEST_F(AtlasTest, InvalidRulesAreListedAndNothingValidFails) {
    // One valid set is enough for a picture and status 0, with the invalid one merely reported.
    // Below, with no valid set left, the status is 1 and nothing is written.
    Outcome some = atlasRun("LQ LR -o " + path("a.png") + " --iterations 10");
    EXPECT_EQ(some.status, 0);
    EXPECT_NE(some.output.find("LQ: Invalid character"), std::string::npos) << some.output;
    EXPECT_TRUE(std::filesystem::exists(path("a.png")));

    Outcome none = atlasRun("LQ L -o " + path("b.png"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("L: Invalid number of characters"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("no valid rule set"), std::string::npos) << none.output;
    EXPECT_FALSE(std::filesystem::exists(path("b.png")));

    // All of these are errors of the command line itself, hence status 2. The shard
    // 4294967297/4294967299 is 2^32 + 1 of 2^32 + 3: cut to 32 bits it would pass as the valid
    // 1/3, so the numbers must be checked before they are narrowed.
    for (const char* wrong : {"LR", "LR -o x.png --iterations 1.5", "LR -o x.png --shard 3/2", "LR -o x.png --ants 201",
                              "LR -o x.png --bogus", "--merge x.png", "LR -o x.png --shard 4294967297/4294967299",
                              "-o x.png --numbers 0..5", "-o x.png --numbers 5..3", "LR -o"})
        EXPECT_EQ(atlasRun(wrong).status, 2) << wrong;
}

// A rejected line reaches the terminal with its control bytes escaped and a long one cut.
TEST_F(AtlasTest, RejectedLinesAreShownEscapedAndCut) {
    // The first line holds terminal sequences that would set the window's title and clear the
    // screen if printed raw; the second is a million characters long. Both are invalid as rules,
    // and LR on the command line keeps the run going.
    writeFile("rules.txt", "LQ\x1b]0;title\x07\x1b[2J\n" + std::string(1000000, 'Q') + "\n");
    Outcome out = atlasRun("LR --iterations 10 -o " + path("a.png") + " --rules " + path("rules.txt"));
    EXPECT_EQ(out.status, 0) << out.output;
    EXPECT_NE(out.output.find("LQ\\x1B]0;title\\x07\\x1B[2J: Invalid character"), std::string::npos) << out.output;
    EXPECT_NE(out.output.find("... (1000000 characters)"), std::string::npos);
    EXPECT_EQ(out.output.find('\x1b'), std::string::npos);
    // Bounds the whole output, so the million characters cannot have been printed anywhere, even
    // beside the shortened form.
    EXPECT_LT(out.output.size(), 1000u);

    Outcome version = atlasRun("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(version.output.rfind("virn-atlas ", 0), 0u) << version.output;
}

// Ctrl+C part-way: the status is 130 and the message counts exactly the files left behind.
TEST_F(AtlasTest, InterruptSaysWhatWasWritten) {
    struct Case {
        std::string output, message;
        // Null for a plain mosaic, otherwise the value of --shard, in which case the output is a
        // folder of tiles instead of one picture.
        const char* shard;
    } cases[] = {
        {path("never.png"), "no picture written; ", nullptr},
        {path("part"), " tiles written to " + path("part") + ", without a manifest", "1/1"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("h"));
        // 65534 rule sets at 100000 iterations each give the program far more work than it can
        // finish before the signal arrives.
        std::vector<std::string> command = {program("virn-atlas"), "--numbers", "2..65535", "--iterations", "100000",
                                            "-j", "2", "--histories", path("h"), "-o", c.output};
        // Inserted before the last two elements, -o and its value, so that the pair stays
        // together.
        if (c.shard) command.insert(command.end() - 2, {"--shard", c.shard});
        // Stopped once some files are written, however fast this machine or build runs.
        const auto written = [&](pid_t child) {
            // The order matters. Until the child handles the signal, Ctrl+C would simply kill it,
            // with no message and no status 130; and is_empty throws for a folder that does not
            // exist yet, so exists is asked first.
            return catchesInterrupt(child) && std::filesystem::exists(path("h")) && !std::filesystem::is_empty(path("h"));
        };
        EXPECT_EQ(testing::exitAfterCtrlC(command, path("log.txt"), written), 130);
        const std::string said = readFile("log.txt");
        // Counted after the program has ended, when no worker can add another file, so the number
        // must agree exactly with the message. The empty braces are the end iterator.
        const auto histories = std::distance(std::filesystem::directory_iterator(path("h")), {});
        EXPECT_GT(histories, 0);
        EXPECT_NE(said.find("stopped; "), std::string::npos) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_NE(said.find("; " + std::to_string(histories) + " history files written to " + path("h")), std::string::npos)
            << said;
        if (c.shard) {
            // Every entry of the folder counts as a tile here, so a half-written or temporary file
            // left behind would break the match. The total is 65535 - 2 + 1 = 65534.
            const auto tiles = std::distance(std::filesystem::directory_iterator(c.output), {});
            EXPECT_NE(said.find("stopped; " + std::to_string(tiles) + " of 65534 tiles"), std::string::npos) << said;
            // Merging needs the manifest, so its absence keeps an interrupted shard from being
            // taken for a complete one.
            EXPECT_FALSE(std::filesystem::exists(c.output + "/manifest.txt"));
        } else {
            EXPECT_FALSE(std::filesystem::exists(c.output));
        }
    }
}

TEST_F(AtlasTest, InterruptStopsCleanlyWithNoOutputFile) {
    // Two sets for two workers, each with 1e13 iterations, so no run comes to an end by itself.
    // The stop must be noticed in the middle of a run, not only between two tiles.
    const std::vector<std::string> command = {program("virn-atlas"), "LR", "LLRR", "--iterations", "1e13", "-j", "2",
                                              "-o", path("never.png")};
    EXPECT_EQ(testing::exitAfterCtrlC(command, "/dev/null"), 130);
    // The whole folder must be empty, which also rules out a temporary file under another name.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace virn
