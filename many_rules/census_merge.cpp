// The merge of a split census: the shard files' rows back in the list's order, each row checked as
// it is read, so that what comes out is what one run writes or nothing at all. With random starts a
// rule has a row for each distinct end of its starts, after a line that counts them.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "engine/turmite.h"
#include "many_rules/census_rows.h"

namespace virn::atlas {

namespace {

// Plain decimal digits (a leading '-' where `signedValue`), the whole text, within an int64.
bool wholeNumber(std::string_view text, std::int64_t& value, bool signedValue = false) {
    if (text.empty() || (!signedValue && text[0] == '-')) return false;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// What a merge reads of a mark's settings: the list, to name each position's rule, and the limits.
struct CensusMark {
    std::int64_t count = 0, given = 0, moves = 0;
    std::uint64_t givenHash = 0;
    CensusList made;  // the made rules' lengths and letters and turmites, without the given ones
    CensusStarts starts;  // the random starts (their seed and box are only compared)
    CensusFormat format = CensusFormat::csv;
};

// "A..B" of whole numbers, as the census writes a range.
bool wholeRange(std::string_view text, std::int64_t& from, std::int64_t& to) {
    const std::size_t dots = text.find("..");
    return dots != std::string_view::npos && wholeNumber(text.substr(0, dots), from, true) &&
           wholeNumber(text.substr(dots + 2), to, true);
}

// The made turmites "turmites S,C" (0,0 for none) and the random starts "starts A..B", which a
// census without them does not name.
bool readMoreSettings(const std::vector<std::string_view>& w, CensusMark& mark) {
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        const std::size_t comma = w[i + 1].find(',');
        std::int64_t states = 0, colours = 0, first = 0, last = 0;
        if (w[i] == "turmites" && comma != std::string_view::npos && wholeNumber(w[i + 1].substr(0, comma), states) &&
            wholeNumber(w[i + 1].substr(comma + 1), colours)) {
            const bool none = states == 0 && colours == 0;
            if (!none && (states > maxTurmiteStates || colours > maxTurmiteColours || states < 1 || colours < 1 ||
                          turmiteCount(int(states), int(colours)) < 0))
                return false;
            mark.made.turmiteStates = int(states), mark.made.turmiteColours = int(colours);
        }
        if (w[i] == "starts" && wholeRange(w[i + 1], first, last)) {
            if (first < 1 || first > last || last > (std::int64_t(1) << 50)) return false;
            mark.starts.first = first, mark.starts.last = last;
        }
    }
    return true;
}

// The values after their names; any other words are settings the merge only compares.
bool readSettings(std::string_view settings, CensusMark& mark) {
    const std::vector<std::string_view> w = wordsOf(settings);
    unsigned found = 0;  // a bit for each value read
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        std::int64_t from = 0, to = 0;
        if (w[i] == "rules" && wholeNumber(w[i + 1], mark.count)) found |= 1;
        if (w[i] == "moves" && wholeNumber(w[i + 1], mark.moves)) found |= 2;
        if (w[i] == "format" && (w[i + 1] == "csv" || w[i + 1] == "json")) {
            mark.format = w[i + 1] == "csv" ? CensusFormat::csv : CensusFormat::json;
            found |= 4;
        }
        if (w[i] == "given" && i + 2 < w.size() && wholeNumber(w[i + 1], mark.given) &&
            std::from_chars(w[i + 2].data(), w[i + 2].data() + w[i + 2].size(), mark.givenHash, 16).ec == std::errc())
            found |= 8;
        if (w[i] == "letters" && i + 2 < w.size() && wholeRange(w[i + 1], from, to) &&
            (w[i + 2] == "LR" || w[i + 2] == "LRFB")) {
            mark.made.lettersFrom = int(std::clamp<std::int64_t>(from, -1, 99));
            mark.made.lettersTo = int(std::clamp<std::int64_t>(to, -1, 99));
            mark.made.alphabet = std::string(w[i + 2]);
            found |= 16;
        }
    }
    const bool madeFit = mark.made.lettersFrom > mark.made.lettersTo ||
                         (mark.made.lettersFrom >= minCensusLetters && mark.made.lettersTo <= maxCensusLetters);
    return found == 31 && madeFit && readMoreSettings(w, mark) && mark.count == mark.given + mark.made.count();
}

struct Part {
    std::string path, bytes;
    int k = 0, n = 0;
    std::int64_t rows = 0;
    std::string settings;     // the split and everything after the rows: the same in every part
    std::size_t rowsAt = 0;   // where the rows begin in `bytes`
};

// "# virn-census shard K/N rows R; SETTINGS", K and N within the shards a census makes.
bool readMark(std::string_view line, Part& part, CensusMark& mark) {
    if (line.substr(0, shardMark.size()) != shardMark) return false;
    line.remove_prefix(shardMark.size());
    const std::size_t slash = line.find('/'), rows = line.find(" rows "), end = line.find("; ");
    std::int64_t k = 0, n = 0;
    if (slash == std::string_view::npos || rows == std::string_view::npos || end == std::string_view::npos ||
        !(slash < rows && rows < end) || !wholeNumber(line.substr(0, slash), k) ||
        !wholeNumber(line.substr(slash + 1, rows - slash - 1), n) || !wholeNumber(line.substr(rows + 6, end - rows - 6), part.rows) ||
        n < 2 || n > maxCensusShards || k < 1 || k > n)
        return false;
    part.k = int(k);
    part.n = int(n);
    part.settings = std::to_string(n) + " " + std::string(line.substr(end + 2));
    return readSettings(line.substr(end + 2), mark);
}

// The rule a row begins with, taken off the row: in JSON after its name, in CSV in quotes when it
// holds a comma (a table).
bool takeRule(std::string_view& line, CensusFormat format, std::string_view& rule) {
    const bool quoted = format == CensusFormat::json || (!line.empty() && line[0] == '"');
    const std::string_view opening = format == CensusFormat::json ? "{\"rule\":\"" : quoted ? "\"" : "";
    if (line.substr(0, opening.size()) != opening) return false;
    line.remove_prefix(opening.size());
    const std::size_t end = line.find(quoted ? '"' : ',');
    if (end == std::string_view::npos) return false;
    rule = line.substr(0, end);
    line.remove_prefix(end + (quoted ? 1 : 0));
    return true;
}

// A row of a census of random starts, read back into its rule and figures.
bool readStartsRow(std::string_view line, CensusFormat format, std::string_view& rule, StartsOutcome& o) {
    const bool json = format == CensusFormat::json;
    std::string_view kind, fields[6];
    if (!takeRule(line, format, rule)) return false;
    static constexpr const char* keys[] = {"class", "period", "dx", "dy", "fingerprint", "count", "first"};
    for (int i = 0; i < 7; ++i) {
        const bool text = i == 0 || i == 4;
        const std::string key = json ? ",\"" + std::string(keys[i]) + "\":" + (text ? "\"" : "") : ",";
        if (line.substr(0, key.size()) != key) return false;
        line.remove_prefix(key.size());
        const std::size_t end = text && json ? line.find('"') : i == 6 ? line.find(json ? '}' : '\n') : line.find(',');
        std::string_view& field = i == 0 ? kind : fields[i - 1];
        field = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end + (text && json ? 1 : 0));
    }
    if (json && line != "}") return false;
    std::int64_t* figures[] = {&o.period, &o.dx, &o.dy, nullptr, &o.count, &o.first};
    for (int i = 0; i < 6; ++i)
        if (figures[i] && !wholeNumber(fields[i], *figures[i], true)) return false;
    if (!fields[3].empty() && std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), o.fingerprint, 16).ec !=
                                  std::errc())
        return false;
    for (CensusClass c : {CensusClass::highway, CensusClass::trap, CensusClass::undecided, CensusClass::tooBig})
        if (kind == censusClassName(c)) return o.kind = c, true;
    return false;
}

// A row as the census writes it, read back into its rule and figures.
bool readRow(std::string_view line, CensusFormat format, std::string_view& rule, CensusResult& r) {
    static constexpr const char* keys[] = {"period", "dx", "dy", "onset", "moves", "cells", "width", "height"};
    std::int64_t* figures[] = {&r.period, &r.dx, &r.dy, &r.onset, &r.moves, &r.cells, &r.width, &r.height};
    const auto take = [&line](std::string_view text) {
        if (line.substr(0, text.size()) != text) return false;
        line.remove_prefix(text.size());
        return true;
    };
    const auto upTo = [&line](char stop, std::string_view& field) {
        const std::size_t at = line.find(stop);
        field = line.substr(0, at);
        line.remove_prefix(at == std::string_view::npos ? line.size() : at);
        return at != std::string_view::npos;
    };
    const bool json = format == CensusFormat::json;
    std::string_view kind;
    if (!takeRule(line, format, rule) || !take(json ? ",\"class\":\"" : ",") || !upTo(json ? '"' : ',', kind) ||
        (json && !take("\"")))
        return false;
    for (int i = 0; i < 8; ++i) {
        std::string_view figure;
        if (!take(",") || (json && (!take("\"") || !take(keys[i]) || !take("\":")))) return false;
        const bool last = i == 7;
        if (!upTo(last ? (json ? '}' : '\n') : ',', figure) && !(last && !json)) return false;
        if (!wholeNumber(figure, *figures[i], true)) return false;
    }
    if (json && !take("}")) return false;
    for (CensusClass c : {CensusClass::highway, CensusClass::trap, CensusClass::undecided, CensusClass::tooBig})
        if (kind == censusClassName(c)) {
            r.kind = c;
            return line.empty();
        }
    return false;
}

// A rule a census can be given: letters, or a table in its notation as the census writes it.
bool ruleOfTheCensus(std::string_view rule) {
    Turmite table;
    std::string error;
    if (looksLikeTurmite(rule)) return parseTurmite(rule, table, error) && turmiteNotation(table) == rule;
    return rule.size() >= std::size_t(minCensusLetters) && rule.size() <= std::size_t(maxCensusLetters) &&
           rule.find_first_not_of("LRFB") == std::string_view::npos;
}

// Whether row `rule` names the rule at list position p: "" or the reason it does not.
std::string ruleFault(std::string_view rule, std::int64_t p, const CensusMark& mark) {
    if (p < mark.given) return ruleOfTheCensus(rule) ? "" : "names no rule of a census";
    const std::string expected = mark.made.rule(p - mark.given);
    return rule == expected ? "" : "names " + printable(rule) + " where the census has " + printable(expected);
}

// Row `row` of a part (at list position p from 0): the reason it is no row of this census, or "".
std::string rowFault(std::string_view line, std::int64_t p, const CensusMark& mark) {
    std::string_view rule;
    CensusResult r;
    std::string written;
    if (readRow(line, mark.format, rule, r)) appendCensusRow(written, rule, r, mark.format);
    if (written.empty() || std::string_view(written).substr(0, written.size() - 1) != line)
        return "is not a row as the census writes it";
    if (r.moves < 0 || r.moves > mark.moves) return "makes more moves than the census's " + std::to_string(mark.moves);
    return ruleFault(rule, p, mark);
}

// The rows of one rule of a census of random starts, `count` of them from `at` on: each as the
// census writes it, of the rule at position p, in the order it writes them (the most frequent end
// first, then the one reached first), no end twice, and as many starts as the census has.
std::string startsFault(std::string_view bytes, std::size_t& at, std::int64_t count, std::int64_t p,
                        const CensusMark& mark) {
    std::int64_t starts = 0;
    std::vector<StartsOutcome> seen;
    std::string_view firstRule;
    for (std::int64_t row = 0; row < count; ++row) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) return "is cut short";
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        std::string_view rule;
        StartsOutcome o;
        std::string written;
        if (readStartsRow(line, mark.format, rule, o)) appendStartsRow(written, rule, o, mark.format);
        if (written.empty() || std::string_view(written).substr(0, written.size() - 1) != line)
            return "holds a row that is not one as the census writes it";
        if (const std::string fault = ruleFault(rule, p, mark); !fault.empty()) return fault;
        if (row > 0 && rule != firstRule) return "names two rules";
        if (row == 0) firstRule = rule;
        if (o.count < 1 || o.first < mark.starts.first || o.first > mark.starts.last) return "names starts it has not";
        const bool before = !seen.empty() && (seen.back().count > o.count || (seen.back().count == o.count &&
                                                                               seen.back().first < o.first));
        if (!seen.empty() && !before) return "holds its ends out of their order";
        for (const StartsOutcome& other : seen)
            if (other.kind == o.kind && other.period == o.period && other.dx == o.dx && other.dy == o.dy &&
                other.fingerprint == o.fingerprint)
                return "holds one end twice";
        seen.push_back(o);
        starts += o.count;
    }
    return starts == mark.starts.count() ? "" : "counts " + std::to_string(starts) + " of its " +
                                                    std::to_string(mark.starts.count()) + " starts";
}

// The count on the line before a rule's rows of random starts, or -1.
std::int64_t groupCount(std::string_view line) {
    std::int64_t count = -1;
    const std::string_view mark(groupMark);
    if (line.substr(0, mark.size()) != mark || !wholeNumber(line.substr(mark.size()), count) || count < 1) return -1;
    return count;
}

// Reads a part and checks its mark and every row, in one pass over its bytes.
bool readPart(const std::string& path, Part& part, CensusMark& mark, std::string& error) {
    part.path = path;
    std::string why;
    if (!readWholeFile(path, part.bytes, why, maxCensusPartBytes)) {
        error = path + ": cannot be read: " + why;
        return false;
    }
    const std::size_t firstLine = part.bytes.find('\n');
    if (firstLine == std::string::npos || !readMark(std::string_view(part.bytes).substr(0, firstLine), part, mark)) {
        error = path + ": not a shard of a census";
        return false;
    }
    part.rowsAt = firstLine + 1;
    const bool starts = mark.starts.count() > 0;
    const std::string header = std::string(starts ? censusStartsHeader() : censusHeader()) + "\n";
    if (mark.format == CensusFormat::csv) {
        if (part.bytes.compare(part.rowsAt, header.size(), header) != 0) {
            error = path + ": not a shard of a census";
            return false;
        }
        part.rowsAt += header.size();
    }
    const std::int64_t expected = CensusShard{part.k, part.n}.rows(mark.count);
    if (part.rows != expected) {
        error = path + ": its mark names " + std::to_string(part.rows) + " rows where its shard has " +
                std::to_string(expected);
        return false;
    }
    std::size_t at = part.rowsAt;
    for (std::int64_t row = 0; row < part.rows; ++row) {
        const std::size_t end = part.bytes.find('\n', at);
        if (end == std::string::npos) {
            error = path + ": an incomplete shard (" + std::to_string(row) + " rows of " + std::to_string(part.rows) +
                    (at < part.bytes.size() ? ", the next one cut short)" : ")");
            return false;
        }
        const std::int64_t position = std::int64_t(part.k - 1) + row * part.n;
        const std::string_view line = std::string_view(part.bytes).substr(at, end - at);
        at = end + 1;
        if (starts) {
            const std::int64_t count = groupCount(line);
            const std::string fault = count < 0 ? "is not counted as the census counts a rule's rows"
                                                : startsFault(part.bytes, at, count, position, mark);
            if (fault.empty()) continue;
            error = path + ": rule " + std::to_string(row + 1) + " " + fault;
            return false;
        }
        if (const std::string fault = rowFault(line, position, mark); !fault.empty()) {
            error = path + ": row " + std::to_string(row + 1) + " " + fault;
            return false;
        }
    }
    if (at != part.bytes.size()) {
        error = path + ": more than the " + std::to_string(part.rows) + " rows its mark names";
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

// The rule a checked row begins with.
std::string_view ruleOfRow(std::string_view line, CensusFormat format) {
    std::string_view rule;
    takeRule(line, format, rule);
    return rule;
}

// Calls `take` with each rule's rows of the parts (of a census of random starts, without the line
// that counts them) in the list's order, up to position `until`.
template <typename Take>
void inListOrder(const std::vector<const Part*>& byShard, std::int64_t until, bool starts, Take take) {
    std::vector<std::size_t> next(byShard.size());
    for (std::size_t k = 0; k < byShard.size(); ++k) next[k] = byShard[k]->rowsAt;
    for (std::int64_t position = 0; position < until; ++position) {
        const std::size_t k = std::size_t(position % std::int64_t(byShard.size()));
        const std::string_view bytes = byShard[k]->bytes;
        std::size_t end = bytes.find('\n', next[k]);
        std::int64_t rows = 1;
        if (starts) {
            rows = groupCount(bytes.substr(next[k], end - next[k]));
            next[k] = end + 1;
        }
        for (std::int64_t row = 0; row < rows; ++row) end = bytes.find('\n', row == 0 ? next[k] : end + 1);
        take(position, bytes.substr(next[k], end + 1 - next[k]));
        next[k] = end + 1;
    }
}

}  // namespace

bool mergeCensus(const std::vector<std::string>& paths, SaveFile& out, std::string& error) {
    std::vector<Part> parts(paths.size());
    CensusMark mark;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!readPart(paths[i], parts[i], mark, error)) return false;
    std::vector<const Part*> byShard;
    if (parts.empty() || !checkParts(parts, byShard, error)) return false;
    // The given rules are known only by the list's hash: checked in the list's order first.
    GivenRulesHash given;
    const bool starts = mark.starts.count() > 0;
    inListOrder(byShard, mark.given, starts,
                [&](std::int64_t, std::string_view rows) { given.add(ruleOfRow(rows, mark.format)); });
    if (given.value != mark.givenHash) {
        error = "the parts' given rules are not the ones their census names (rows of another list)";
        return false;
    }
    if (mark.format == CensusFormat::csv) out.write(std::string(starts ? censusStartsHeader() : censusHeader()) + "\n");
    inListOrder(byShard, mark.count, starts, [&](std::int64_t, std::string_view rows) { out.write(rows); });
    return true;
}

}  // namespace virn::atlas
