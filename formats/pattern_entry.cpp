// Pattern entries: splitting the text into numbers, the checks, drawing points, lines and fills,
// and painting the whole start pattern.
#include "formats/pattern_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/rule_set.h"
#include "platform/files.h"

namespace virn {

namespace {

// Values that passed the checks are small; rounding halves to the even neighbour (the default
// floating-point rounding mode).
int whole(double value) { return int(std::nearbyint(value)); }

// Strictly inside before rounding, and still inside after it, so that an edited entry such as
// P 5.4 100 3 never paints the border line.
bool strictlyBetween(double value, int low, int high) {
    return value > low && value < high && whole(value) > low && whole(value) < high;
}

}  // namespace

ParsedEntry parsePatternEntry(std::string_view entry) {
    ParsedEntry parsed;
    // With one blank appended, everything up to the first blank goes: the kind letter and
    // whatever is joined to it. Without a blank in the text nothing is left.
    std::size_t blank = entry.find(' ');
    if (blank == std::string_view::npos) return parsed;
    std::string_view rest = entry.substr(blank + 1);
    for (;;) {
        std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        if (++parsed.fieldCount == 6) break;
        std::size_t end = rest.find(' ');
        std::string_view field = rest.substr(0, end);
        parsed.values[parsed.fieldCount] = decimalNumber(field);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return parsed;
}

namespace {

// An entry that passed the checks, in whole numbers; kind 0 for one that did not.
struct CheckedEntry {
    char kind = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0;
};

CheckedEntry checkedEntry(const ProgramState& state, std::string_view entry) {
    if (entry.empty()) return {};
    const char kind = entry[0];
    if (kind != 'P' && kind != 'L' && kind != 'F') return {};
    const ParsedEntry e = parsePatternEntry(entry);
    const double* v = e.values;
    const Arena& a = state.arena;
    if (kind == 'P') {
        if (e.fieldCount != 3 || !strictlyBetween(v[1], a.left, a.right) ||
            !strictlyBetween(v[2], a.top, a.bottom) || !(v[3] >= 0 && v[3] <= 15))
            return {};
        return {kind, whole(v[1]), whole(v[2]), whole(v[1]), whole(v[2]), whole(v[3])};
    }
    if (e.fieldCount != 5 || !strictlyBetween(v[1], a.left, a.right) || !strictlyBetween(v[3], a.left, a.right) ||
        !strictlyBetween(v[2], a.top, a.bottom) || !strictlyBetween(v[4], a.top, a.bottom) ||
        !(v[5] >= 0 && v[5] <= 15))
        return {};
    return {kind, whole(v[1]), whole(v[2]), whole(v[3]), whole(v[4]), whole(v[5])};
}

}  // namespace

bool drawPatternEntry(const ProgramState& state, Screen& screen, std::string_view entry) {
    const CheckedEntry e = checkedEntry(state, entry);
    if (e.kind == 'P') {
        screen.setPixel(e.x1, e.y1, e.colour);
        screen.touch();
        return true;
    }
    if (e.kind == 'L') {
        screen.line(e.x1, e.y1, e.x2, e.y2, e.colour);
        return true;
    }
    if (e.kind != 'F') return false;
    // A fill paints its rows one by one from the first corner's row towards the second's; with
    // both corners on one row it paints that row.
    int step = e.y2 > e.y1 ? 1 : -1;
    for (int y = e.y1;; y += step) {
        screen.line(e.x1, y, e.x2, y, e.colour);
        if (y == e.y2) break;
    }
    return true;
}

std::int64_t patternEntryPixels(const ProgramState& state, std::string_view entry) {
    const CheckedEntry e = checkedEntry(state, entry);
    const std::int64_t width = std::abs(e.x2 - e.x1) + 1, height = std::abs(e.y2 - e.y1) + 1;
    switch (e.kind) {
        case 'P': return 1;
        case 'L': return std::max(width, height);
        case 'F': return width * height;
        default: return 0;
    }
}

void paintPatternLines(const ProgramState& state, Screen& screen, std::string_view lines) {
    LineReader reader(lines);
    while (!reader.atEnd()) drawPatternEntry(state, screen, reader.next());
}

void recallStartPattern(ProgramState& state, Screen& screen) {
    if (state.patternCount < 1 || state.patternCount > maxPatternEntries) {
        state.patternOnScreen = 0;
        return;
    }
    for (int k = 1; k <= state.patternCount; ++k) drawPatternEntry(state, screen, state.startPattern.patternEntries[k]);
    state.patternOnScreen = 1;
}

}  // namespace virn
