// CSV and JSON rows of the census, its shard files and their merge.
#include "many_rules/census_rows.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace virn::atlas {

namespace {

constexpr const char* shardMark = "# virn-census shard ";

const char* formatName(CensusFormat format) { return format == CensusFormat::csv ? "csv" : "json"; }

struct Part {
    std::string path, bytes;
    int k = 0, n = 0;
    long long rows = 0, listCount = 0;
    std::string settings;             // everything after the shard's own K
    std::vector<std::string_view> lines;  // its rows, in order
};

// "# virn-census shard K/N rows R; SETTINGS" where SETTINGS begins "rules COUNT" and ends "format F".
bool parseMark(std::string_view line, Part& part) {
    if (line.substr(0, std::strlen(shardMark)) != shardMark) return false;
    const std::string rest(line.substr(std::strlen(shardMark)));
    int used = 0;
    if (std::sscanf(rest.c_str(), "%d/%d rows %lld; %n", &part.k, &part.n, &part.rows, &used) != 3 || used == 0)
        return false;
    part.settings = std::to_string(part.n) + " " + rest.substr(std::size_t(used));
    return std::sscanf(rest.c_str() + used, "rules %lld", &part.listCount) == 1 && part.n >= 2 &&
           part.n <= maxCensusShards && part.k >= 1 && part.k <= part.n && part.listCount >= 0;
}

bool readPart(const std::string& path, Part& part, std::string& error) {
    part.path = path;
    if (!readWholeFile(path, part.bytes)) {
        error = path + ": cannot be read";
        return false;
    }
    LineReader reader(part.bytes);
    if (!parseMark(reader.next(), part)) {
        error = path + ": not a shard of a census";
        return false;
    }
    const bool csv = part.settings.size() >= 3 && part.settings.compare(part.settings.size() - 3, 3, "csv") == 0;
    if (csv && reader.next() != censusHeader()) {
        error = path + ": not a shard of a census";
        return false;
    }
    while (!reader.atEnd()) part.lines.push_back(reader.next());
    if (std::int64_t(part.lines.size()) != part.rows || part.rows != CensusShard{part.k, part.n}.rows(part.listCount)) {
        error = path + ": an incomplete shard (" + std::to_string(part.lines.size()) + " rows of " +
                std::to_string(CensusShard{part.k, part.n}.rows(part.listCount)) + ")";
        return false;
    }
    return true;
}

// Every part of the same census and split, each shard once and none missing.
bool checkParts(const std::vector<Part>& parts, std::vector<const Part*>& byShard, std::string& error) {
    const Part& first = parts.front();
    byShard.assign(std::size_t(first.n), nullptr);
    for (const Part& part : parts) {
        if (part.settings != first.settings) {
            error = part.path + ": a shard of another census (other rules, settings, split or format) than " +
                    first.path;
            return false;
        }
        if (byShard[std::size_t(part.k - 1)]) {
            error = part.path + ": shard " + std::to_string(part.k) + "/" + std::to_string(part.n) + " is also " +
                    byShard[std::size_t(part.k - 1)]->path;
            return false;
        }
        byShard[std::size_t(part.k - 1)] = &part;
    }
    for (std::size_t k = 0; k < byShard.size(); ++k) {
        if (byShard[k]) continue;
        error = "shard " + std::to_string(k + 1) + "/" + std::to_string(first.n) + " is missing";
        return false;
    }
    return true;
}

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

void writeCensus(SaveFile& file, const CensusList& list, const CensusRun& run, CensusShard shard, CensusFormat format,
                 const std::string& settings) {
    if (shard.n > 1)
        file.write(shardMark + std::to_string(shard.k) + "/" + std::to_string(shard.n) + " rows " +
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

bool mergeCensus(const std::vector<std::string>& paths, SaveFile& out, std::string& error) {
    std::vector<Part> parts(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!readPart(paths[i], parts[i], error)) return false;
    std::vector<const Part*> byShard;
    if (parts.empty() || !checkParts(parts, byShard, error)) return false;
    const Part& first = parts.front();
    const bool csv = first.settings.compare(first.settings.size() - 3, 3, "csv") == 0;
    if (csv) out.write(std::string(censusHeader()) + "\n");
    for (long long position = 0; position < first.listCount; ++position) {
        out.write(byShard[std::size_t(position % first.n)]->lines[std::size_t(position / first.n)]);
        out.write("\n");
    }
    return true;
}

}  // namespace virn::atlas
