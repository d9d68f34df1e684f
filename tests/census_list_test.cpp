// The census's parts below the program: its rule list, its worker pool, its rows, and the shard
// files and their merge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
    // Blank lines and text after '#' give no rule, and lower case is raised. A bare number becomes
    // letters by its bits, lowest first, 1 as L and 0 as R: 235 is 11101011, read from the low end
    // LLRLRLLL; 2 gives RL and 3 gives LL. The second RL stays, so repeats keep their own
    // positions.
    CensusList list;
    ASSERT_TRUE(addCensusRules(list, {"rl", "235"}, {"# a comment\n  LLRR  # the square\n\nLR:RL\n"}, "2..3", 3));
    // Rule numbers 2 and 3 under mode 3, as the rule prompt converts them.
    EXPECT_EQ(list.given, (std::vector<std::string>{"RL", "LLRLRLLL", "LLRR", "RL", "LL"}));
    // One bad text does not fail the call: it is set aside with its reason while the texts around
    // it are still added.
    ASSERT_EQ(list.rejected.size(), 1u);
    EXPECT_EQ(list.rejected[0], "LR:RL: A census runs one rule: no ':'");

    // Made rules follow the five given ones, shorter lengths first, with the last letter changing
    // fastest. Position 5 is LL, 8 is RR, and 9 starts the eight rules of three letters. No rule
    // is dropped for being among the given ones: RL comes again at position 7.
    list.lettersFrom = 2;
    list.lettersTo = 3;
    EXPECT_EQ(list.count(), 5 + 4 + 8);
    const char* made[] = {"LL", "LR", "RL", "RR", "LLL", "LLR", "LRL", "LRR", "RLL", "RLR", "RRL", "RRR"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(list.rule(5 + i), made[i]) << i;

    // Sixteen letters from an alphabet of four make 4^16 = 2^32 rules, so counts and positions
    // need 64 bits. With no given rules a position is the rule's number in base 4, its digits
    // indexing the alphabet: 6 is 1*4 + 2, hence R then F at the end.
    CensusList wide;
    wide.alphabet = "LRFB";
    wide.lettersFrom = wide.lettersTo = 16;
    EXPECT_EQ(wide.count(), std::int64_t(1) << 32);
    EXPECT_EQ(wide.rule(0), "LLLLLLLLLLLLLLLL");
    EXPECT_EQ(wide.rule(6), "LLLLLLLLLLLLLLRF");
    EXPECT_EQ(wide.rule(wide.count() - 1), "BBBBBBBBBBBBBBBB");
}

// Tables stand among the rules in the order given, in their notation without blanks; the
// turmites of a size come after the letter rules.
TEST(CensusList, TablesAmongTheRulesThenEveryTurmiteOfASize) {
    CensusList list;
    // Blanks inside a table vanish on the way in, so one table has one spelling in rows and in the
    // list's identity. Rule number 2 is added last, as RL.
    ASSERT_TRUE(addCensusRules(list, {"RL", "{{{1,2,0}, {0,8,0}}}", "{{{1,2,0},{0,3,0}}}"},
                               {"LLRR\n { {{1,2,1},{0,8,0}},{{1,1,0},{1,4,1}} } # two states\n"}, "2..2", 3));
    EXPECT_EQ(list.given, (std::vector<std::string>{"RL", "{{{1,2,0},{0,8,0}}}", "LLRR",
                                                    "{{{1,2,1},{0,8,0}},{{1,1,0},{1,4,1}}}", "RL"}));
    ASSERT_EQ(list.rejected.size(), 1u);
    // The character is counted from 1 and the state and colour from 0: the faulty 3 is the
    // fourteenth character, in the second entry of the first state.
    EXPECT_EQ(list.rejected[0], "{{{1,2,0},{0,3,0}}}: Turn 3 is not 1, 2, 4 or 8 at character 14 (state 0, colour 1)");

    // An entry is a colour to write, a turn and a next state: 2 * 4 * 2 = 16 choices, and four
    // entries give 16^4 = 65536 tables. Positions 0 to 4 are given, 5 to 8 hold the letter rules,
    // and the tables start at 9. The last entry's next state changes fastest, and turns go through
    // 1, 2, 4, 8.
    list.lettersFrom = list.lettersTo = 2;
    list.turmiteStates = list.turmiteColours = 2;
    EXPECT_EQ(list.count(), 5 + 4 + 65536);
    EXPECT_EQ(list.rule(8), "RR");
    EXPECT_EQ(list.rule(9), "{{{0,1,0},{0,1,0}},{{0,1,0},{0,1,0}}}");
    EXPECT_EQ(list.rule(10), "{{{0,1,0},{0,1,0}},{{0,1,0},{0,1,1}}}");
    EXPECT_EQ(list.rule(list.count() - 1), "{{{1,8,1},{1,8,1}},{{1,8,1},{1,8,1}}}");

    // The number of tables must fit the 64-bit count as well. Size 3,3 makes 36^9, about 10^14,
    // which fits; 4,4 would make 64^16 = 2^96, which does not.
    const struct {
        const char* text;
        bool good;
        int states, colours;
    } sizes[] = {{"2,2", true, 2, 2}, {"1,8", true, 1, 8}, {"3,3", true, 3, 3}, {"16,1", false, 0, 0},
                 {"4,4", false, 0, 0}, {"0,2", false, 0, 0}, {"2,17", false, 0, 0}, {"2", false, 0, 0},
                 {"2,2,2", false, 0, 0}, {",2", false, 0, 0}};
    for (const auto& c : sizes) {
        int states = 0, colours = 0;
        EXPECT_EQ(parseTurmiteSize(c.text, states, colours), c.good) << c.text;
        // What a refused text leaves in the two outputs is not part of the contract, so they are
        // compared for accepted sizes alone.
        if (c.good) {
            EXPECT_EQ(std::make_pair(states, colours), std::make_pair(c.states, c.colours)) << c.text;
        }
    }
}

TEST(CensusList, IdentityDiffersForEveryChangeOfTheList) {
    // The colours follow the states, 2 or 0, so a list without turmites differs from one with them
    // in both fields.
    auto identity = [](std::vector<std::string> given, int from, int to, const char* alphabet, int states = 0) {
        CensusList list;
        list.given = std::move(given);
        list.lettersFrom = from;
        list.lettersTo = to;
        list.alphabet = alphabet;
        list.turmiteStates = states;
        list.turmiteColours = states > 0 ? 2 : 0;
        return list.identity();
    };
    // Two lists built separately from the same values must agree, since shards made by separate
    // runs are matched by this text in their marks.
    const std::string base = identity({"RL", "LLRR"}, 2, 4, "LR");
    EXPECT_EQ(base, identity({"RL", "LLRR"}, 2, 4, "LR"));
    // The second variant splits the same run of letters elsewhere: RL, LLRR and RL, LLR, R both
    // join to RLLLRR. An identity over the joined text would confuse them, so the boundaries
    // between rules have to count, as does their order.
    for (const std::string& other : {identity({"LLRR", "RL"}, 2, 4, "LR"), identity({"RL", "LLR", "R"}, 2, 4, "LR"),
                                     identity({"RL", "LLRR"}, 2, 5, "LR"), identity({"RL", "LLRR"}, 3, 4, "LR"),
                                     identity({"RL", "LLRR"}, 2, 4, "LRFB"), identity({"RL", "LLRR"}, 2, 4, "LR", 1),
                                     identity({"RL", "LLRR"}, 2, 4, "LR", 2)})
        EXPECT_NE(other, base);
    EXPECT_NE(identity({"RL"}, 2, 4, "LR", 1), identity({"RL"}, 2, 4, "LR", 2));
}

TEST(CensusList, RejectedTextsAreEscapedAndCutButKeepTheirMessage) {
    CensusList list;
    // An empty number range adds nothing and is no error. The 500 Qs are refused for their length
    // although Q is no letter either, so the length is judged before the letters.
    ASSERT_TRUE(addCensusRules(list, {"L\x1b]0;owned\x07R", std::string(500, 'Q'), "L"}, {}, "", 3));
    ASSERT_EQ(list.rejected.size(), 3u);
    // Control bytes come out as \x and two hex digits, so a message shown in a terminal cannot
    // steer it. Only the quoted text is cut, at 60 characters; the reason after it stays whole.
    EXPECT_EQ(list.rejected[0], "L\\x1B]0;owned\\x07R: Invalid character");
    EXPECT_EQ(list.rejected[1], std::string(60, 'Q') + "...: Invalid number of characters");
    EXPECT_EQ(list.rejected[2], "L: Invalid number of characters");
    // Escaping goes byte by byte: tab, delete and the bytes from 0x80 up are replaced, so one
    // two-byte UTF-8 letter turns into two escapes.
    EXPECT_EQ(printable("a\tb\xc3\xa9\x7f"), "a\\x09b\\xC3\\xA9\\x7F");
}

TEST(CensusList, LetterRangesAndNumberRanges) {
    // A single number stands for a range of one length. Both ends must lie within 2 to 16 in
    // rising order, and a range with an end left out is refused.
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
    // A bad number range, unlike a bad rule text, makes the whole call fail: one that falls, or
    // one that starts at 0. The list is left as it was.
    CensusList list;
    EXPECT_FALSE(addCensusRules(list, {}, {}, "5..2", 3));
    EXPECT_FALSE(addCensusRules(list, {}, {}, "0..3", 3));
    EXPECT_TRUE(list.given.empty());
}

// --- The worker pool ------------------------------------------------------------------------

TEST(WorkerPool, EveryItemOnceAndTheEndNoticedWithoutWaitingForATick) {
    // The workers run at the same time, so the tallies are atomic. The vector gets its full size
    // at once because atomics can be neither copied nor moved.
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
    // The result counts the items whose work returned true, here all 1000.
    EXPECT_EQ(runPool(run), 1000);
    for (const auto& count : seen) EXPECT_EQ(count.load(), 1);
    // The run is far shorter than the interval, so this one tick does not come from the interval
    // running out; a short run still reports once.
    EXPECT_EQ(ticks.load(), 1);
}

TEST(WorkerPool, AWorkerThatStopsLeavesItsItemUndone) {
    // With one worker the result is exact: items 0 to 19 succeed and item 20 returns false.
    // Counting the refused item would give 21. With more workers the count could depend on who
    // takes which item.
    PoolRun run;
    run.count = 50;
    run.workers = 1;
    run.work = [](int, std::int64_t item) { return item < 20; };
    EXPECT_EQ(runPool(run), 20);
    // An empty run must return at once with 0, without waiting for an item to end.
    run.count = 0;
    EXPECT_EQ(runPool(run), 0);
}

// --- Rows, shards and their merge ----------------------------------------------------------

TEST(CensusRows, CsvAndJsonRows) {
    // Each field has its own value, so two swapped columns would show. Both rows go into one
    // string, which also checks that appending keeps what is there.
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

// A table's commas are quoted in CSV; JSON takes it as it is.
TEST(CensusRows, ATableAsTheRule) {
    CensusResult r;
    r.kind = CensusClass::trap;
    // The drift and the onset are left unset and must be written as 0, not left blank.
    r.period = 8, r.moves = 8, r.cells = 4, r.width = 2, r.height = 2;
    std::string out;
    appendCensusRow(out, "{{{1,8,0},{0,8,0}}}", r, CensusFormat::csv);
    appendCensusRow(out, "{{{1,8,0},{0,8,0}}}", r, CensusFormat::json);
    EXPECT_EQ(out,
              "\"{{{1,8,0},{0,8,0}}}\",trap,8,0,0,0,8,4,2,2\n"
              "{\"rule\":\"{{{1,8,0},{0,8,0}}}\",\"class\":\"trap\",\"period\":8,\"dx\":0,\"dy\":0,\"onset\":0,"
              "\"moves\":8,\"cells\":4,\"width\":2,\"height\":2}\n");
    // A rule far longer than any letter rule has to come out whole. Searching backwards from
    // position 0 can match only at the start, so a result of 0 means the row begins with this
    // text.
    const std::string table(2000, 'x');
    out.clear();
    appendCensusRow(out, table, r, CensusFormat::json);
    EXPECT_EQ(out.rfind("{\"rule\":\"" + table + "\",\"class\":\"trap\"", 0), 0u);
}

// The ends of a rule's starts: one a class, period, drift and fingerprint (the moves and onset
// vary from start to start), the most frequent first, undecided and too-big ones in rows of
// their own without a fingerprint.
TEST(CensusRows, TheDistinctEndsOfRandomStarts) {
    // The moves follow the onset, so starts that end alike still differ in both; grouping by
    // either would split them.
    auto end = [](CensusClass kind, std::int64_t period, std::int64_t dx, std::uint64_t print, std::int64_t onset) {
        CensusResult r;
        r.kind = kind, r.period = period, r.dx = dx, r.fingerprint = print, r.onset = onset, r.moves = onset + 999;
        return r;
    };
    const CensusClass highway = CensusClass::highway, undecided = CensusClass::undecided;
    const std::vector<CensusResult> starts = {
        end(undecided, 0, 0, 0, 0),        end(highway, 52, 2, 0xab, 100),       end(highway, 156, 2, 0xcd, 7),
        end(highway, 52, 2, 0xab, 3000),   end(CensusClass::tooBig, 0, 0, 0, 0), end(highway, 52, -2, 0xab, 5),
        end(undecided, 0, 0, 0x77, 0),     end(highway, 156, 2, 0xce, 7),        end(highway, 52, 2, 0xab, 1)};
    // Starts are numbered from 11, so index i is start 11 + i. The highway of period 52, drift 2
    // and print ab stands at indexes 1, 3 and 8: count 3, first 12. The two undecided starts join
    // although one carries a fingerprint. Ends with equal counts follow their first start: 13, 15,
    // 16, 18.
    const std::vector<StartsOutcome> outcomes = startsOutcomes(starts.data(), std::int64_t(starts.size()), 11);
    std::string out;
    for (const StartsOutcome& o : outcomes) appendStartsRow(out, "RL", o, CensusFormat::csv);
    EXPECT_EQ(out,
              "RL,highway,52,2,0,00000000000000ab,3,12\n"
              "RL,undecided,0,0,0,,2,11\n"
              "RL,highway,156,2,0,00000000000000cd,1,13\n"
              "RL,too-big,0,0,0,,1,15\n"
              "RL,highway,52,-2,0,00000000000000ab,1,16\n"
              "RL,highway,156,2,0,00000000000000ce,1,18\n");
    out.clear();
    // An outcome does not carry its rule; the caller names it, so the same outcome can be written
    // under a table here.
    appendStartsRow(out, "{{{1,2,0},{0,8,0}}}", outcomes[0], CensusFormat::json);
    EXPECT_EQ(out, "{\"rule\":\"{{{1,2,0},{0,8,0}}}\",\"class\":\"highway\",\"period\":52,\"dx\":2,\"dy\":0,"
                   "\"fingerprint\":\"00000000000000ab\",\"count\":3,\"first\":12}\n");
    EXPECT_EQ(std::string(censusStartsHeader()), "rule,class,period,dx,dy,fingerprint,count,first");
}

// Shards of a census of three given rules and the four made ones of two letters, with rows as the
// census writes them (their figures made up), and a mark as the census writes it.
class CensusMerge : public ::testing::Test, protected testing::TempFolder {
protected:
    // Seven positions from 0: RL, RRL, LLRR, then LL, LR, RL, RR. RL stands at both 0 and 5, so a
    // row's rule alone does not tell its position.
    CensusMerge() {
        list.given = {"RL", "RRL", "LLRR"};
        list.lettersFrom = list.lettersTo = 2;
    }
    // The 10 moves are exactly the limit in the default settings, which is still allowed. The
    // cells grow with the position, so even the two RL rows differ and a wrong order shows in the
    // bytes.
    std::string row(std::int64_t position, CensusFormat format = CensusFormat::csv) const {
        CensusResult r;
        r.moves = 10;
        r.cells = 1 + position;
        std::string out;
        appendCensusRow(out, list.rule(position), r, format);
        return out;
    }
    // The row count comes from the split, not from the text written below it: of seven rules,
    // shard 1/2 holds 4 and shard 2/2 holds 3.
    std::string markOf(int k, int n, const std::string& settings, CensusFormat format = CensusFormat::csv) const {
        return std::string(shardMark) + std::to_string(k) + "/" + std::to_string(n) + " rows " +
               std::to_string(CensusShard{k, n}.rows(list.count())) + "; " + list.identity() + settings + " format " +
               (format == CensusFormat::csv ? "csv" : "json") + "\n";
    }
    // Shard k of n; `rows` may change its rows' text before it is written.
    void writeShard(const std::string& name, int k, int n, const std::string& settings = " moves 10 memory 1000",
                    const std::function<void(std::string&)>& rows = nullptr, CensusFormat format = CensusFormat::csv) {
        // Shard k takes every n-th position from k - 1, so shard 2/2 holds 1, 3 and 5: RRL, LL,
        // RL. A change touches the rows alone; the mark still names the full count and the header
        // stays intact.
        std::string text;
        for (std::int64_t p = k - 1; p < list.count(); p += n) text += row(p, format);
        if (rows) rows(text);
        writeFile(name, markOf(k, n, settings, format) + (format == CensusFormat::csv ? std::string(censusHeader()) + "\n" : "") + text);
    }
    // What one unsplit census would write, without a mark: the bytes a merge has to reproduce.
    std::string single(CensusFormat format = CensusFormat::csv) const {
        std::string text = format == CensusFormat::csv ? std::string(censusHeader()) + "\n" : "";
        for (std::int64_t p = 0; p < list.count(); ++p) text += row(p, format);
        return text;
    }
    bool merge(const std::vector<std::string>& names, std::string& bytes, std::string& error) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(path(name));
        // The output stays in memory and its bytes are handed back after a failure too, so a test
        // can see that nothing was written.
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
        // Seven rows in three shards are uneven: a holds positions 0, 3, 6, b holds 1, 4 and c
        // holds 2, 5. The last round therefore takes a row from a alone. The JSON pass overwrites
        // the same three files and has no header line.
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
    // Only the first match is replaced. If the pattern is not found, replace throws, so a pattern
    // that no longer fits fails the test instead of leaving a good shard. The strings are captured
    // by value because the inner function outlives the call.
    const auto replace = [](std::string from, std::string to) {
        return [from, to](std::string& text) { text.replace(text.find(from), from.size(), to); };
    };
    writeShard("a", 1, 2);
    writeShard("b", 2, 2);
    writeShard("moves", 2, 2, " moves 11 memory 1000");
    writeShard("memory", 2, 2, " moves 10 memory 2000");
    writeShard("split", 2, 3);
    // The search starts before the final newline and finds the end of the second row, so the third
    // row goes as a whole. The next shard loses five bytes instead and ends inside a row.
    writeShard("short", 2, 2, " moves 10 memory 1000", [](std::string& t) { t.erase(t.rfind('\n', t.size() - 2) + 1); });
    writeShard("cut", 2, 2, " moves 10 memory 1000", [](std::string& t) { t.resize(t.size() - 5); });
    writeShard("long", 2, 2, " moves 10 memory 1000", [&](std::string& t) { t += row(1); });
    // Three newlines match the mark's three rows, so counting lines would not be enough; each row
    // has to be read.
    writeShard("blank", 2, 2, " moves 10 memory 1000", [](std::string& t) { t = "\n\n\n"; });
    // The same value spelled otherwise, with a leading zero or a blank, is refused: a row must be
    // byte for byte what the census writes.
    writeShard("figure", 2, 2, " moves 10 memory 1000", replace(",10,", ",010,"));
    writeShard("spaced", 2, 2, " moves 10 memory 1000", replace(",10,", ", 10,"));
    writeShard("class", 2, 2, " moves 10 memory 1000", replace("undecided", "highways"));
    writeShard("beyond", 2, 2, " moves 10 memory 1000", replace(",10,", ",11,"));
    // The newline in the pattern keeps it from matching the end of RRL in the first row.
    writeShard("made", 2, 2, " moves 10 memory 1000", replace("\nRL,", "\nLR,"));   // position 4 is LR
    // LRL is a rule, but not the given one. A merge gets only the parts, so it cannot work out a
    // given rule from its position as it can a made one; the identity in the mark decides.
    writeShard("given", 2, 2, " moves 10 memory 1000", replace("RRL,", "LRL,"));    // position 2: a given rule
    writeShard("noRule", 2, 2, " moves 10 memory 1000", replace("RRL,", "RQL,"));
    writeFile("plain", single());
    // Cut to 32 bits these numbers would read as 1/3, a believable shard, so they must be refused
    // before any narrowing. The next mark's 2000000000 fits an int and has to be refused all the
    // same.
    writeFile("wraps", markOf(4, 3, " moves 10 memory 1000").replace(shardMark.size(), 3, "4294967297/4294967299"));
    writeFile("vast", markOf(1, 2, " moves 10 memory 1000").replace(shardMark.size(), 3, "1/2000000000"));
    writeFile("huge", markOf(2, 2, " moves 10 memory 1000"));
    // Stretching the file to one byte over the limit takes no writing of its contents. Its mark is
    // a good one, so the size alone is at fault.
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
    // The message is looked for inside the error, which may also name the part. The output must be
    // empty even where the fault sits in the third row, after two good ones.
    for (const auto& c : cases) {
        std::string bytes, error;
        EXPECT_FALSE(merge(c.parts, bytes, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(bytes, "") << c.message;
    }
}

// A census of random starts and of tables: each rule's rows after the line that counts them, each
// row as the census writes it (a table quoted in CSV), in the order it writes them, counting its
// starts; the made turmites named by their position.
TEST_F(CensusMerge, RandomStartsAndTablesRowsCheckedAsTheyAreRead) {
    list.given = {"RL", "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}"};
    // A range whose end lies below its start makes no letter rules. One state and two colours give
    // (2 * 4 * 1)^2 = 64 tables, so the census has 66 positions.
    list.lettersFrom = 0, list.lettersTo = -1;
    list.turmiteStates = 1, list.turmiteColours = 2;  // 64 tables
    const std::string settings = " moves 10 memory 1000 starts 1..5 seed 7 box 11";
    // Each rule's five starts: three on one highway, two undecided.
    auto rowsOf = [&](std::int64_t p) {
        // The last two figures are the count and the first start: 3 + 2 makes the five starts of
        // the settings. The highway leads because it is more frequent, though its first start is 2
        // and the undecided one's is 1.
        const StartsOutcome highway{CensusClass::highway, 104, -2, 2, 0xab, 3, 2}, open{CensusClass::undecided, 0, 0, 0, 0, 2, 1};
        std::string rows = std::string(groupMark) + "2\n";
        appendStartsRow(rows, list.rule(p), highway, CensusFormat::csv);
        appendStartsRow(rows, list.rule(p), open, CensusFormat::csv);
        return rows;
    };
    // Only the second shard is changed. It holds positions 1, 3, 5 and on, so its rule 1 is the
    // given table and its rule 2 the made table at position 3. Here the change sees the mark and
    // the header as well as the rows.
    auto writeParts = [&](const std::function<void(std::string&)>& change) {
        for (int k = 1; k <= 2; ++k) {
            std::string text = markOf(k, 2, settings) + censusStartsHeader() + "\n";
            for (std::int64_t p = k - 1; p < list.count(); p += 2) text += rowsOf(p);
            if (k == 2 && change) change(text);
            writeFile("s" + std::to_string(k), text);
        }
    };
    writeParts(nullptr);
    std::string bytes, error, expected = std::string(censusStartsHeader()) + "\n";
    // The lines that count a rule's rows serve the merge alone and are absent from its output: the
    // mark's length plus 2 skips the digit and the newline.
    for (std::int64_t p = 0; p < list.count(); ++p) expected += rowsOf(p).substr(std::strlen(groupMark) + 2);
    ASSERT_TRUE(merge({"s2", "s1"}, bytes, error)) << error;
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.find("\n\"{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}\",highway,104,"), std::string::npos);
    EXPECT_NE(bytes.find("\n\"{{{0,1,0},{0,2,0}}}\",undecided,"), std::string::npos);  // the made table at 3

    const auto change = [](std::string from, std::string to) {
        return [from, to](std::string& text) { text.replace(text.find(from), from.size(), to); };
    };
    const struct {
        std::function<void(std::string&)> fault;
        const char* message;
    } cases[] = {
        {change("# rows 2\n", "# rows 3\n"), "rule 1 holds a row that is not one as the census writes it"},
        {change("# rows 2\n", ""), "rule 1 is not counted as the census counts a rule's rows"},
        {change(",3,2\n", ",4,2\n"), "rule 1 counts 6 of its 5 starts"},
        {change(",3,2\n", ",3,6\n"), "rule 1 names starts it has not"},
        {change(",00000000000000ab,", ",ab,"), "rule 1 holds a row that is not one as the census writes it"},
        {change("{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}\",highway", "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,7}}}\",highway"),
         "rule 1 names no rule of a census"},
        {change("{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}\",highway", "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,0}}}\",highway"),
         "rule 1 names two rules"},
        {[](std::string& t) {
             // Both rows of the rule are changed alike, so they agree and name a valid table; only
             // the identity of the given rules can tell. The loop ends because the new text no
             // longer holds the one searched for.
             for (std::size_t at; (at = t.find("{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}")) != std::string::npos;)
                 t.replace(at, 37, "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,0}}}");
         },
         "the parts' given rules are not the ones their census names"},
        {change("\"{{{0,1,0},{0,2,0}}}\"", "\"{{{0,1,0},{0,4,0}}}\""),
         "rule 2 names {{{0,1,0},{0,4,0}}} where the census has {{{0,1,0},{0,2,0}}}"},
        {[](std::string& t) {  // the undecided end before the more frequent highway
             // The 9 is the length of the counting line with its newline, which is where the first
             // row starts. The second row is cut out and put there; each row stays valid and only
             // their order is wrong.
             const std::size_t a = t.find("\n", t.find("# rows 2\n") + 9) + 1, b = t.find("\n", a) + 1;
             const std::string second = t.substr(a, b - a);
             t.erase(a, b - a);
             t.insert(t.find("# rows 2\n") + 9, second);
         },
         "rule 1 holds its ends out of their order"},
    };
    for (const auto& c : cases) {
        // Both shards are written afresh for each case, so no fault carries over to the next.
        writeParts(c.fault);
        EXPECT_FALSE(merge({"s1", "s2"}, bytes, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(bytes, "") << c.message;
    }
}

}  // namespace
}  // namespace virn
