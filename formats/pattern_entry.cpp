// Pattern entries: splitting the text into numbers, the checks, drawing points, lines and fills,
// and painting the whole start pattern.
#include "formats/pattern_entry.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/rule_set.h"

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

bool drawPatternEntry(const ProgramState& state, Screen& screen, std::string_view entry) {
    if (entry.empty()) return false;
    char kind = entry[0];
    if (kind != 'P' && kind != 'L' && kind != 'F') return false;
    ParsedEntry e = parsePatternEntry(entry);
    const double* v = e.values;
    const Arena& a = state.arena;
    if (kind == 'P') {
        if (e.fieldCount != 3 || !strictlyBetween(v[1], a.left, a.right) ||
            !strictlyBetween(v[2], a.top, a.bottom) || !(v[3] >= 0 && v[3] <= 15))
            return false;
        screen.setPixel(whole(v[1]), whole(v[2]), whole(v[3]));
        screen.touch();
        return true;
    }
    if (e.fieldCount != 5 || !strictlyBetween(v[1], a.left, a.right) || !strictlyBetween(v[3], a.left, a.right) ||
        !strictlyBetween(v[2], a.top, a.bottom) || !strictlyBetween(v[4], a.top, a.bottom) ||
        !(v[5] >= 0 && v[5] <= 15))
        return false;
    int x1 = whole(v[1]), y1 = whole(v[2]), x2 = whole(v[3]), y2 = whole(v[4]), c = whole(v[5]);
    if (kind == 'L') {
        screen.line(x1, y1, x2, y2, c);
        return true;
    }
    // A fill paints its rows one by one from the first corner's row towards the second's; with
    // both corners on one row it paints that row.
    int step = y2 > y1 ? 1 : -1;
    for (int y = y1;; y += step) {
        screen.line(x1, y, x2, y, c);
        if (y == y2) break;
    }
    return true;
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
