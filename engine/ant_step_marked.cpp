// The ant step over a marked border: the guard that marks the border and puts it back, the
// many-ant forms on words (the native build's loop, and the leaf loop that the page's WebAssembly
// runs) and the one-ant form on a pointer. How they came to be is told at the top of
// engine/ant_step.cpp.
//
// Nothing reads the screen while the border is marked: the guard lives inside one stepPasses
// call, which never calls the platform (no poll, no wait, no present), and the window presents
// only from its polls, its waits and present() itself, all between calls. stepAnts, the form
// that waits after each ant and so may present, never marks. Each atlas worker steps on a
// screen of its own. The signal handlers and the window's display-loss handlers only set flags,
// and virn-render's interruption is thrown from the replay's progress report, between calls; a
// throw from inside a call would still find the border put back by the guard.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/ant_step_forms.h"

namespace virn {

namespace {

std::int64_t stepOffset(int heading, int width) { return std::int64_t(headingStepY[heading]) * width + headingStepX[heading]; }

// The side of the border line that the cell at `at` lies on, corners aside, or -1 for any other
// cell. Taken at every wrap, so the row is found by a multiply by the width's reciprocal (exact
// for offsets and widths below 2^32) instead of a division.
int borderSide(const StepPlan& plan, std::uint64_t at) {
    using Wide = unsigned __int128;
    const std::int64_t y = std::int64_t(Wide(plan.border.widthReciprocal) * at >> 64);
    const std::int64_t x = std::int64_t(at) - y * plan.width;
    const Arena& a = plan.arena;
    const bool alongX = x > a.left && x < a.right, alongY = y > a.top && y < a.bottom;
    if (alongX && y == a.top) return 0;
    if (alongY && x == a.right) return 1;
    if (alongX && y == a.bottom) return 2;
    if (alongY && x == a.left) return 3;
    return -1;
}

}  // namespace

// ---- The border and its tables ------------------------------------------------------------------

template <class Visit>
void BorderGuard::eachBorderCell(Visit visit) const {
    const Arena& a = plan_.arena;
    const std::ptrdiff_t width = plan_.width;
    std::size_t k = 0;
    for (std::ptrdiff_t x = a.left + 1; x < a.right; ++x) visit(k++, a.top * width + x, 0);
    for (std::ptrdiff_t y = a.top + 1; y < a.bottom; ++y) visit(k++, y * width + a.right, 1);
    for (std::ptrdiff_t x = a.left + 1; x < a.right; ++x) visit(k++, a.bottom * width + x, 2);
    for (std::ptrdiff_t y = a.top + 1; y < a.bottom; ++y) visit(k++, y * width + a.left, 3);
}

BorderGuard::BorderGuard(const StepPlan& plan) : plan_(plan) {
    std::uint8_t* const pixels = plan.pixels;
    std::uint8_t* const saved = plan.border.saved;
    eachBorderCell([&](std::size_t k, std::ptrdiff_t at, int side) {
        saved[k] = pixels[at];
        pixels[at] = std::uint8_t(borderMark + side);
    });
}

BorderGuard::~BorderGuard() {
    std::uint8_t* const pixels = plan_.pixels;
    const std::uint8_t* const saved = plan_.border.saved;
    eachBorderCell([&](std::size_t k, std::ptrdiff_t at, int) { pixels[at] = saved[k]; });
}

void makeBorderTables(StepPlan& plan, int screenHeight) {
    BorderTables& t = plan.border;
    const Arena& a = plan.arena;
    const std::int64_t innerWidth = a.right - a.left - 1, innerHeight = a.bottom - a.top - 1;
    // The words keep a cell's offset in 32 bits, and the border is kept in a table of its own.
    t.fit = plan.tablesFit && std::int64_t(plan.width) * screenHeight < (std::int64_t(1) << 31) &&
            2 * (innerWidth + innerHeight) <= std::int64_t(maxBorderCells);
    if (!t.fit) return;
    const int width = plan.width;
    t.wrap[0] = innerHeight * width;
    t.wrap[1] = -innerWidth;
    t.wrap[2] = -innerHeight * width;
    t.wrap[3] = innerWidth;
    t.widthReciprocal = ~std::uint64_t(0) / std::uint64_t(width) + 1;
    const int used = std::min(plan.ruleCount, plan.antCount);
    for (int r = 1; r <= used; ++r)
        for (int h = 0; h < 4; ++h)
            for (int c = 0; c < markedColours; ++c) {
                const unsigned move = plan.moves[r][c];
                const int next = (h + int(move >> 4)) & 3;
                const std::int64_t turn = (std::int64_t(next) - h) * (std::int64_t(1) << wordHeadingShift);
                const std::size_t k = (std::size_t(r) * 4 + std::size_t(h)) * markedColours + std::size_t(c);
                t.adds[k] = std::uint64_t(turn + stepOffset(next, width));
                t.nexts[k] = std::uint8_t(move & 15);
            }
    if (plan.antCount != 1) return;
    for (int h = 0; h < 4; ++h)
        for (int c = 0; c < markedColours; ++c) {
            const unsigned move = plan.moves[1][c];
            const int next = (h + int(move >> 4)) & 3;
            t.single[h * markedColours + c] =
                PointerMove{std::int32_t(stepOffset(next, width)), std::uint16_t(next * markedColours),
                            std::uint8_t(move & 15), std::uint8_t(next)};
        }
}

namespace antstep {

namespace {

// ---- Many ants as words -------------------------------------------------------------------------

// Where the halves of an ant's word point. Where pointers have 32 bits (the page's WebAssembly)
// both are addresses: the low half the cell's, the high half that of the entry of the colour table
// for colour 0 of the ant's rule and heading, so that a step adds no base to either. Elsewhere the
// low half is the cell's offset in the field and the high half the entry's index. The adds to the
// word are the same in both.
struct WordPlaces {
    static constexpr bool byAddress = sizeof(std::uintptr_t) == 4;
    std::uint8_t* pixels;
    const std::uint64_t* adds;
    const std::uint8_t* nexts;
    // By address: an add's address from its entry's in nexts, 8 x that plus this, in 32 bits.
    std::uint32_t addsFromNexts;

    explicit WordPlaces(const StepPlan& plan)
        : pixels(plan.pixels), adds(plan.border.adds), nexts(plan.border.nexts),
          addsFromNexts(std::uint32_t(reinterpret_cast<std::uintptr_t>(adds)) -
                        8 * std::uint32_t(reinterpret_cast<std::uintptr_t>(nexts))) {}

    std::uint8_t* cell(std::uint64_t word) const {
        if constexpr (byAddress) return reinterpret_cast<std::uint8_t*>(std::uintptr_t(std::uint32_t(word)));
        else return pixels + std::uint32_t(word);
    }
    std::uint64_t offset(std::uint64_t word) const { return std::uint64_t(cell(word) - pixels); }
    // The word of the cell at `offset` and the entry of index `k`.
    std::uint64_t wordOf(std::uint64_t offset, std::size_t k) const {
        if constexpr (byAddress)
            return std::uint64_t(reinterpret_cast<std::uintptr_t>(nexts + k)) << 32 |
                   std::uint32_t(reinterpret_cast<std::uintptr_t>(pixels + offset));
        else return std::uint64_t(k) << 32 | offset;
    }
    std::size_t index(std::uint64_t word) const {
        if constexpr (byAddress) return std::uint32_t(word >> 32) - std::uint32_t(reinterpret_cast<std::uintptr_t>(nexts));
        else return std::uint32_t(word >> 32);
    }
    // The entry of colour c below 16 for the word, as its place, and what it holds.
    std::size_t entry(std::uint64_t word, unsigned c) const { return std::size_t(word >> 32) + c; }
    std::uint8_t next(std::size_t entry) const {
        if constexpr (byAddress) return *reinterpret_cast<const std::uint8_t*>(std::uintptr_t(entry));
        else return nexts[entry];
    }
    std::uint64_t add(std::size_t entry) const {
        if constexpr (byAddress) return *reinterpret_cast<const std::uint64_t*>(std::uintptr_t(8 * std::uint32_t(entry) + addsFromNexts));
        else return adds[entry];
    }
};

std::uint64_t wordOf(const StepPlan& plan, const WordPlaces& places, int i) {
    const Ant& ant = plan.ants[i];
    const std::size_t rule = std::size_t((i - 1) % plan.ruleCount + 1);
    return places.wordOf(std::uint64_t(std::int64_t(ant.y) * plan.width + ant.x),
                         (rule * 4 + std::size_t(ant.heading & 3)) * markedColours);
}

int headingOf(const WordPlaces& places, std::uint64_t word) { return int(places.index(word) / markedColours) & 3; }

// The move by the full table, for a colour of 16 and above that an edited picture put inside the
// arena.
std::uint64_t movedByFullTable(const StepPlan& plan, const WordPlaces& places, std::uint8_t* cell, std::uint64_t word,
                               const std::uint8_t* moves) {
    const unsigned move = moves[*cell];
    *cell = std::uint8_t(move & 15);
    const int heading = headingOf(places, word), next = (heading + int(move >> 4)) & 3;
    // Each half stays within its table or field, so the adds carry nothing from one to the other.
    const std::int64_t turn = (std::int64_t(next) - heading) * (std::int64_t(1) << wordHeadingShift);
    return word + std::uint64_t(turn + stepOffset(next, plan.width));
}

// Ant i's move when its cell reads 16 or above: on the border it wraps and reads again.
[[gnu::noinline]] std::uint64_t unusualMove(const StepPlan& plan, const WordPlaces& places, std::uint64_t word, int i) {
    for (;;) {
        std::uint8_t* const cell = places.cell(word);
        const unsigned c = *cell;
        if (c < markedColours) {
            const std::size_t entry = places.entry(word, c);
            *cell = places.next(entry);
            return word + places.add(entry);
        }
        const int side = c >= borderMark ? borderSide(plan, places.offset(word)) : -1;
        if (side < 0) return movedByFullTable(plan, places, cell, word, plan.antMoves[i]);
        word += std::uint64_t(plan.border.wrap[side]);
    }
}

// Whether an ant stands on the border, when the cells the ants stepped onto, or-ed, make `seen`. A
// mark seen may also be an edited picture's colour inside: only a border cell counts.
bool seenOnBorder(const StepPlan& plan, const WordPlaces& places, const std::uint64_t* words, unsigned seen) {
    if (seen < borderMark) return false;
    for (int j = 1; j <= plan.antCount; ++j)
        if (*places.cell(words[j]) >= borderMark && borderSide(plan, places.offset(words[j])) >= 0) return true;
    return false;
}

// Every ant `passes` times, or, `watch`ing the walls, until the first pass after which an ant
// stands on the border. One rule or many, the loop is the same: the rule is in the word.
template <bool watch>
long markedPasses(const StepPlan& plan, std::uint64_t* words, long passes) {
    const WordPlaces places(plan);
    const int count = plan.antCount;
    unsigned seen = 0;
    const auto move = [&](int i) [[gnu::always_inline]] {
        std::uint64_t word = words[i];
        std::uint8_t* const cell = places.cell(word);
        const unsigned c = *cell;
        if (c >= markedColours) [[unlikely]] {
            word = unusualMove(plan, places, word, i);
        } else {
            // Both loads before the store, which may alias anything.
            const std::size_t entry = places.entry(word, c);
            const std::uint64_t add = places.add(entry);
            const std::uint8_t next = places.next(entry);
            *cell = next;
            word += add;
        }
        words[i] = word;
        if constexpr (watch) seen |= *places.cell(word);
    };
    long done = 0;
    while (done < passes) {
        seen = 0;
        // Two ants a round of the loop, one after the other as ever: the loop's own count and
        // branch are a tenth of the work of an ant-step.
        int i = 1;
        for (; i < count; i += 2) {
            move(i);
            move(i + 1);
        }
        if (i == count) move(i);
        ++done;
        if constexpr (watch) {
            if (seenOnBorder(plan, places, words, seen)) return done;
        }
    }
    return done;
}

// The same passes by a loop that calls nothing and counts nothing: after the last ant's word
// comes one on a border cell, whose mark ends the loop as an unusual colour does; the loop
// leaves, and for an ant's unusual move comes back after it. In WebAssembly the browser's
// compiler then keeps the loop's values in registers, which the call in the loop above makes it
// spill and reload at every step. Requires room for that word after the ants'.
template <bool watch>
long leafPasses(const StepPlan& plan, std::uint64_t* words, long passes) {
    const WordPlaces places(plan);
    std::uint64_t* const first = words + 1;
    std::uint64_t* const last = words + plan.antCount;
    const Arena& a = plan.arena;
    last[1] = places.wordOf(std::uint64_t(a.top) * std::uint64_t(plan.width) + std::uint64_t(a.left + 1), 0);
    long done = 0;
    while (done < passes) {
        unsigned seen = 0;
        std::uint64_t* at = first;
        for (;;) {
            for (;;) {
                const std::uint64_t word = *at;
                std::uint8_t* const cell = places.cell(word);
                const unsigned c = *cell;
                if (c >= markedColours) [[unlikely]] break;
                const std::size_t entry = places.entry(word, c);
                const std::uint64_t add = places.add(entry);
                const std::uint8_t next = places.next(entry);
                *cell = next;
                *at++ = word + add;
                if constexpr (watch) seen |= *places.cell(word + add);
            }
            if (at > last) break;
            *at = unusualMove(plan, places, *at, int(at - words));
            if constexpr (watch) seen |= *places.cell(*at);
            ++at;
        }
        ++done;
        if constexpr (watch) {
            if (seenOnBorder(plan, places, words, seen)) return done;
        }
    }
    return done;
}

// The ants back from words; those that stepped onto the border in the last pass wrap now, which
// is that pass's wall hit.
int antsFromWords(const StepPlan& plan, const std::uint64_t* words) {
    const WordPlaces places(plan);
    int wallHit = 0;
    for (int i = 1; i <= plan.antCount; ++i) {
        std::uint64_t at = places.offset(words[i]);
        if (plan.pixels[at] >= borderMark)
            if (const int side = borderSide(plan, at); side >= 0) {
                at = std::uint64_t(std::int64_t(at) + plan.border.wrap[side]);
                wallHit = 1;
            }
        plan.ants[i] = Ant{int(at % std::uint64_t(plan.width)), int(at / std::uint64_t(plan.width)),
                           headingOf(places, words[i])};
    }
    return wallHit;
}

template <long (*watching)(const StepPlan&, std::uint64_t*, long), long (*plain)(const StepPlan&, std::uint64_t*, long)>
long wordPasses(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    const WordPlaces places(plan);
    std::uint64_t words[maxAnts + 2];  // and the leaf form's word after the last ant's
    for (int i = 1; i <= plan.antCount; ++i) words[i] = wordOf(plan, places, i);
    const long done = stopAtWall ? watching(plan, words, passes) : plain(plan, words, passes);
    wallHit = antsFromWords(plan, words);
    return done;
}

}  // namespace

long manyAntsMarked(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    if constexpr (WordPlaces::byAddress) return manyAntsLeaf(plan, passes, stopAtWall, wallHit);
    else return wordPasses<markedPasses<true>, markedPasses<false>>(plan, passes, stopAtWall, wallHit);
}

long manyAntsLeaf(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    return wordPasses<leafPasses<true>, leafPasses<false>>(plan, passes, stopAtWall, wallHit);
}

// ---- One ant on a pointer -----------------------------------------------------------------------

// The chain from one cell to the next is the cell's load, the row entry's load and an add; the
// mark test hangs off it as a branch that is almost never taken.
long singleAntPointer(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    const BorderTables& t = plan.border;
    Ant& ant = plan.ants[1];
    std::uint8_t* const pixels = plan.pixels;
    const PointerMove* const rows = t.single;
    std::uint8_t* cell = pixels + std::ptrdiff_t(ant.y) * plan.width + ant.x;
    int heading = ant.heading & 3;
    const PointerMove* row = rows + heading * markedColours;
    long done = 0;
    while (done < passes) {
        const unsigned c = *cell;
        if (c >= markedColours) [[unlikely]] {
            const int side = c >= borderMark ? borderSide(plan, std::uint64_t(cell - pixels)) : -1;
            if (side >= 0) {
                if (stopAtWall) break;  // the last pass wrapped: the wrap is made below
                cell += t.wrap[side];
                continue;
            }
            const unsigned move = plan.antMoves[1][c];
            *cell = std::uint8_t(move & 15);
            heading = (int(row - rows) / markedColours + int(move >> 4)) & 3;
            cell += stepOffset(heading, plan.width);
            row = rows + heading * markedColours;
            ++done;
            continue;
        }
        const PointerMove& move = row[c];
        const std::int32_t offset = move.offset;
        const unsigned next = move.row;
        *cell = move.colour;
        cell += offset;
        row = rows + next;
        ++done;
    }
    int hit = 0;
    std::uint64_t at = std::uint64_t(cell - pixels);
    if (*cell >= borderMark)
        if (const int side = borderSide(plan, at); side >= 0) {
            at = std::uint64_t(std::int64_t(at) + t.wrap[side]);
            hit = 1;
        }
    ant = Ant{int(at % std::uint64_t(plan.width)), int(at / std::uint64_t(plan.width)), int(row - rows) / markedColours};
    wallHit = hit;
    return done;
}

}  // namespace antstep

}  // namespace virn
