// The census's parts below the program: its rule list, its worker pool, its rows, and the shard
// files and their merge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "many_rules/census_rows.h"
#include "many_rules/worker_pool.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using namespace atlas;

// --- The rule list --------------------------------------------------------------------------

TEST(CensusList, GivenRulesThenEveryRuleOfTheLengthsInCountingOrder) {
    CensusList list;
    ASSERT_TRUE(addCensusRules(list, {"rl", "235"}, {"# a comment\n  LLRR  # the square\n\nLR:RL\n"}, "2..3", 3));
    // Rule numbers 2 and 3 under mode 3, as the rule prompt converts them.
    EXPECT_EQ(list.given, (std::vector<std::string>{"RL", "LLRLRLLL", "LLRR", "RL", "LL"}));
    ASSERT_EQ(list.rejected.size(), 1u);
    EXPECT_EQ(list.rejected[0], "LR:RL: A census runs one rule: no ':'");

    list.lettersFrom = 2;
    list.lettersTo = 3;
    EXPECT_EQ(list.count(), 5 + 4 + 8);
    const char* made[] = {"LL", "LR", "RL", "RR", "LLL", "LLR", "LRL", "LRR", "RLL", "RLR", "RRL", "RRR"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(list.rule(5 + i), made[i]) << i;

    CensusList wide;
    wide.alphabet = "LRFB";
    wide.lettersFrom = wide.lettersTo = 16;
    EXPECT_EQ(wide.count(), std::int64_t(1) << 32);
    EXPECT_EQ(wide.rule(0), "LLLLLLLLLLLLLLLL");
    EXPECT_EQ(wide.rule(6), "LLLLLLLLLLLLLLRF");
    EXPECT_EQ(wide.rule(wide.count() - 1), "BBBBBBBBBBBBBBBB");
}

TEST(CensusList, IdentityDiffersForEveryChangeOfTheList) {
    auto identity = [](std::vector<std::string> given, int from, int to, const char* alphabet) {
        CensusList list;
        list.given = std::move(given);
        list.lettersFrom = from;
        list.lettersTo = to;
        list.alphabet = alphabet;
        return list.identity();
    };
    const std::string base = identity({"RL", "LLRR"}, 2, 4, "LR");
    EXPECT_EQ(base, identity({"RL", "LLRR"}, 2, 4, "LR"));
    for (const std::string& other : {identity({"LLRR", "RL"}, 2, 4, "LR"), identity({"RL", "LLR", "R"}, 2, 4, "LR"),
                                     identity({"RL", "LLRR"}, 2, 5, "LR"), identity({"RL", "LLRR"}, 3, 4, "LR"),
                                     identity({"RL", "LLRR"}, 2, 4, "LRFB")})
        EXPECT_NE(other, base);
}

TEST(CensusList, RejectedTextsAreEscapedAndCutButKeepTheirMessage) {
    CensusList list;
    ASSERT_TRUE(addCensusRules(list, {"L\x1b]0;owned\x07R", std::string(500, 'Q'), "L"}, {}, "", 3));
    ASSERT_EQ(list.rejected.size(), 3u);
    EXPECT_EQ(list.rejected[0], "L\\x1B]0;owned\\x07R: Invalid character");
    EXPECT_EQ(list.rejected[1], std::string(60, 'Q') + "...: Invalid number of characters");
    EXPECT_EQ(list.rejected[2], "L: Invalid number of characters");
    EXPECT_EQ(printable("a\tb\xc3\xa9\x7f"), "a\\x09b\\xC3\\xA9\\x7F");
}

TEST(CensusList, LetterRangesAndNumberRanges) {
    const struct {
        const char* text;
        bool good;
        int from, to;
    } cases[] = {{"2", true, 2, 2},      {"2..12", true, 2, 12}, {"16", true, 16, 16}, {"1", false, 0, 0},
                 {"17", false, 0, 0},    {"5..4", false, 0, 0},  {"2..", false, 0, 0}, {"x", false, 0, 0},
                 {"2..17", false, 0, 0}, {"", false, 0, 0}};
    for (const auto& c : cases) {
        int from = 0, to = 0;
        EXPECT_EQ(parseLetterRange(c.text, from, to), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(std::make_pair(from, to), std::make_pair(c.from, c.to)) << c.text;
        }
    }
    CensusList list;
    EXPECT_FALSE(addCensusRules(list, {}, {}, "5..2", 3));
    EXPECT_FALSE(addCensusRules(list, {}, {}, "0..3", 3));
    EXPECT_TRUE(list.given.empty());
}

// --- The worker pool ------------------------------------------------------------------------

TEST(WorkerPool, EveryItemOnceAndTheEndNoticedWithoutWaitingForATick) {
    std::vector<std::atomic<int>> seen(1000);
    std::atomic<int> ticks{0};
    PoolRun run;
    run.count = 1000;
    run.workers = 8;
    run.work = [&](int worker, std::int64_t item) {
        EXPECT_LT(worker, 8);
        seen[std::size_t(item)].fetch_add(1);
        return true;
    };
    run.tick = [&] { ticks.fetch_add(1); };
    // A caller that slept between ticks would hang here for an hour.
    run.interval = std::chrono::hours(1);
    EXPECT_EQ(runPool(run), 1000);
    for (const auto& count : seen) EXPECT_EQ(count.load(), 1);
    EXPECT_EQ(ticks.load(), 1);
}

TEST(WorkerPool, AWorkerThatStopsLeavesItsItemUndone) {
    PoolRun run;
    run.count = 50;
    run.workers = 1;
    run.work = [](int, std::int64_t item) { return item < 20; };
    EXPECT_EQ(runPool(run), 20);
    run.count = 0;
    EXPECT_EQ(runPool(run), 0);
}

// --- Rows, shards and their merge ----------------------------------------------------------

TEST(CensusRows, CsvAndJsonRows) {
    CensusResult r;
    r.kind = CensusClass::highway;
    r.period = 104, r.dx = -2, r.dy = 2, r.onset = 9976, r.moves = 11000, r.cells = 1000, r.width = 50, r.height = 60;
    std::string out;
    appendCensusRow(out, "RL", r, CensusFormat::csv);
    appendCensusRow(out, "RL", r, CensusFormat::json);
    EXPECT_EQ(out,
              "RL,highway,104,-2,2,9976,11000,1000,50,60\n"
              "{\"rule\":\"RL\",\"class\":\"highway\",\"period\":104,\"dx\":-2,\"dy\":2,\"onset\":9976,\"moves\":11000,"
              "\"cells\":1000,\"width\":50,\"height\":60}\n");
}

// Shards of a census of three given rules and the four made ones of two letters, with rows as the
// census writes them (their figures made up), and a mark as the census writes it.
class CensusMerge : public ::testing::Test, protected testing::TempFolder {
protected:
    CensusMerge() {
        list.given = {"RL", "RRL", "LLRR"};
        list.lettersFrom = list.lettersTo = 2;
    }
    std::string row(std::int64_t position, CensusFormat format = CensusFormat::csv) const {
        CensusResult r;
        r.moves = 10;
        r.cells = 1 + position;
        std::string out;
        appendCensusRow(out, list.rule(position), r, format);
        return out;
    }
    std::string markOf(int k, int n, const std::string& settings, CensusFormat format = CensusFormat::csv) const {
        return std::string(shardMark) + std::to_string(k) + "/" + std::to_string(n) + " rows " +
               std::to_string(CensusShard{k, n}.rows(list.count())) + "; " + list.identity() + settings + " format " +
               (format == CensusFormat::csv ? "csv" : "json") + "\n";
    }
    // Shard k of n; `rows` may change its rows' text before it is written.
    void writeShard(const std::string& name, int k, int n, const std::string& settings = " moves 10 memory 1000",
                    const std::function<void(std::string&)>& rows = nullptr, CensusFormat format = CensusFormat::csv) {
        std::string text;
        for (std::int64_t p = k - 1; p < list.count(); p += n) text += row(p, format);
        if (rows) rows(text);
        writeFile(name, markOf(k, n, settings, format) + (format == CensusFormat::csv ? std::string(censusHeader()) + "\n" : "") + text);
    }
    std::string single(CensusFormat format = CensusFormat::csv) const {
        std::string text = format == CensusFormat::csv ? std::string(censusHeader()) + "\n" : "";
        for (std::int64_t p = 0; p < list.count(); ++p) text += row(p, format);
        return text;
    }
    bool merge(const std::vector<std::string>& names, std::string& bytes, std::string& error) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(path(name));
        SaveFile out;
        out.openInMemory();
        const bool merged = mergeCensus(paths, out, error);
        bytes = out.bytes();
        return merged;
    }
    CensusList list;
};

TEST_F(CensusMerge, ShardsInAnyOrderGiveTheListOrder) {
    for (CensusFormat format : {CensusFormat::csv, CensusFormat::json}) {
        writeShard("a", 1, 3, " moves 10 memory 1000", nullptr, format);
        writeShard("b", 2, 3, " moves 10 memory 1000", nullptr, format);
        writeShard("c", 3, 3, " moves 10 memory 1000", nullptr, format);
        std::string bytes, error;
        ASSERT_TRUE(merge({"c", "a", "b"}, bytes, error)) << error;
        EXPECT_EQ(bytes, single(format));
    }
}

// Everything a part says is checked before a byte is written: its mark (the census, the split,
// every setting that changes a row), and each row as it is read: complete, as the census writes
// it, within the move limit, the rule its position names, and as many as the mark says.
TEST_F(CensusMerge, RefusesPartsOfAnotherCensusAndFaultyRows) {
    const auto replace = [](std::string from, std::string to) {
        return [from, to](std::string& text) { text.replace(text.find(from), from.size(), to); };
    };
    writeShard("a", 1, 2);
    writeShard("b", 2, 2);
    writeShard("moves", 2, 2, " moves 11 memory 1000");
    writeShard("memory", 2, 2, " moves 10 memory 2000");
    writeShard("split", 2, 3);
    writeShard("short", 2, 2, " moves 10 memory 1000", [](std::string& t) { t.erase(t.rfind('\n', t.size() - 2) + 1); });
    writeShard("cut", 2, 2, " moves 10 memory 1000", [](std::string& t) { t.resize(t.size() - 5); });
    writeShard("long", 2, 2, " moves 10 memory 1000", [&](std::string& t) { t += row(1); });
    writeShard("blank", 2, 2, " moves 10 memory 1000", [](std::string& t) { t = "\n\n\n"; });
    writeShard("figure", 2, 2, " moves 10 memory 1000", replace(",10,", ",010,"));
    writeShard("spaced", 2, 2, " moves 10 memory 1000", replace(",10,", ", 10,"));
    writeShard("class", 2, 2, " moves 10 memory 1000", replace("undecided", "highways"));
    writeShard("beyond", 2, 2, " moves 10 memory 1000", replace(",10,", ",11,"));
    writeShard("made", 2, 2, " moves 10 memory 1000", replace("\nRL,", "\nLR,"));   // position 4 is LR
    writeShard("given", 2, 2, " moves 10 memory 1000", replace("RRL,", "LRL,"));    // position 2: a given rule
    writeShard("noRule", 2, 2, " moves 10 memory 1000", replace("RRL,", "RQL,"));
    writeFile("plain", single());
    writeFile("wraps", markOf(4, 3, " moves 10 memory 1000").replace(shardMark.size(), 3, "4294967297/4294967299"));
    writeFile("vast", markOf(1, 2, " moves 10 memory 1000").replace(shardMark.size(), 3, "1/2000000000"));
    writeFile("huge", markOf(2, 2, " moves 10 memory 1000"));
    ASSERT_EQ(::truncate(path("huge").c_str(), off_t(maxCensusPartBytes) + 1), 0);
    const struct {
        std::vector<std::string> parts;
        const char* message;
    } cases[] = {
        {{"a"}, "shard 2/2 is missing"},
        {{"a", "moves"}, "a shard of another census"},
        {{"a", "memory"}, "a shard of another census"},
        {{"a", "split"}, "a shard of another census"},
        {{"a", "b", "b"}, "shard 2/2 is also"},
        {{"a", "short"}, "an incomplete shard (2 rows of 3)"},
        {{"a", "cut"}, "an incomplete shard (2 rows of 3, the next one cut short)"},
        {{"a", "long"}, "more than the 3 rows its mark names"},
        {{"a", "blank"}, "row 1 is not a row as the census writes it"},
        {{"a", "figure"}, "row 1 is not a row as the census writes it"},
        {{"a", "spaced"}, "row 1 is not a row as the census writes it"},
        {{"a", "class"}, "row 1 is not a row as the census writes it"},
        {{"a", "beyond"}, "row 1 makes more moves than the census's 10"},
        {{"a", "made"}, "row 3 names LR where the census has RL"},
        {{"a", "given"}, "the parts' given rules are not the ones their census names"},
        {{"a", "noRule"}, "row 1 names no rule of a census"},
        {{"a", "plain"}, "not a shard of a census"},
        {{"wraps", "a"}, "not a shard of a census"},
        {{"vast", "a"}, "not a shard of a census"},
        {{"a", "huge"}, "huge: cannot be read: too large"},
        {{"a", "nowhere"}, "nowhere: cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string bytes, error;
        EXPECT_FALSE(merge(c.parts, bytes, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(bytes, "") << c.message;
    }
}

}  // namespace
}  // namespace virn
