// The unbounded field: the pages, the table that finds them, the ant's loop and the crossing of a
// page edge.
#include "engine/unbounded_field.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace virn {

namespace {

// A cell holds 0 until the ant first leaves it, then 1 + its state: so the visited cells can be
// counted afterwards at no cost to the step. The border holds the sentinel.
constexpr std::uint8_t sentinel = 0xff;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::uint64_t mixKey(std::int64_t px, std::int64_t py) {
    std::uint64_t k = std::uint64_t(px) * 0x9e3779b97f4a7c15ull ^ std::uint64_t(py) * 0xc2b2ae3d27d4eb4full;
    return k ^ (k >> 29);
}

}  // namespace

struct UnboundedField::Page {
    std::uint8_t cells[pageStride * pageStride];
    Page* neighbour[4] = {};  // by heading: above, right, below, left; null until looked up
    std::int64_t px = 0, py = 0;
};

// Open addressing by page coordinates; doubles when half full, which happens only as pages are
// entered, never within a move.
struct UnboundedField::PageTable {
    std::vector<Page*> slots = std::vector<Page*>(64, nullptr);
    std::size_t count = 0;

    Page** find(std::int64_t px, std::int64_t py) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = mixKey(px, py) & mask;; i = (i + 1) & mask) {
            Page*& slot = slots[i];
            if (!slot || (slot->px == px && slot->py == py)) return &slot;
        }
    }
    void grow() {
        std::vector<Page*> old(slots.size() * 2, nullptr);
        old.swap(slots);
        for (Page* page : old)
            if (page) *find(page->px, page->py) = page;
    }
};

bool UnboundedField::validRule(std::string_view rule) {
    if (rule.size() < 2 || rule.size() > 16) return false;
    return std::all_of(rule.begin(), rule.end(), [](char c) { return c == 'L' || c == 'R' || c == 'F' || c == 'B'; });
}

UnboundedField::UnboundedField(std::string_view rule, std::size_t memoryBytes)
    : UnboundedField(letterTurmite(rule), memoryBytes) {}

// A letter rule runs on the tables of one state by code; any other table on its entries by
// internal state and code. A cell never visited (code 0) moves as one left in state 0 (code 1).
UnboundedField::UnboundedField(const Turmite& table, std::size_t memoryBytes, const RandomStart& start)
    : rule_(table), start_(start), memoryBytes_(memoryBytes), table_(std::make_unique<PageTable>()) {
    states_ = table.colours;
    if (turmiteLetters(table).empty()) entries_.resize(std::size_t(table.states) * codesPerState);
    for (int q = 0; q < table.states; ++q)
        for (int c = 0; c < table.colours; ++c) {
            const TurmiteMove& m = table.at(q, c);
            for (int code : {1 + c, c == 0 ? 0 : -1}) {
                if (code < 0) continue;
                if (!letterRule()) {
                    entries_[std::size_t(q * codesPerState + code)] = {std::uint8_t(1 + m.write), m.turn,
                                                                       std::uint8_t(q << 4 | c),
                                                                       std::uint16_t(m.next * codesPerState)};
                    continue;
                }
                turn_[code] = m.turn;
                next_[code] = std::uint8_t(1 + m.write);
            }
        }
    bytesUsed_ = table_->slots.size() * sizeof(Page*);
    placeAtStart();
    if (page_) paintStart();
}

void UnboundedField::placeAtStart() {
    page_ = pages_.empty() ? pageAt(0, 0, true) : pages_.front().get();
    if (page_) cell_ = page_->cells + (1 + pageOrigin) * pageStride + 1 + pageOrigin;
    heading_ = 0;
    base_ = 0;
}

// The square of random colours, each cell written as one that holds its colour.
bool UnboundedField::paintStart() {
    const std::int64_t first = startBoxFirst(start_.box);
    for (std::int64_t y = first; y < first + start_.box; ++y)
        for (std::int64_t x = first; x < first + start_.box; ++x) {
            const std::int64_t gx = x + pageOrigin, gy = y + pageOrigin;
            const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
            Page* page = pageAt(px, py, true);
            if (!page) return false;
            page->cells[(gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1] =
                std::uint8_t(1 + startColour(start_, x, y, states_));
        }
    return true;
}

UnboundedField::~UnboundedField() = default;

UnboundedField::Page* UnboundedField::pageAt(std::int64_t px, std::int64_t py, bool create) {
    Page** slot = table_->find(px, py);
    if (*slot || !create) return *slot;
    std::size_t cost = sizeof(Page);
    const bool growing = (table_->count + 1) * 2 > table_->slots.size();
    if (growing) cost += table_->slots.size() * sizeof(Page*) * 2;
    if (bytesUsed_ + cost > memoryBytes_) return outOfMemory_ = true, nullptr;
    auto page = std::unique_ptr<Page>(new (std::nothrow) Page);
    if (!page) return outOfMemory_ = true, nullptr;
    std::memset(page->cells, 0, sizeof page->cells);
    for (int i = 0; i < pageStride; ++i) {
        page->cells[i] = page->cells[(pageStride - 1) * pageStride + i] = sentinel;
        page->cells[i * pageStride] = page->cells[i * pageStride + pageStride - 1] = sentinel;
    }
    page->px = px, page->py = py;
    if (growing) {
        bytesUsed_ += table_->slots.size() * sizeof(Page*);
        table_->grow();
        slot = table_->find(px, py);
    }
    *slot = page.get();
    ++table_->count;
    bytesUsed_ += sizeof(Page);
    const std::int64_t left = px * pageSide - pageOrigin, top = py * pageSide - pageOrigin;
    const GridBox box{left, top, left + pageSide - 1, top + pageSide - 1};
    if (pages_.empty()) pageBox_ = box;
    pageBox_ = {std::min(pageBox_.left, box.left), std::min(pageBox_.top, box.top),
                std::max(pageBox_.right, box.right), std::max(pageBox_.bottom, box.bottom)};
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

// The ant stands on a border cell: the same cell is an interior one of the neighbouring page.
bool UnboundedField::enterNeighbour() {
    const std::ptrdiff_t offset = cell_ - page_->cells;
    int row = int(offset / pageStride), col = int(offset % pageStride);
    int side = row == 0 ? 0 : col == pageStride - 1 ? 1 : row == pageStride - 1 ? 2 : 3;
    Page*& known = page_->neighbour[side];
    Page* next = known;
    if (!next) {
        next = pageAt(page_->px + headingStepX[side], page_->py + headingStepY[side], true);
        if (!next) return false;
        known = next;
        next->neighbour[(side + 2) & 3] = page_;
    }
    if (side == 0) row = pageSide;
    if (side == 2) row = 1;
    if (side == 1) col = 1;
    if (side == 3) col = pageSide;
    page_ = next;
    cell_ = next->cells + row * pageStride + col;
    return true;
}

namespace {

constexpr std::ptrdiff_t stepOffset(int heading) {
    return heading == 0 ? -UnboundedField::pageStride : heading == 1 ? 1 : heading == 2 ? UnboundedField::pageStride : -1;
}

// The ant's loop between page edges, in locals: read, turn, write, step. A border cell reads as
// the sentinel and ends it before the move, which the caller then makes from the next page.
//
// The heading is not a variable but the place in the code: one copy of the move per heading,
// each ending in a branch on the turn straight to the copy of the new heading. The processor then
// predicts each turn from its own copy's history and never waits for a heading to be computed
// before it reads the next cell, which makes this loop about twice as fast as one branch on a
// computed heading in chaos.
template <bool logging>
[[gnu::always_inline]] inline std::int64_t movesInPage(std::uint8_t*& cell, int& heading, std::int64_t made,
                                                       std::int64_t count, const std::uint8_t* turn,
                                                       const std::uint8_t* next, std::uint8_t* steps) {
    std::uint8_t* p = cell;
#define VIRN_TURN_TO(NEW)                                 \
    {                                                     \
        if constexpr (logging) steps[made] = NEW;         \
        ++made;                                           \
        p += stepOffset(NEW);                             \
        goto heading##NEW;                                \
    }
#define VIRN_MOVE_HEADING(H, AHEAD, RIGHT, BACK, LEFT)    \
    heading##H : {                                        \
        const unsigned code = *p;                         \
        if (made >= count || code == sentinel) [[unlikely]] { \
            heading = H;                                  \
            goto done;                                    \
        }                                                 \
        const unsigned t = turn[code];                    \
        *p = next[code];                                  \
        switch (t) {                                      \
            case 0: VIRN_TURN_TO(AHEAD)                   \
            case 1: VIRN_TURN_TO(RIGHT)                   \
            case 2: VIRN_TURN_TO(BACK)                    \
            default: VIRN_TURN_TO(LEFT)                   \
        }                                                 \
    }
    switch (heading) {
        case 0: goto heading0;
        case 1: goto heading1;
        case 2: goto heading2;
        default: goto heading3;
    }
    VIRN_MOVE_HEADING(0, 0, 1, 2, 3)
    VIRN_MOVE_HEADING(1, 1, 2, 3, 0)
    VIRN_MOVE_HEADING(2, 2, 3, 0, 1)
    VIRN_MOVE_HEADING(3, 3, 0, 1, 2)
#undef VIRN_MOVE_HEADING
#undef VIRN_TURN_TO
done:
    cell = p;
    return made;
}

// A turmite's loop, in the same form: the entry of the internal state and the cell's code gives
// the code to write, the turn and the next internal state, which is an offset into the entries.
template <bool logging, bool logReads, typename Entry>
[[gnu::always_inline]] inline std::int64_t turmiteMovesInPage(std::uint8_t*& cell, int& heading, int& base,
                                                              std::int64_t made, std::int64_t count,
                                                              const Entry* entries, std::uint8_t* steps,
                                                              std::uint8_t* reads) {
    std::uint8_t* p = cell;
    int b = base;
#define VIRN_TURN_TO(NEW)                                 \
    {                                                     \
        if constexpr (logging) steps[made] = NEW;         \
        ++made;                                           \
        p += stepOffset(NEW);                             \
        goto heading##NEW;                                \
    }
#define VIRN_MOVE_HEADING(H, AHEAD, RIGHT, BACK, LEFT)    \
    heading##H : {                                        \
        const unsigned code = *p;                         \
        if (made >= count || code == sentinel) [[unlikely]] { \
            heading = H;                                  \
            goto done;                                    \
        }                                                 \
        const Entry e = entries[b + code];                \
        if constexpr (logReads) reads[made] = e.read;     \
        *p = e.code;                                      \
        b = e.nextBase;                                   \
        switch (e.turn) {                                 \
            case 0: VIRN_TURN_TO(AHEAD)                   \
            case 1: VIRN_TURN_TO(RIGHT)                   \
            case 2: VIRN_TURN_TO(BACK)                    \
            default: VIRN_TURN_TO(LEFT)                   \
        }                                                 \
    }
    switch (heading) {
        case 0: goto heading0;
        case 1: goto heading1;
        case 2: goto heading2;
        default: goto heading3;
    }
    VIRN_MOVE_HEADING(0, 0, 1, 2, 3)
    VIRN_MOVE_HEADING(1, 1, 2, 3, 0)
    VIRN_MOVE_HEADING(2, 2, 3, 0, 1)
    VIRN_MOVE_HEADING(3, 3, 0, 1, 2)
#undef VIRN_MOVE_HEADING
#undef VIRN_TURN_TO
done:
    cell = p;
    base = b;
    return made;
}

}  // namespace

std::int64_t UnboundedField::move(std::int64_t count, std::uint8_t* steps, std::uint8_t* reads) {
    if (!page_ || count <= 0) return 0;
    std::int64_t made = 0;
    std::uint8_t* p = cell_;
    int h = heading_;
    for (;;) {
        if (!letterRule() && reads)
            made = turmiteMovesInPage<true, true>(p, h, base_, made, count, entries_.data(), steps, reads);
        else if (!letterRule())
            made = steps ? turmiteMovesInPage<true, false>(p, h, base_, made, count, entries_.data(), steps, nullptr)
                         : turmiteMovesInPage<false, false>(p, h, base_, made, count, entries_.data(), nullptr, nullptr);
        else
            made = steps ? movesInPage<true>(p, h, made, count, turn_, next_, steps)
                         : movesInPage<false>(p, h, made, count, turn_, next_, nullptr);
        cell_ = p, heading_ = h;
        // A move onto the border enters the next page at once, even the last one: between
        // calls the ant stands on a cell of its own page, which visited() relies on.
        if ((*cell_ == sentinel && !enterNeighbour()) || made == count) break;
        p = cell_;
    }
    return made;
}

GridPoint UnboundedField::position() const {
    if (!page_) return {};
    const std::ptrdiff_t offset = cell_ - page_->cells;
    const std::int64_t row = offset / pageStride, col = offset % pageStride;
    return {page_->px * pageSide + col - 1 - pageOrigin, page_->py * pageSide + row - 1 - pageOrigin};
}

int UnboundedField::state(GridPoint p) const {
    const std::int64_t gx = p.x + pageOrigin, gy = p.y + pageOrigin;
    const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
    const Page* page = table_->find(px, py)[0];
    if (!page) return 0;
    const std::uint8_t code = page->cells[(gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1];
    return code == 0 ? 0 : code - 1;
}

// Row by row: a count of the nonzero codes (which the compiler vectorises), and the ends of a
// row only for the box.
UnboundedField::Visited UnboundedField::visited() const {
    Visited result;
    auto include = [&](GridBox box, std::int64_t cells) {
        result.box = result.cells == 0 ? box
                                       : GridBox{std::min(result.box.left, box.left), std::min(result.box.top, box.top),
                                                 std::max(result.box.right, box.right),
                                                 std::max(result.box.bottom, box.bottom)};
        result.cells += cells;
    };
    for (const auto& page : pages_) {
        const std::int64_t left = page->px * pageSide - pageOrigin - 1, top = page->py * pageSide - pageOrigin - 1;
        for (int row = 1; row <= pageSide; ++row) {
            const std::uint8_t* line = page->cells + row * pageStride;
            int count = 0;
            for (int col = 1; col <= pageSide; ++col) count += line[col] != 0;
            if (count == 0) continue;
            int first = 1, last = pageSide;
            while (line[first] == 0) ++first;
            while (line[last] == 0) --last;
            include({left + first, top + row, left + last, top + row}, count);
        }
    }
    // The ant stands on its present cell, which it may not have left yet, or on the border of a
    // page it could not enter, whose cells were never visited.
    if (page_ && (*cell_ == 0 || *cell_ == sentinel)) {
        const GridPoint here = position();
        include({here.x, here.y, here.x, here.y}, 1);
    }
    return result;
}

std::vector<GridBox> UnboundedField::pageBoxes() const {
    std::vector<GridBox> boxes;
    for (const auto& page : pages_) {
        const std::int64_t left = page->px * pageSide - pageOrigin, top = page->py * pageSide - pageOrigin;
        boxes.push_back({left, top, left + pageSide - 1, top + pageSide - 1});
    }
    return boxes;
}

void UnboundedField::rowStates(std::int64_t left, std::int64_t y, int count, std::uint8_t* states) const {
    const std::int64_t gx = left + pageOrigin, gy = y + pageOrigin;
    const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
    const Page* page = table_->find(px, py)[0];
    const std::uint8_t* codes = page ? page->cells + (gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1 : nullptr;
    for (int i = 0; i < count; ++i) states[i] = !codes || codes[i] == 0 ? 0 : std::uint8_t(codes[i] - 1);
}

void UnboundedField::restart() {
    for (const auto& page : pages_)
        for (int row = 1; row <= pageSide; ++row) std::memset(page->cells + row * pageStride + 1, 0, pageSide);
    if (pages_.empty()) return;
    outOfMemory_ = false;
    placeAtStart();
    paintStart();  // into pages the first run made
}

}  // namespace virn
