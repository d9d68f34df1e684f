// virn-census as a program: its command line and errors, its output to a file or standard output,
// the same bytes whatever the workers or shards, and a clean stop on Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/rule_census.h"
#include "tests/support/programs.h"
#include "tests/support/rle_automaton.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using Outcome = testing::ProgramOutcome;
using testing::catchesInterrupt;

std::string program() { return testing::builtProgram("virn-census"); }

class CensusCli : public ::testing::Test, protected testing::TempFolder {
protected:
    Outcome census(const std::string& arguments) {
        return testing::runCapturing(program() + " " + arguments, path("stderr"));
    }
};

int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST_F(CensusCli, HelpVersionAndWrongCommandLines) {
    Outcome help = census("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: virn-census", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Periods are found up to " + std::to_string(censusMaxPeriod) + " moves"),
              std::string::npos) << help.out;
    EXPECT_EQ(census("--version").out.rfind("virn-census ", 0), 0u);

    for (const char* wrong : {"RL --bogus", "RL --moves 1.5", "RL --moves -3", "RL --moves 1e19", "RL --shard 3/2",
                              "RL --shard 0/2", "RL --shard 1/2/3", "RL --shard 1/2000000", "--letters 1", "--letters 2..17", "--letters 5..3",
                              "--letters 2 --alphabet LRX", "RL --memory 4Q", "RL --memory 0", "RL --memory 2GG",
                              "RL -j 0", "RL --mode 4", "RL --checkpoint x.csv -o ./x.csv", "RL --checkpoint-every 0", "--merge out.csv", "--merge out.csv a.csv -o b.csv", "RL -o",
                              "RL -j", "--numbers 0..5", "--numbers 5..3", "--numbers 1..5", "RL --shard 4294967297/4294967299",
                              "RL --shard 1/4294967296",
                              "--turmites 4,4", "--turmites 2", "--turmites 0,2", "--turmites 2,17", "RL --starts 0 --seed 1",
                              "RL --starts 5", "RL --seed 3", "RL --box 5", "RL --starts 3 --seed x",
                              "RL --starts 3 --seed 1 --box 1002", "RL --starts 3..2 --seed 1",
                              "RL --starts 2 --seed 1 --rle d", "--merge out.csv a.csv --starts 3"}) {
        SCOPED_TRACE(wrong);
        Outcome out = census(wrong);
        EXPECT_EQ(out.status, 2);
        EXPECT_EQ(out.out, "");
        EXPECT_EQ(lineCount(out.err), 1) << out.err;
        EXPECT_NE(out.err.find("--help"), std::string::npos) << out.err;
        EXPECT_EQ(out.err.find("INT"), std::string::npos) << out.err;  // said in words, not the library's types
    }
    Outcome huge = census("--letters 2..16 --alphabet LRFB");
    EXPECT_EQ(huge.status, 2);
    EXPECT_NE(huge.err.find("--shard"), std::string::npos) << huge.err;
}

TEST_F(CensusCli, InvalidRulesAreListedAndSkippedAndNoValidRuleFails) {
    Outcome some = census("LQ RL \"$(printf 'L\\033[2J')\" --moves 1000 -o " + path("some.csv"));
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_NE(some.err.find("virn-census: LQ: Invalid character\n"), std::string::npos) << some.err;
    EXPECT_NE(some.err.find("virn-census: L\\x1B[2J: Invalid character\n"), std::string::npos) << some.err;
    EXPECT_EQ(some.err.find('\x1b'), std::string::npos);
    EXPECT_NE(some.err.find("1 rules:"), std::string::npos) << some.err;
    EXPECT_EQ(lineCount(readFile("some.csv")), 2);

    Outcome none = census("LQ L LR:RL -o " + path("none.csv"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("L: Invalid number of characters"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("no valid rule"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(path("none.csv")));

    EXPECT_EQ(census("--rules " + path("missing.txt")).status, 1);
    Outcome numbers = census("99999 1 RL --moves 10");
    EXPECT_EQ(numbers.status, 0);
    EXPECT_NE(numbers.err.find("virn-census: 99999: Not a rule number (2 to 65535)\n"), std::string::npos) << numbers.err;
    EXPECT_NE(numbers.err.find("virn-census: 1: Not a rule number (2 to 65535)\n"), std::string::npos) << numbers.err;
    Outcome unwritable = census("RL --moves 10 -o " + path("no/such/folder.csv"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("folder.csv"), std::string::npos) << unwritable.err;
}

TEST_F(CensusCli, SameBytesToAFileOrStandardOutputWhateverTheWorkersOrShards) {
    writeFile("rules.txt", "RRL\n# comment\nLLRR\n");
    const std::string list = "RL --rules " + path("rules.txt") + " --numbers 5..9 --letters 2..4 ";
    const std::string rules = list + "--moves 20000 ";
    Outcome one = census(rules + "-j 1");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(lineCount(one.out), 1 + 3 + 5 + 4 + 8 + 16);
    EXPECT_EQ(one.out.rfind("rule,class,period,dx,dy,onset,moves,cells,width,height\nRL,", 0), 0u) << one.out;
    EXPECT_NE(one.out.find("\nLL,"), std::string::npos);
    EXPECT_NE(one.out.find("\nRRRR,"), std::string::npos);

    ASSERT_EQ(census(rules + "-j 4 -o " + path("four.csv")).status, 0);
    EXPECT_EQ(readFile("four.csv"), one.out);
    EXPECT_EQ(census(rules + "-j 3 -o -").out, one.out);

    std::string parts;
    for (int k = 1; k <= 3; ++k) {
        const std::string part = path("part" + std::to_string(k) + ".csv");
        ASSERT_EQ(census(rules + "-j 2 --shard " + std::to_string(k) + "/3 -o " + part).status, 0);
        parts += " " + part;
    }
    Outcome merged = census("--merge " + path("merged.csv") + parts);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(readFile("merged.csv"), one.out);

    // A shard of another move limit is refused, and the output is not written.
    ASSERT_EQ(census(list + "--moves 20001 --shard 3/3 -o " + path("other.csv")).status, 0);
    Outcome foreign = census("--merge " + path("bad.csv") + " " + path("part1.csv") + " " + path("part2.csv") + " " +
                             path("other.csv"));
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("another census"), std::string::npos) << foreign.err;
    EXPECT_FALSE(std::filesystem::exists(path("bad.csv")));
    // So is one whose rules had another share of memory (their too-big rows may differ), and a
    // part cut in the middle of a row.
    ASSERT_EQ(census(rules + "-j 2 --memory 64M --shard 3/3 -o " + path("memory.csv")).status, 0);
    std::filesystem::copy_file(path("part3.csv"), path("cut.csv"));
    std::filesystem::resize_file(path("cut.csv"), std::filesystem::file_size(path("cut.csv")) - 7);
    for (const auto& [part, said] : {std::pair{"memory.csv", "another census"}, std::pair{"cut.csv", "cut short"}}) {
        Outcome refused = census("--merge " + path("bad.csv") + " " + path("part1.csv") + " " + path("part2.csv") + " " +
                                 path(part));
        EXPECT_EQ(refused.status, 1) << part;
        EXPECT_NE(refused.err.find(said), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(path("bad.csv")));
    }
    // A split whose shards could outgrow what the merge reads is refused before any rule runs.
    Outcome vast = census("--letters 16 --alphabet LRFB --shard 1/300 -o " + path("vast.csv"));
    EXPECT_EQ(vast.status, 2);
    EXPECT_NE(vast.err.find("could be too large for its merge (at most 1024 MB is read): split into more shards"),
              std::string::npos) << vast.err;
    EXPECT_FALSE(std::filesystem::exists(path("vast.csv")));

    Outcome json = census(rules + "--json");
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(lineCount(json.out), lineCount(one.out) - 1);
    EXPECT_EQ(json.out.rfind("{\"rule\":\"RL\",\"class\":\"", 0), 0u) << json.out;
}

// Tables among the rules and every turmite of a size: a letter rule, its table and the made
// turmite that is the same table give one row but for the rule, which a table's commas quote.
TEST_F(CensusCli, TurmiteTablesAndEveryTurmiteOfASize) {
    Outcome out = census("RL '{{{1,2,0},{0,8,0}}}' '{{{1,2,0},{0,3,0}}}' --turmites 1,2 --moves 20000 -j 3");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.err.find("virn-census: {{{1,2,0},{0,3,0}}}: Turn 3 is not 1, 2, 4 or 8 at character 14 "
                           "(state 0, colour 1)\n"),
              std::string::npos) << out.err;
    EXPECT_NE(out.err.find("66 rules:"), std::string::npos) << out.err;
    EXPECT_EQ(lineCount(out.out), 1 + 2 + 64);
    std::istringstream lines(out.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    const std::string tail = rows[1].substr(rows[1].find(','));
    EXPECT_EQ(rows[1], "RL" + tail);
    EXPECT_EQ(rows[2], "\"{{{1,2,0},{0,8,0}}}\"" + tail);
    EXPECT_EQ(rows[3], "\"{{{0,1,0},{0,1,0}}}\",highway,1,0,-1,0,1024,1025,1,1025");
    EXPECT_EQ(rows[3 + 43], rows[2]);
}

// With random starts: a row a rule and distinct end, its starts counted; the same bytes whatever
// the workers or shards, and a shard of another seed refused.
TEST_F(CensusCli, RandomStartsWithWorkersAndShards) {
    const std::string rules = "RL LLLRLLLR LL --starts 14 --seed 1 --moves 2e6 ";
    Outcome one = census(rules + "-j 1");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.rfind("rule,class,period,dx,dy,fingerprint,count,first\n", 0), 0u) << one.out;
    EXPECT_NE(one.out.find("\nLLLRLLLR,highway,156,"), std::string::npos) << one.out;
    EXPECT_NE(one.err.find("3 rules, 14 starts each: "), std::string::npos) << one.err;
    std::map<std::string, int> starts;
    std::istringstream lines(one.out.substr(one.out.find('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string column; std::getline(fields, column, ',');) columns.push_back(column);
        ASSERT_EQ(columns.size(), 8u) << line;
        starts[columns[0]] += std::stoi(columns[6]);
        EXPECT_EQ(columns[5].size(), columns[1] == "highway" || columns[1] == "trap" ? 16u : 0u) << line;
    }
    EXPECT_EQ(starts, (std::map<std::string, int>{{"LL", 14}, {"LLLRLLLR", 14}, {"RL", 14}}));

    EXPECT_EQ(census(rules + "-j 4").out, one.out);
    std::string parts;
    for (int k = 1; k <= 2; ++k) {
        const std::string part = path("start" + std::to_string(k) + ".csv");
        ASSERT_EQ(census(rules + "-j 3 --shard " + std::to_string(k) + "/2 -o " + part).status, 0);
        parts += " " + part;
    }
    Outcome merged = census("--merge " + path("merged.csv") + parts);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(readFile("merged.csv"), one.out);
    ASSERT_EQ(census("RL LLLRLLLR LL --starts 14 --seed 2 --moves 2e6 --shard 2/2 -o " + path("seed2.csv")).status, 0);
    Outcome foreign = census("--merge " + path("bad.csv") + " " + path("start1.csv") + " " + path("seed2.csv"));
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("another census"), std::string::npos) << foreign.err;

    // One start alone gives the row that start gave among the others: the only one of its kind.
    Outcome alone = census("LLLRLLLR --starts 14..14 --seed 1 --moves 2e6");
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string row = alone.out.substr(alone.out.find('\n') + 1);
    EXPECT_EQ(row.rfind("LLLRLLLR,highway,156,", 0), 0u) << row;
    EXPECT_EQ(row.substr(row.size() - 6), ",1,14\n") << row;
    EXPECT_NE(one.out.find("\n" + row), std::string::npos) << row;
}

// The first six columns: what the rule is, not how long its proof took.
std::string classOf(const std::string& csv, const std::string& rule) {
    const auto at = csv.find("\n" + rule + ",");
    if (at == std::string::npos) return "";
    std::string row = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
    std::size_t cut = 0;
    for (int commas = 0; commas < 6 && cut != std::string::npos; ++commas) cut = row.find(',', cut + 1);
    return row.substr(0, cut);
}

TEST_F(CensusCli, KnownRulesGetTheirClassPeriodDriftAndOnset) {
    Outcome out = census("RL RRL LL LLRR RLR --moves 1e6 -j 3");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(classOf(out.out, "RL"), "RL,highway,104,-2,2,9976");
    EXPECT_EQ(classOf(out.out, "RRL"), "RRL,highway,18,1,1,38");
    EXPECT_EQ(classOf(out.out, "LL"), "LL,trap,8,0,0,0");
    EXPECT_NE(out.out.find("\nLLRR,undecided,0,0,0,0,1000000,"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("\nRLR,undecided,0,0,0,0,1000000,"), std::string::npos) << out.out;
    EXPECT_NE(out.err.find("5 rules: 2 highways, 1 traps, 2 undecided, 0 too-big;"), std::string::npos) << out.err;

    // A rule that outgrows its share of the memory ends as too-big; the others go on.
    Outcome small = census("RLR RL --memory 256K -j 1 --moves 1e7");
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(classOf(small.out, "RLR"), "RLR,too-big,0,0,0,0");
    EXPECT_EQ(classOf(small.out, "RL"), "RL,highway,104,-2,2,9976");
}

// With --rle each rule's field at the end of its run is a file of its own: a lone ant heading up
// on an empty grid, run by the file's table for as many generations as the run made moves, is
// that field, whether the run ended undecided, proven a highway or out of memory.
TEST_F(CensusCli, RleFilesHoldEachRulesFieldAtTheEndOfItsRun) {
    // FR walks straight off the first page, which is all that 100K holds. The turmites are a
    // highway and one that does not settle, of two colours and two internal states.
    const std::string highway = "{{{1,1,1},{0,2,1}},{{1,2,0},{0,4,1}}}", chaos = "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}";
    Outcome out = census("RL LLRR RRLLLRLLLRRR FR '" + highway + "' '" + chaos + "' --moves 12000 --memory 100K -j 1 --rle " +
                         path("fields") + " -o " + path("census.csv"));
    ASSERT_EQ(out.status, 0) << out.err;
    const std::string rows = readFile("census.csv");
    for (const std::string& rule : {std::string("RL"), std::string("LLRR"), std::string("RRLLLRLLLRRR"), std::string("FR"),
                                    highway, chaos}) {
        SCOPED_TRACE(rule);
        const bool isTable = rule[0] == '{';
        const std::size_t row = rows.find(isTable ? "\n\"" + rule + "\"," : "\n" + rule + ",");
        ASSERT_NE(row, std::string::npos) << rows;
        std::string line = rows.substr(row + 1, rows.find('\n', row + 1) - row - 1);
        if (isTable) line = line.substr(rule.size() + 2);
        std::stringstream fields(line);
        std::string column;
        std::vector<std::string> columns;
        while (std::getline(fields, column, ',')) columns.push_back(column);
        const int moves = std::stoi(columns.at(6));

        const std::string text = readFile("fields/" + rule + ".rle");
        testing::CaField end, start;
        testing::CaTable table;
        std::string error;
        ASSERT_TRUE(testing::readCaField(text, end, error)) << error;
        EXPECT_FALSE(end.torus);
        EXPECT_NE(text.find("Gen=" + std::to_string(moves) + "\n"), std::string::npos);
        // The ant alone heading up on colour 0 in internal state 0: the state just above the colours.
        const char* ant = isTable ? "B" : "P";
        ASSERT_TRUE(testing::readCaField("x = 1, y = 1, rule = " + end.rule + "\n" + ant + "!\n", start, error)) << error;
        ASSERT_TRUE(testing::readCaTable(text, end.rule, table, error)) << error;
        ASSERT_TRUE(testing::runCa(start, table, moves));
        EXPECT_EQ(testing::caOccupied(start), testing::caOccupied(end));
    }
    EXPECT_NE(rows.find("\nRL,highway,"), std::string::npos);
    EXPECT_NE(rows.find("\nFR,too-big,"), std::string::npos);

    writeFile("plain", "");
    Outcome blocked = census("RL --moves 100 --rle " + path("plain/fields"));
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("plain/fields: cannot be made"), std::string::npos) << blocked.err;
    EXPECT_EQ(census("--merge a.csv b.csv --rle " + path("x")).status, 2);
}

TEST_F(CensusCli, InterruptStopsCleanlyAndWritesNothing) {
    const std::vector<std::string> command = {program(), "LLRR", "RLR", "--moves", "1e15", "-j", "2", "-o",
                                              path("never.csv")};
    EXPECT_EQ(testing::exitAfterCtrlC(command, "/dev/null"), 130);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace virn
