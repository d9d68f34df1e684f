// CSV and JSON rows of the census, its shard files and their merge.
#include "many_rules/census_rows.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace virn::atlas {

namespace {

const char* formatName(CensusFormat format) { return format == CensusFormat::csv ? "csv" : "json"; }


}  // namespace

const char* censusHeader() { return "rule,class,period,dx,dy,onset,moves,cells,width,height"; }

void appendCensusRow(std::string& out, std::string_view rule, const CensusResult& r, CensusFormat format) {
    char line[320];
    const char* kind = censusClassName(r.kind);
    const std::string text(rule);
    if (format == CensusFormat::csv)
        std::snprintf(line, sizeof line, "%s,%s,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64
                      ",%" PRId64 ",%" PRId64 "\n", text.c_str(), kind, r.period, r.dx, r.dy, r.onset, r.moves, r.cells,
                      r.width, r.height);
    else
        std::snprintf(line, sizeof line, "{\"rule\":\"%s\",\"class\":\"%s\",\"period\":%" PRId64 ",\"dx\":%" PRId64
                      ",\"dy\":%" PRId64 ",\"onset\":%" PRId64 ",\"moves\":%" PRId64 ",\"cells\":%" PRId64
                      ",\"width\":%" PRId64 ",\"height\":%" PRId64 "}\n", text.c_str(), kind, r.period, r.dx, r.dy,
                      r.onset, r.moves, r.cells, r.width, r.height);
    out += line;
}

std::size_t maxCensusRowBytes(const CensusList& list, std::int64_t moves, CensusFormat format) {
    std::size_t longest = std::size_t(std::max(list.lettersTo, 0));
    for (const std::string& rule : list.given) longest = std::max(longest, rule.size());
    // The widest figures a row can hold: a drift is at most a period in each direction, and the
    // counts are at most the moves made and the cells they visit.
    CensusResult widest;  // undecided: the longest class name
    widest.period = censusMaxPeriod;
    widest.dx = widest.dy = -censusMaxPeriod;
    widest.onset = widest.moves = widest.cells = widest.width = widest.height = moves + 1;
    std::string row;
    appendCensusRow(row, std::string(longest, 'L'), widest, format);
    return row.size();  // the row as written, its line feed included
}

void writeCensus(SaveFile& file, const CensusList& list, const CensusRun& run, CensusShard shard, CensusFormat format,
                 const std::string& settings) {
    if (shard.n > 1)
        file.write(std::string(shardMark) + std::to_string(shard.k) + "/" + std::to_string(shard.n) + " rows " +
                   std::to_string(run.rows()) + "; " + settings + " format " + formatName(format) + "\n");
    if (format == CensusFormat::csv) file.write(std::string(censusHeader()) + "\n");
    std::string rows;
    for (std::int64_t row = 0; row < run.rows(); ++row) {
        appendCensusRow(rows, list.rule(shard.position(row)), run.result(row), format);
        if (rows.size() < (1u << 16)) continue;
        file.write(rows);
        rows.clear();
    }
    file.write(rows);
}

}  // namespace virn::atlas
