// CSV and JSON rows of the census, its shard files and their merge.
#include "many_rules/census_rows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace virn::atlas {

namespace {

constexpr const char* shardMark = "# virn-census shard ";
// In a shard of a census of random starts, the line before each rule's rows, with their count.
constexpr const char* groupMark = "# rows ";

const char* formatName(CensusFormat format) { return format == CensusFormat::csv ? "csv" : "json"; }

struct Part {
    std::string path, bytes;
    int k = 0, n = 0;
    long long rows = 0, listCount = 0;
    std::string settings;             // everything after the shard's own K
    bool starts = false;              // of a census of random starts: a group of rows a rule
    std::vector<std::string_view> lines;  // its rows, in order
    std::vector<std::size_t> groups;      // where each rule's rows begin in `lines`, and their end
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

// The rows of a shard, a rule's rows after a line that counts them when the census has starts.
bool readRows(LineReader& reader, Part& part) {
    while (!reader.atEnd()) {
        const std::string_view line = reader.next();
        part.groups.push_back(part.lines.size());
        if (!part.starts) {
            part.lines.push_back(line);
            continue;
        }
        long long rows = 0;
        if (line.substr(0, std::strlen(groupMark)) != groupMark ||
            std::sscanf(std::string(line.substr(std::strlen(groupMark))).c_str(), "%lld", &rows) != 1 || rows < 1)
            return false;
        for (long long i = 0; i < rows; ++i) {
            if (reader.atEnd()) return false;
            part.lines.push_back(reader.next());
        }
    }
    part.groups.push_back(part.lines.size());
    return true;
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
    part.starts = part.settings.find(" starts ") != std::string::npos;
    if (csv && reader.next() != (part.starts ? censusStartsHeader() : censusHeader())) {
        error = path + ": not a shard of a census";
        return false;
    }
    const bool whole = readRows(reader, part);
    const std::int64_t rules = std::int64_t(part.groups.size()) - 1;
    if (!whole || rules != part.rows || part.rows != CensusShard{part.k, part.n}.rows(part.listCount)) {
        error = path + ": an incomplete shard (" + std::to_string(rules) + (part.starts ? " rules of " : " rows of ") +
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
        const StartsOutcome end{r.kind, r.period, r.dx, r.dy, proven ? r.fingerprint : 0, 1, firstStart + i};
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

void writeCensus(SaveFile& file, const CensusList& list, const CensusRun& run, CensusShard shard, CensusFormat format,
                 const std::string& settings) {
    const bool starts = run.starts().count() > 0;
    if (shard.n > 1)
        file.write(shardMark + std::to_string(shard.k) + "/" + std::to_string(shard.n) + " rows " +
                   std::to_string(run.rows()) + "; " + settings + " format " + formatName(format) + "\n");
    if (format == CensusFormat::csv) file.write(std::string(starts ? censusStartsHeader() : censusHeader()) + "\n");
    std::string rows;
    for (std::int64_t row = 0; row < run.rows(); ++row) {
        const std::string rule = list.rule(shard.position(row));
        if (!starts) {
            appendCensusRow(rows, rule, run.result(row), format);
        } else {
            const std::vector<StartsOutcome> ends = startsOutcomes(run.results(row), run.runsPerRow(), run.starts().first);
            if (shard.n > 1) rows += groupMark + std::to_string(ends.size()) + "\n";
            for (const StartsOutcome& end : ends) appendStartsRow(rows, rule, end, format);
        }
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
    if (csv) out.write(std::string(first.starts ? censusStartsHeader() : censusHeader()) + "\n");
    for (long long position = 0; position < first.listCount; ++position) {
        const Part& part = *byShard[std::size_t(position % first.n)];
        const std::size_t rule = std::size_t(position / first.n);
        for (std::size_t line = part.groups[rule]; line < part.groups[rule + 1]; ++line) {
            out.write(part.lines[line]);
            out.write("\n");
        }
    }
    return true;
}

}  // namespace virn::atlas
