// The RLE reader of the start pattern: the header, then the items streamed into line entries,
// with nothing held per cell, so that no file can make it take more than the entries it may keep.
#include "formats/rle_pattern.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "formats/ant_automaton.h"
#include "platform/files.h"

namespace virn {

namespace {

// Counts beyond this are refused: no field that fits an arena comes near it.
constexpr std::int64_t maxCount = 1'000'000'000;

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A whole number of digits alone, at most maxCount.
bool wholeNumber(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= maxCount;
}

struct Header {
    std::int64_t width = -1, height = -1;
};

// "x = W, y = H" and any further "key = value" fields, up to the rule, which comes last and may
// hold a comma of its own (a grid's suffix ":TW,H").
bool readHeader(std::string_view line, Header& header) {
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t comma = std::min(line.find(',', from), line.size());
        const std::string_view field = line.substr(from, comma - from);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view key = trimmed(field.substr(0, equals)), value = trimmed(field.substr(equals + 1));
        if (key == "rule") break;
        if (key == "x" && !wholeNumber(value, header.width)) return false;
        if (key == "y" && !wholeNumber(value, header.height)) return false;
        from = comma + 1;
    }
    return header.width >= 0 && header.height >= 0;
}

// The header line and where the items begin after it; false when the bytes have none.
bool findHeader(std::string_view bytes, Header& header, std::size_t& itemsAt) {
    LineReader reader(bytes);
    std::size_t at = 0;
    while (!reader.atEnd()) {
        const std::string_view line = reader.next();
        at = std::size_t(line.data() + line.size() - bytes.data());
        if (!line.empty() && line.front() == '#') continue;
        if (isBlankLine(line)) continue;
        itemsAt = at;
        return readHeader(line, header);
    }
    return false;
}

// One line entry, in field coordinates, until it is placed.
struct Run {
    std::int64_t y, x1, x2;
    int colour;
};

// The runs of the field's cells, merged where one colour continues, colour 0 left out; only the
// first maxPatternEntries are kept, the rest only counted.
struct Runs {
    std::vector<Run> kept;
    Run last{};
    std::int64_t count = 0;
    std::int64_t width = 0, height = 0;  // the extent of the items

    void add(std::int64_t y, std::int64_t x, std::int64_t n, int state) {
        width = std::max(width, x + n);
        height = std::max(height, y + 1);
        const int colour = colourOfState(state);
        if (colour == 0) return;
        if (count > 0 && last.y == y && last.colour == colour && last.x2 + 1 == x) {
            last.x2 = x + n - 1;
            if (count <= maxPatternEntries) kept.back() = last;
            return;
        }
        last = {y, x, x + n - 1, colour};
        if (++count <= maxPatternEntries) kept.push_back(last);
    }
};

enum class Items { read, bad, tooLarge };

// The state a tag starts at bytes[at], advancing `at` past it; -1 for no tag.
int tagState(std::string_view bytes, std::size_t& at) {
    const char c = bytes[at];
    if (c == 'b' || c == '.') return ++at, 0;
    if (c == 'o') return ++at, 1;
    if (c >= 'A' && c <= 'X') return ++at, c - 'A' + 1;
    if (c >= 'p' && c <= 'y' && at + 1 < bytes.size() && bytes[at + 1] >= 'A' && bytes[at + 1] <= 'X') {
        const int state = 25 + (c - 'p') * 24 + (bytes[at + 1] - 'A');
        at += 2;
        return state <= 255 ? state : -1;
    }
    return -1;
}

// The items up to "!" (or the end of the bytes, or a section of the rule that follows).
Items readItems(std::string_view bytes, std::size_t at, Runs& runs) {
    std::int64_t x = 0, y = 0, count = -1;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '!' || (c == '@' && (at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r'))) break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c >= '0' && c <= '9') {
            count = std::max<std::int64_t>(count, 0) * 10 + (c - '0');
            if (count > maxCount) return Items::tooLarge;
            ++at;
            continue;
        }
        const std::int64_t n = count < 0 ? 1 : count;
        count = -1;
        if (c == '$') {
            y += n, x = 0, ++at;
            continue;
        }
        const int state = tagState(bytes, at);
        if (state < 0) return Items::bad;
        if (n > 0) runs.add(y, x, n, state);
        x += n;
        if (x > maxCount || y > maxCount) return Items::tooLarge;
    }
    return Items::read;
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool looksLikeRle(std::string_view bytes) {
    LineReader reader(bytes);
    while (!reader.atEnd()) {
        const std::string_view line = trimmed(reader.next());
        if (line.empty() || line.front() == '#') continue;
        return line.front() == 'x' && trimmed(line.substr(1)).starts_with("=");
    }
    return false;
}

std::string readRlePattern(ProgramState& s, std::string_view bytes) {
    Header header;
    std::size_t itemsAt = 0;
    Runs runs;
    if (!findHeader(bytes, header, itemsAt)) return "Bad RLE file";
    const Items items = readItems(bytes, itemsAt, runs);
    if (items == Items::bad) return "Bad RLE file";
    const std::int64_t width = std::max(header.width, runs.width), height = std::max(header.height, runs.height);
    const Arena& a = s.arena;
    const std::int64_t left = a.centreX - (width - 1) / 2, top = a.centreY - (height - 1) / 2;
    if (items == Items::tooLarge || left <= a.left || left + width - 1 >= a.right || top <= a.top ||
        top + height - 1 >= a.bottom)
        return "RLE field " + (items == Items::tooLarge ? std::string("too large") : sizeText(width, height)) +
               ": the arena holds " + sizeText(a.right - a.left - 1, a.bottom - a.top - 1);
    if (runs.count == 0) return "RLE field holds no cells";
    if (runs.count > maxPatternEntries)
        return "RLE field needs " + std::to_string(runs.count) + " entries, the pattern holds " +
               std::to_string(maxPatternEntries);
    for (std::size_t k = 0; k < runs.kept.size(); ++k) {
        const Run& r = runs.kept[k];
        const std::string y = std::to_string(top + r.y);
        s.startPattern.patternEntries[k + 1] = "L " + std::to_string(left + r.x1) + " " + y + " " +
                                               std::to_string(left + r.x2) + " " + y + " " + std::to_string(r.colour);
    }
    s.patternCount = int(runs.kept.size());
    return "";
}

}  // namespace virn
