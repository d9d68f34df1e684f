// The census's output: one row a rule as CSV (with a header row) or as one JSON object a line, or
// with random starts one row a rule and distinct outcome; the shard files a split census writes,
// and their merge into the output one run would write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "many_rules/census_run.h"
#include "platform/files.h"

namespace virn::atlas {

enum class CensusFormat { csv, json };

// The CSV header row: rule,class,period,dx,dy,onset,moves,cells,width,height.
const char* censusHeader();

// Appends the rule's row, ended by a line feed. A rule with a comma in it (a table) is quoted
// in CSV.
void appendCensusRow(std::string& out, std::string_view rule, const CensusResult& result, CensusFormat format);

// The CSV header row of a census of random starts: rule,class,period,dx,dy,fingerprint,count,first.
const char* censusStartsHeader();

// One distinct end of a rule's random starts: the class with its period and drift and, for a
// highway or a trap, its fingerprint; how many starts ended there and the first of them.
struct StartsOutcome {
    CensusClass kind = CensusClass::undecided;
    std::int64_t period = 0, dx = 0, dy = 0;
    std::uint64_t fingerprint = 0;
    std::int64_t count = 0, first = 0;
};

// The distinct ends of `count` starts numbered firstStart, firstStart + 1, ..., results[i] that
// of start firstStart + i: the most frequent first, and of those the one reached first first.
std::vector<StartsOutcome> startsOutcomes(const CensusResult* results, std::int64_t count, std::int64_t firstStart);

// Appends the row of one end of the rule's starts, ended by a line feed; the fingerprint as 16
// hexadecimal digits, empty for an undecided or too-big end.
void appendStartsRow(std::string& out, std::string_view rule, const StartsOutcome& outcome, CensusFormat format);

// Writes the rows of a finished run in the order of the list. A shard (n > 1) starts with one line
// naming the census (`settings`: the list's identity and whatever else changes the rows) and the
// shard, which the merge checks; a census that is not split is the plain output.
void writeCensus(SaveFile& file, const CensusList& list, const CensusRun& run, CensusShard shard,
                 CensusFormat format, const std::string& settings);

// Writes into `out` the rows of shard files, interleaved back into the order of the list: byte for
// byte what one run would have written. False with `error` set, writing nothing, when a part is
// unreadable or not a shard, belongs to another census, split or format, is incomplete, or when a
// shard is missing or given twice.
bool mergeCensus(const std::vector<std::string>& parts, SaveFile& out, std::string& error);

}  // namespace virn::atlas
