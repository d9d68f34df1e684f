// The census's output: one row a rule as CSV (with a header row) or as one JSON object a line, or
// with random starts one row a rule and distinct outcome; the shard files a split census writes,
// and their merge into the output one run would write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "many_rules/census_run.h"
#include "platform/files.h"

namespace virn::atlas {

enum class CensusFormat { csv, json };

// The first words of a shard file: "# virn-census shard K/N rows R; SETTINGS", where SETTINGS names
// the list ("rules COUNT given G HASH letters FROM..TO ALPHABET", CensusList::identity), then every
// setting that changes a row as "NAME VALUE" ("moves M", "memory BYTES" a rule may take, ...), and
// ends "format csv" or "format json". Two parts are of one census when all of it is the same.
inline constexpr std::string_view shardMark = "# virn-census shard ";

// The largest shard file a merge reads; the census refuses a split whose shards could be larger,
// so that it never writes a part its own merge cannot read.
inline constexpr std::size_t maxCensusPartBytes = std::size_t(1) << 30;

// In a shard of a census of random starts, the line before each rule's rows: "# rows N".
inline constexpr const char* groupMark = "# rows ";

// The most bytes the rows of one rule of this list (with their line feeds) can take, for this move
// limit and these random starts: its row, or a row for each start and the line that counts them.
std::size_t maxCensusRuleBytes(const CensusList& list, std::int64_t moves, const CensusStarts& starts,
                               CensusFormat format);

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
// byte what one run would have written. Every row is checked as it is read: complete (ended by
// its line feed), well formed (a row as the census writes it, within the move limit), the rule its
// position names (the made rules by their position, the given ones by the list's hash), and no
// more or fewer than the mark says. False with `error` set, writing nothing, when a part is
// unreadable or larger than maxCensusPartBytes, not a shard, of another census, split or format,
// holds a faulty row, or when a shard is missing or given twice. What is held is the parts' bytes.
bool mergeCensus(const std::vector<std::string>& parts, SaveFile& out, std::string& error);

}  // namespace virn::atlas
