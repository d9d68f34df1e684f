// CSV and JSON rows of the census, its shard files and their merge.
#include "many_rules/census_rows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/turmite.h"

namespace virn::atlas {

namespace {

// Writes the census's results as text, one CSV or JSON line at a time, and bounds how long such
// text can get. A plain census gives each rule one row straight from its result; with random
// starts, a rule's results are first grouped into distinct ends, and each end becomes a row. The
// writer walks the run's rows in order, asks the list for the rule at each shard position, and
// gathers the text in a buffer that it passes on to the file in pieces. The size bound calls the
// same row functions on extreme values, so a change of row layout carries over to it.
const char* formatName(CensusFormat format) { return format == CensusFormat::csv ? "csv" : "json"; }


}  // namespace

const char* censusHeader() { return "rule,class,period,dx,dy,onset,moves,cells,width,height"; }

namespace {

// The rule as a CSV field: a table's commas call for quotes (it holds no quote of its own).
std::string csvRule(std::string_view rule) {
    return rule.find(',') == std::string_view::npos ? std::string(rule) : "\"" + std::string(rule) + "\"";
}

std::string fingerprintText(const StartsOutcome& o) {
    if (o.kind != CensusClass::highway && o.kind != CensusClass::trap) return "";
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, o.fingerprint);
    return hex;
}

}  // namespace

// The rule is appended on its own and only the class and figures go through the fixed buffer, so a
// long table cannot be cut short there. Eight 64-bit figures take at most 20 characters each, 160
// in all, which leaves room for the JSON keys. The JSON tail therefore begins with the quote that
// closes the rule.
void appendCensusRow(std::string& out, std::string_view rule, const CensusResult& r, CensusFormat format) {
    char line[320];
    const char* kind = censusClassName(r.kind);
    if (format == CensusFormat::csv)
        std::snprintf(line, sizeof line, ",%s,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64
                      ",%" PRId64 ",%" PRId64 "\n", kind, r.period, r.dx, r.dy, r.onset, r.moves, r.cells, r.width,
                      r.height);
    else
        std::snprintf(line, sizeof line, "\",\"class\":\"%s\",\"period\":%" PRId64 ",\"dx\":%" PRId64 ",\"dy\":%" PRId64
                      ",\"onset\":%" PRId64 ",\"moves\":%" PRId64 ",\"cells\":%" PRId64 ",\"width\":%" PRId64
                      ",\"height\":%" PRId64 "}\n", kind, r.period, r.dx, r.dy, r.onset, r.moves, r.cells, r.width,
                      r.height);
    out += format == CensusFormat::csv ? csvRule(rule) : "{\"rule\":\"" + std::string(rule);
    out += line;
}

const char* censusStartsHeader() { return "rule,class,period,dx,dy,fingerprint,count,first"; }

std::vector<StartsOutcome> startsOutcomes(const CensusResult* results, std::int64_t count, std::int64_t firstStart) {
    std::vector<StartsOutcome> outcomes;
    for (std::int64_t i = 0; i < count; ++i) {
        const CensusResult& r = results[i];
        const bool proven = r.kind == CensusClass::highway || r.kind == CensusClass::trap;
        // The fingerprint is zeroed for an end that is not proven, so that whatever the result
        // holds there cannot split equal ends into separate rows.
        const StartsOutcome end{r.kind, r.period, r.dx, r.dy, proven ? r.fingerprint : 0, 1, firstStart + i};
        // Onset, moves and cells are not compared: two starts that reach the same highway after
        // different onsets are one end. The entry kept is that of the earliest start, so `first`
        // needs no update. Starts 5, 6 and 7 ending in A, B, B give B with count 2 and first 6,
        // then A with count 1 and first 5.
        auto same = std::find_if(outcomes.begin(), outcomes.end(), [&](const StartsOutcome& o) {
            return o.kind == end.kind && o.period == end.period && o.dx == end.dx && o.dy == end.dy &&
                   o.fingerprint == end.fingerprint;
        });
        if (same == outcomes.end()) outcomes.push_back(end);
        else ++same->count;
    }
    // Ends were added as first reached, so a stable sort by count keeps the earlier first.
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [](const StartsOutcome& a, const StartsOutcome& b) { return a.count > b.count; });
    return outcomes;
}

void appendStartsRow(std::string& out, std::string_view rule, const StartsOutcome& o, CensusFormat format) {
    char line[200];
    const char* kind = censusClassName(o.kind);
    const std::string print = fingerprintText(o);
    if (format == CensusFormat::csv)
        std::snprintf(line, sizeof line, ",%s,%" PRId64 ",%" PRId64 ",%" PRId64 ",%s,%" PRId64 ",%" PRId64 "\n", kind,
                      o.period, o.dx, o.dy, print.c_str(), o.count, o.first);
    else
        std::snprintf(line, sizeof line, "\",\"class\":\"%s\",\"period\":%" PRId64 ",\"dx\":%" PRId64 ",\"dy\":%" PRId64
                      ",\"fingerprint\":\"%s\",\"count\":%" PRId64 ",\"first\":%" PRId64 "}\n", kind, o.period, o.dx,
                      o.dy, print.c_str(), o.count, o.first);
    out += format == CensusFormat::csv ? csvRule(rule) : "{\"rule\":\"" + std::string(rule);
    out += line;
}

std::size_t maxCensusRuleBytes(const CensusList& list, std::int64_t moves, const CensusStarts& starts,
                               CensusFormat format) {
    // The longest rule: given, made of letters, or the made table whose every triple is the largest.
    std::string longest(std::size_t(std::max(list.lettersTo, 0)), 'L');
    for (const std::string& rule : list.given)
        if (rule.size() > longest.size()) longest = rule;
    if (list.turmiteStates > 0) {
        // Positions of the made tables count from 0, so the last one is the count less 1.
        const std::string table = turmiteNotation(
            turmiteAt(list.turmiteStates, list.turmiteColours, turmiteCount(list.turmiteStates, list.turmiteColours) - 1));
        if (table.size() > longest.size()) longest = table;
    }
    // The widest figures a row can hold: a drift is at most a period in each direction, and the
    // counts are at most the moves made and the cells they visit, or the starts.
    CensusResult widest;  // undecided: the longest class name
    widest.period = censusMaxPeriod;
    // Negative, because the minus sign makes the figure one character wider.
    widest.dx = widest.dy = -censusMaxPeriod;
    // A run of m moves visits at most m + 1 cells, the starting cell included.
    widest.onset = widest.moves = widest.cells = widest.width = widest.height = moves + 1;
    std::string row;
    if (starts.count() == 0) {
        appendCensusRow(row, longest, widest, format);
        return row.size();  // the row as written, its line feed included
    }
    // The class is undecided for its long name, so the fingerprint set here is not printed; its 16
    // digits are added to the row's length below.
    StartsOutcome end{CensusClass::undecided, censusMaxPeriod, -censusMaxPeriod, -censusMaxPeriod, ~std::uint64_t(0),
                      starts.count(), starts.last};
    appendStartsRow(row, longest, end, format);
    const std::size_t fingerprint = 16;  // the undecided row has none
    // At worst each start has an end of its own and so a row of its own. The line that counts them
    // adds the mark, up to 20 characters for the number and a line feed, hence 21.
    return std::size_t(starts.count()) * (row.size() + fingerprint) + std::strlen(groupMark) + 21;
}

void writeCensus(SaveFile& file, const CensusList& list, const CensusRun& run, CensusShard shard, CensusFormat format,
                 const std::string& settings) {
    const bool starts = run.starts().count() > 0;
    // The mark has to be the first line of a shard, ahead of the CSV header, and it states the
    // number of rules in this shard, not of text lines: with random starts a rule can take
    // several.
    if (shard.n > 1)
        file.write(std::string(shardMark) + std::to_string(shard.k) + "/" + std::to_string(shard.n) + " rows " +
                   std::to_string(run.rows()) + "; " + settings + " format " + formatName(format) + "\n");
    if (format == CensusFormat::csv) file.write(std::string(starts ? censusStartsHeader() : censusHeader()) + "\n");
    std::string rows;
    for (std::int64_t row = 0; row < run.rows(); ++row) {
        const std::string rule = list.rule(shard.position(row));
        if (!starts) {
            appendCensusRow(rows, rule, run.result(row), format);
        } else {
            const std::vector<StartsOutcome> ends = startsOutcomes(run.results(row), run.runsPerRow(), run.starts().first);
            // The number of ends differs from rule to rule, so a shard states it before each
            // group; the plain output has no such lines.
            if (shard.n > 1) rows += groupMark + std::to_string(ends.size()) + "\n";
            for (const StartsOutcome& end : ends) appendStartsRow(rows, rule, end, format);
        }
        // Text is handed to the file once 64 KiB have gathered, which keeps memory small however
        // many rules there are. The remainder is written after the loop.
        if (rows.size() < (1u << 16)) continue;
        file.write(rows);
        rows.clear();
    }
    file.write(rows);
}

}  // namespace virn::atlas
