// The unbounded field: the pages, the hot pages and the cold ones, the ant's loops (a letter rule's
// and a turmite's), the crossing of a page edge, a random start's square, the return to the start
// and the moves undone (the page records and the compressor are in unbounded_field_pages.h, the
// field saved and restored in unbounded_field_saved.cpp). In this file, in order:
//   the field made, for a letter rule or a turmite, and a random start's square;
//   the hot pages and the cold ones: compression, the memory limit, the pages' list;
//   pages made and entered across an edge;
//   the loops: a letter rule's, a turmite's;
//   the return to the start, and the moves made and undone;
//   what the field tells: position, states, counts, the visited cells and the pages' boxes.
//
// Cold pages. A page the ant has not entered for coldAfter moves (2^24) is compressed the next
// time the ant crosses a page edge, unless it is the ant's own ground: most of its cells visited,
// or come back to after it went cold, as a chaotic ant does all the time. Such pages, and any page
// when the memory limit needs room, are compressed only for memory, oldest first; the ant's own
// page stays as it is. A page is made hot again, exactly as it was, when the ant comes back.
//
// Why LZ4. Measured on this machine over the pages of four fields (bytes a 64 KB page takes
// compressed, and microseconds to compress it, then to restore it):
//                              LZ4                      Zstandard, level 1
//   BRLL's trail at 7.5e9        390 B    3.7 /  1.9      111 B    7.9 /  2.4
//   RL's trail                  1233 B   11.5 /  3.4      391 B   42   / 14
//   LRRRRRLLR's texture         4735 B   35   /  8.9     2327 B   57   / 16
//   RLR's chaos                31701 B  114   / 47      12950 B  234   / 84
// A cold trail page costs its record (about 150 bytes) beside its contents either way, so a thin
// trail takes some 540 or 260 bytes for every 254 cells of its length instead of 64 KB, and the
// hot pages of a record rule's chaotic start outweigh the trail (BRLL at its proof: 1030 hot
// pages, 67 MB, of 91 MB held). LZ4 compresses and restores about twice as fast, which counts
// where the ant comes back to cold pages and where memory runs short. A smaller page would save
// little more on a thin trail and cost a fast ant its speed at the extra edges. With cold pages,
// BRLL is proven in 51 s at a peak resident size of 108 MB (4.9 GB before), and BFRB, from move
// 9.66e10, in 444 s at 102 MB (too-big in 20 GB before), each on one core.
#include "engine/unbounded_field.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/unbounded_field_pages.h"

namespace virn {

using namespace unbounded;

UnboundedField::Summary UnboundedField::summarize(const std::uint8_t* cells) {
    Summary s;
    for (int row = 1; row <= pageSide; ++row) {
        const std::uint8_t* line = cells + row * pageStride;
        const int count = visitedIn(line + 1, pageSide);
        if (count == 0) continue;
        if (s.settled && movedIn(line + 1, pageSide)) s.settled = false;
        int first = 1, last = pageSide;
        while (line[first] == 0) ++first;
        while (line[last] == 0) --last;
        if (s.cells == 0) s.top = std::int16_t(row), s.left = std::int16_t(first), s.right = std::int16_t(last);
        s.bottom = std::int16_t(row);
        s.left = std::min(s.left, std::int16_t(first));
        s.right = std::max(s.right, std::int16_t(last));
        s.cells += count;
    }
    return s;
}

std::string UnboundedField::packingName() { return std::string("LZ4 ") + LZ4_versionString(); }

std::size_t UnboundedField::hotPageBytes() { return heldFor(sizeof(Cells)); }

bool UnboundedField::validRule(std::string_view rule) {
    if (rule.size() < 2 || rule.size() > 16) return false;
    return std::all_of(rule.begin(), rule.end(), [](char c) { return c == 'L' || c == 'R' || c == 'F' || c == 'B'; });
}

UnboundedField::UnboundedField(std::string_view rule, std::size_t memoryBytes, std::int64_t coldAfter)
    : UnboundedField(letterTurmite(rule), memoryBytes, {}, coldAfter) {}

// A letter rule runs on tables of one state by code; any other table on its entries by internal
// state and code. A cell never visited (code 0) moves as one left in state 0 (code 1).
UnboundedField::UnboundedField(const Turmite& table, std::size_t memoryBytes, const RandomStart& start,
                               std::int64_t coldAfter)
    : rule_(table), start_(start), memoryBytes_(memoryBytes), coldAfter_(coldAfter),
      table_(std::make_unique<PageTable>()) {
    states_ = table.colours;
    if (turmiteLetters(table).empty()) {
        entries_.resize(std::size_t(table.states) * codesPerState);
        entryReads_.resize(entries_.size());
    }
    for (int q = 0; q < table.states; ++q)
        for (int c = 0; c < table.colours; ++c) {
            const TurmiteMove& m = table.at(q, c);
            for (int code : {1 + c, c == 0 ? 0 : -1}) {
                if (code < 0) continue;
                read_[code] = std::uint8_t(c);
                if (letterRule()) {
                    turn_[code] = m.turn;
                    next_[code] = std::uint8_t(1 + m.write);
                } else {
                    entries_[std::size_t(q * codesPerState + code)] = entryOf(1 + m.write, m.turn, m.next);
                    entryReads_[std::size_t(q * codesPerState + code)] = std::uint8_t(q << 4 | c);
                }
            }
        }
    bytesUsed_ = table_->slots.size() * sizeof(Page*);
    page_ = pageAt(0, 0, true);
    if (!page_) return;
    cell_ = page_->hot->bytes + startOffset;
    *cell_ = startFlag;
    if (!paintStart()) return;
    reserveScratch();
}

// The square of random colours of a random start, each cell written as one that holds its
// colour (the start cell keeps its flag), in pages made for it.
bool UnboundedField::paintStart() {
    const std::int64_t first = startBoxFirst(start_.box);
    square_.resize(std::size_t(start_.box) * std::size_t(start_.box));
    bytesUsed_ += square_.size();
    for (std::int64_t y = first; y < first + start_.box; ++y)
        for (std::int64_t x = first; x < first + start_.box; ++x) {
            const std::int64_t gx = x + pageOrigin, gy = y + pageOrigin;
            const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
            Page* page = pageAt(px, py, true);
            if (!page) return false;
            const int colour = startColour(start_, x, y, states_);
            square_[std::size_t((y - first) * start_.box + x - first)] = std::uint8_t(colour);
            if (x == 0 && y == 0) startState_ = colour;
            std::uint8_t& code = page->hot->bytes[(gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1];
            code = std::uint8_t((code & startFlag) | (1 + colour));
        }
    return true;
}

// The state a cell of the page held before move 0: its colour in the start's square, or 0.
int UnboundedField::startStateAt(const Page& page, int offset) const {
    const std::int64_t first = startBoxFirst(start_.box);
    const std::int64_t x = page.px * pageSide - pageOrigin + offset % pageStride - 1 - first;
    const std::int64_t y = page.py * pageSide - pageOrigin + offset / pageStride - 1 - first;
    if (x < 0 || y < 0 || x >= start_.box || y >= start_.box) return 0;
    return square_[std::size_t(y * start_.box + x)];
}

UnboundedField::~UnboundedField() = default;

// The compressor's buffer, made once when the memory allows it.
void UnboundedField::reserveScratch() {
    const std::size_t cost = heldFor(packBound());
    if (!scratch_.empty() || bytesUsed_ + cost > memoryBytes_) return;
    scratch_.resize(packBound());
    bytesUsed_ += cost;
}

// Memory for `bytes` more, compressing the hot pages the ant left longest ago (never its own);
// each is tried once, since one that does not compress goes to the front.
bool UnboundedField::makeRoom(std::size_t bytes) {
    for (std::int64_t tries = hotCount_; bytesUsed_ + bytes > memoryBytes_; --tries) {
        Page* victim = oldest_ == page_ && page_ ? page_->newer : oldest_;
        if (tries <= 0 || !victim) return false;
        pack(*victim);
    }
    return true;
}

void UnboundedField::unlinkHot(Page& page) {
    (page.newer ? page.newer->older : newest_) = page.older;
    (page.older ? page.older->newer : oldest_) = page.newer;
    page.newer = page.older = nullptr;
}

// The ant enters the page: it goes to the front of the hot pages.
void UnboundedField::touch(Page& page) {
    page.lastHere = ticks_;
    if (newest_ == &page) return;
    if (page.newer) unlinkHot(page);
    page.older = newest_;
    (newest_ ? newest_->newer : oldest_) = &page;
    newest_ = &page;
}

// Compresses a hot page that is not the ant's. One that would not get smaller (or when the
// compressor's buffer cannot be had) stays hot and counts as visited now, so that it is not
// tried again soon.
bool UnboundedField::pack(Page& page) {
    reserveScratch();
    const std::size_t size = scratch_.empty() ? 0 : packCells(page.hot->bytes, scratch_.data(), scratch_.size());
    scratchOf_ = nullptr;
    if (size > 0 && heldFor(size) < hotPageBytes()) page.packed.reset(new (std::nothrow) std::uint8_t[size]);
    if (!page.packed) {
        touch(page);
        return false;
    }
    std::memcpy(page.packed.get(), scratch_.data(), size);
    page.packedSize = std::uint32_t(size);
    page.summary = summarize(page.hot->bytes);
    if (!square_.empty()) page.summary.settled = settledPage(page, page.hot->bytes);
    page.hot.reset();
    unlinkHot(page);
    --hotCount_, ++packs_;
    packedBytes_ += size;
    bytesUsed_ = bytesUsed_ - hotPageBytes() + heldFor(size);
    return true;
}

bool UnboundedField::makeHot(Page& page) {
    if (!makeRoom(hotPageBytes())) return false;
    auto cells = std::unique_ptr<Cells>(new (std::nothrow) Cells);
    if (!cells || !unpackCells(page.packed.get(), page.packedSize, cells->bytes)) return false;
    bytesUsed_ = bytesUsed_ + hotPageBytes() - heldFor(page.packedSize);
    packedBytes_ -= page.packedSize;
    page.hot = std::move(cells);
    page.packed.reset();
    page.packedSize = 0;
    // Moves undone pass each page of a trail once more, backwards: no sign of the ant's ground.
    if (!undoing_) page.keptHot = true;
    ++hotCount_, ++unpacks_;
    return true;
}

// The pages the ant has not entered for coldAfter moves, oldest first, except its own ground,
// which goes to the front.
void UnboundedField::coolDown() {
    for (std::int64_t tries = hotCount_; tries > 0 && oldest_ != page_ && ticks_ - oldest_->lastHere > coldAfter_; --tries) {
        Page& page = *oldest_;
        // The border's sentinels count as visited codes too.
        if (!page.keptHot && visitedIn(page.hot->bytes, pageBytes) - 4 * (pageStride - 1) > pageSide * pageSide / 2)
            page.keptHot = true;
        if (page.keptHot) touch(page);
        else pack(page);
    }
}

void UnboundedField::includeInBox(const Page& page) {
    const std::int64_t left = page.px * pageSide - pageOrigin, top = page.py * pageSide - pageOrigin;
    const GridBox box{left, top, left + pageSide - 1, top + pageSide - 1};
    if (pages_.size() == 1) pageBox_ = box;
    pageBox_ = {std::min(pageBox_.left, box.left), std::min(pageBox_.top, box.top),
                std::max(pageBox_.right, box.right), std::max(pageBox_.bottom, box.bottom)};
}

// A new record in the table and the pages' list, for a page whose cells the caller provides.
UnboundedField::Page* UnboundedField::addPage(std::int64_t px, std::int64_t py) {
    if (table_->growsOnNext()) {
        bytesUsed_ += table_->slots.size() * sizeof(Page*);
        table_->grow();
    }
    Page& page = pages_.emplace_back();
    page.px = px, page.py = py;
    page.index = std::int64_t(pages_.size()) - 1;
    *table_->find(px, py) = &page;
    ++table_->count;
    bytesUsed_ += sizeof(Page);
    includeInBox(page);
    return &page;
}

UnboundedField::Page* UnboundedField::pageAt(std::int64_t px, std::int64_t py, bool create) {
    Page* found = *table_->find(px, py);
    if (found || !create) return found;
    std::size_t cost = sizeof(Page) + hotPageBytes();
    if (table_->growsOnNext()) cost += table_->slots.size() * sizeof(Page*);
    if (!makeRoom(cost)) return outOfMemory_ = true, nullptr;
    auto cells = std::unique_ptr<Cells>(new (std::nothrow) Cells);
    if (!cells) return outOfMemory_ = true, nullptr;
    std::memset(cells->bytes, 0, sizeof cells->bytes);
    for (int i = 0; i < pageStride; ++i) {
        cells->bytes[i] = cells->bytes[(pageStride - 1) * pageStride + i] = sentinel;
        cells->bytes[i * pageStride] = cells->bytes[i * pageStride + pageStride - 1] = sentinel;
    }
    Page* page = addPage(px, py);
    page->hot = std::move(cells);
    ++hotCount_;
    bytesUsed_ += hotPageBytes();
    touch(*page);
    return page;
}

// The ant stands on a border cell: the same cell is an interior one of the neighbouring page.
bool UnboundedField::enterNeighbour() {
    const std::ptrdiff_t offset = cell_ - page_->hot->bytes;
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
    if (!next->hot && !makeHot(*next)) return outOfMemory_ = true, false;
    if (side == 0) row = pageSide;
    if (side == 2) row = 1;
    if (side == 1) col = 1;
    if (side == 3) col = pageSide;
    page_ = next;
    touch(*page_);
    cell_ = next->hot->bytes + row * pageStride + col;
    if (oldest_ != page_ && ticks_ - oldest_->lastHere > coldAfter_) coolDown();
    return true;
}

namespace {

constexpr std::ptrdiff_t stepOffset(int heading) {
    return heading == 0 ? -UnboundedField::pageStride : heading == 1 ? 1 : heading == 2 ? UnboundedField::pageStride : -1;
}

// The ant's loop between page edges, in locals: read, turn, write, step. A border cell (or the
// start cell) reads as a code from firstExitCode up and ends it before the move, which the caller
// then makes.
//
// The heading is not a variable but the place in the code: one copy of the move per heading,
// each ending in a branch on the turn straight to the copy of the new heading. The processor then
// predicts each turn from its own copy's history and never waits for a heading to be computed
// before it reads the next cell, which makes this loop about twice as fast as one branch on a
// computed heading in chaos.
//
// Both forms of the loop share the copies of the move, one a heading: VIRN_MOVE_BODY(code), which
// each form defines, writes the cell, notes what it read and names the turn `t` (0 ahead, 1
// right, 2 back, 3 left), and the copy then steps and goes on at the copy of the new heading.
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
        if (made >= count || code >= firstExitCode) [[unlikely]] { \
            heading = H;                                  \
            goto done;                                    \
        }                                                 \
        VIRN_MOVE_BODY(code)                              \
        switch (t) {                                      \
            case 0: VIRN_TURN_TO(AHEAD)                   \
            case 1: VIRN_TURN_TO(RIGHT)                   \
            case 2: VIRN_TURN_TO(BACK)                    \
            default: VIRN_TURN_TO(LEFT)                   \
        }                                                 \
    }
#define VIRN_EVERY_HEADING                                \
    switch (heading) {                                    \
        case 0: goto heading0;                            \
        case 1: goto heading1;                            \
        case 2: goto heading2;                            \
        default: goto heading3;                           \
    }                                                     \
    VIRN_MOVE_HEADING(0, 0, 1, 2, 3)                      \
    VIRN_MOVE_HEADING(1, 1, 2, 3, 0)                      \
    VIRN_MOVE_HEADING(2, 2, 3, 0, 1)                      \
    VIRN_MOVE_HEADING(3, 3, 0, 1, 2)

template <bool logging, bool logReads>
[[gnu::always_inline]] inline std::int64_t movesInPage(std::uint8_t*& cell, int& heading, std::int64_t made,
                                                       std::int64_t count, const std::uint8_t* turn,
                                                       const std::uint8_t* next, const std::uint8_t* read,
                                                       std::uint8_t* steps, std::uint8_t* reads) {
    std::uint8_t* p = cell;
#define VIRN_MOVE_BODY(code)                              \
    const unsigned t = turn[code];                        \
    if constexpr (logReads) reads[made] = read[code];     \
    *p = next[code];
    VIRN_EVERY_HEADING
#undef VIRN_MOVE_BODY
done:
    cell = p;
    return made;
}

// A turmite's loop, in the same form: the entry of the internal state and the cell's code gives
// the code to write, the turn and the next internal state, which is an offset into the entries.
template <bool logging, bool logReads>
[[gnu::always_inline]] inline std::int64_t turmiteMovesInPage(std::uint8_t*& cell, int& heading, int& base,
                                                              std::int64_t made, std::int64_t count,
                                                              const std::uint32_t* entries,
                                                              const std::uint8_t* entryReads, std::uint8_t* steps,
                                                              std::uint8_t* reads) {
    std::uint8_t* p = cell;
    int b = base;
#define VIRN_MOVE_BODY(code)                              \
    const std::uint32_t e = entries[b + code];            \
    if constexpr (logReads) reads[made] = entryReads[b + code]; \
    *p = std::uint8_t(e);                                 \
    b = int(e >> 16);                                     \
    const unsigned t = e >> 8 & 3;
    VIRN_EVERY_HEADING
#undef VIRN_MOVE_BODY
done:
    cell = p;
    base = b;
    return made;
}
#undef VIRN_EVERY_HEADING
#undef VIRN_MOVE_HEADING
#undef VIRN_TURN_TO

}  // namespace

// Every cell of a page's cells as it was before move 0 (in state 0, or in its colour of the
// start's square).
bool UnboundedField::settledPage(const Page& page, const std::uint8_t* cells) const {
    for (int row = 1; row <= pageSide; ++row)
        for (int col = 1; col <= pageSide; ++col)
            if (read_[cells[row * pageStride + col] & ~startFlag] != startStateAt(page, row * pageStride + col))
                return false;
    return true;
}

// Every cell as it was before move 0: the hot pages are read, the cold ones answer from their
// summary. The cell found otherwise last time is looked at first: an ant that comes by its start
// cell often (a symmetric grower does) seldom has its whole field read. Without a start's square
// a row is read at once for a cell off state 0.
bool UnboundedField::settled() const {
    auto asAtStart = [&](const Page& page, int at) {
        return read_[page.hot->bytes[at] & ~startFlag] == (square_.empty() ? 0 : startStateAt(page, at));
    };
    if (witness_) {
        if (!witness_->hot) {
            if (!witness_->summary.settled) return false;
        } else if (!asAtStart(*witness_, witnessAt_)) {
            return false;
        }
    }
    for (const Page& page : pages_) {
        if (!page.hot) {
            if (!page.summary.settled) return witness_ = &page, false;
            continue;
        }
        for (int row = 1; row <= pageSide; ++row) {
            const std::uint8_t* line = page.hot->bytes + row * pageStride;
            if (square_.empty() && !movedIn(line + 1, pageSide)) continue;
            int col = 1;
            while (col <= pageSide && asAtStart(page, row * pageStride + col)) ++col;
            if (col > pageSide) continue;
            witness_ = &page, witnessAt_ = row * pageStride + col;
            return false;
        }
    }
    return true;
}

// The ant stands on the start cell: is everything as before move 0?
void UnboundedField::checkStart() {
    if (moves_ > 0 && moves_ != wentOnAt_ && heading_ == 0 && base_ == 0 && read_[*cell_ & ~startFlag] == startState_ &&
        settled())
        backAtStart_ = true;
}

// One move off the start cell, by hand, keeping its flag.
std::int64_t UnboundedField::moveAtStart(std::uint8_t* steps, std::uint8_t* reads, std::int64_t made) {
    const unsigned code = *cell_ & ~startFlag;
    if (letterRule()) {
        if (reads) reads[made] = read_[code];
        heading_ = (heading_ + turn_[code]) & 3;
        *cell_ = std::uint8_t(next_[code] | startFlag);
    } else {
        const std::uint32_t e = entries_[std::size_t(base_) + code];
        if (reads) reads[made] = entryReads_[std::size_t(base_) + code];
        heading_ = int(heading_ + (e >> 8)) & 3;
        *cell_ = std::uint8_t(std::uint8_t(e) | startFlag);
        base_ = int(e >> 16);
    }
    if (steps) steps[made] = std::uint8_t(heading_);
    cell_ += stepOffset(heading_);
    ++moves_, ++ticks_;
    return made + 1;
}

// The loops that log what the ant read, and a turmite's: out of move(), which keeps a letter
// rule's plain loop in its own body as the fastest form.
[[gnu::noinline]] std::int64_t UnboundedField::movesUntilExit(std::uint8_t*& p, int& h, std::int64_t made,
                                                              std::int64_t count, std::uint8_t* steps,
                                                              std::uint8_t* reads) {
    if (letterRule()) return movesInPage<true, true>(p, h, made, count, turn_, next_, read_, steps, reads);
    const std::uint32_t* e = entries_.data();
    const std::uint8_t* r = entryReads_.data();
    if (reads) return turmiteMovesInPage<true, true>(p, h, base_, made, count, e, r, steps, reads);
    if (steps) return turmiteMovesInPage<true, false>(p, h, base_, made, count, e, r, steps, nullptr);
    return turmiteMovesInPage<false, false>(p, h, base_, made, count, e, r, nullptr, nullptr);
}

std::int64_t UnboundedField::move(std::int64_t count, std::uint8_t* steps, std::uint8_t* reads) {
    if (!page_ || count <= 0 || backAtStart_) return 0;
    if (!steps) reads = nullptr;
    std::int64_t made = 0;
    for (;;) {
        std::uint8_t* p = cell_;
        int h = heading_;
        const std::int64_t before = made;
        if (!letterRule() || reads)
            made = movesUntilExit(p, h, made, count, steps, reads);
        else
            made = steps ? movesInPage<true, false>(p, h, made, count, turn_, next_, read_, steps, nullptr)
                         : movesInPage<false, false>(p, h, made, count, turn_, next_, read_, nullptr, nullptr);
        cell_ = p, heading_ = h;
        moves_ += made - before;
        ticks_ += made - before;
        // A move onto the border enters the next page at once, even the last one: between
        // calls the ant stands on a cell of its own page, which visited() relies on.
        if (*cell_ == sentinel && !enterNeighbour()) break;
        if (*cell_ >= firstExitCode) {
            checkStart();
            if (backAtStart_ || made == count) break;
            made = moveAtStart(steps, reads, made);
            continue;
        }
        if (made == count) break;
    }
    return made;
}

std::int64_t UnboundedField::unmove(std::int64_t count, std::uint8_t* steps) {
    if (!page_ || !letterRule()) return 0;
    backAtStart_ = false;
    undoing_ = true;
    std::int64_t undone = 0;
    for (; undone < count && moves_ > 0; ++undone) {
        std::uint8_t* const here = cell_;
        cell_ -= stepOffset(heading_);
        if (*cell_ == sentinel && !enterNeighbour()) {
            cell_ = here;
            break;
        }
        const unsigned code = *cell_, flag = code & startFlag;
        // The ant left this cell, so it holds 1 + its state; the state before was one less.
        const int before = (int(code & ~startFlag) - 2 + states_) % states_;
        *cell_ = std::uint8_t((1 + before) | flag);
        if (steps) steps[undone] = std::uint8_t(heading_);
        heading_ = (heading_ - turn_[1 + before]) & 3;
        --moves_, ++ticks_;
    }
    undoing_ = false;
    return undone;
}

GridPoint UnboundedField::position() const {
    if (!page_) return {};
    const std::ptrdiff_t offset = cell_ - page_->hot->bytes;
    const std::int64_t row = offset / pageStride, col = offset % pageStride;
    return {page_->px * pageSide + col - 1 - pageOrigin, page_->py * pageSide + row - 1 - pageOrigin};
}

const std::uint8_t* UnboundedField::cellsOf(const Page& page) const {
    if (page.hot) return page.hot->bytes;
    if (scratchOf_ != &page) {
        // Cold pages were compressed through the scratch buffer, or checked through it when
        // restored, so it is there and their contents unpack.
        unpackCells(page.packed.get(), page.packedSize, scratch_.data());
        scratchOf_ = &page;
    }
    return scratch_.data();
}

int UnboundedField::state(GridPoint p) const {
    const std::int64_t gx = p.x + pageOrigin, gy = p.y + pageOrigin;
    const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
    const Page* page = table_->find(px, py)[0];
    if (!page) return 0;
    const unsigned code = cellsOf(*page)[(gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1] & ~startFlag;
    return code == 0 ? 0 : int(code) - 1;
}

UnboundedField::PageCounts UnboundedField::pageCounts() const {
    return {hotCount_, std::int64_t(pages_.size()) - hotCount_, packedBytes_, packs_, unpacks_};
}

UnboundedField::Visited UnboundedField::visited() const {
    Visited result;
    auto include = [&](GridBox box, std::int64_t cells) {
        result.box = result.cells == 0 ? box
                                       : GridBox{std::min(result.box.left, box.left), std::min(result.box.top, box.top),
                                                 std::max(result.box.right, box.right),
                                                 std::max(result.box.bottom, box.bottom)};
        result.cells += cells;
    };
    for (const Page& page : pages_) {
        const std::int64_t left = page.px * pageSide - pageOrigin - 1, top = page.py * pageSide - pageOrigin - 1;
        const Summary s = page.hot ? summarize(page.hot->bytes) : page.summary;
        if (s.cells > 0) include({left + s.left, top + s.top, left + s.right, top + s.bottom}, s.cells);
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
    for (const Page& page : pages_) {
        const std::int64_t left = page.px * pageSide - pageOrigin, top = page.py * pageSide - pageOrigin;
        boxes.push_back({left, top, left + pageSide - 1, top + pageSide - 1});
    }
    return boxes;
}

void UnboundedField::rowStates(std::int64_t left, std::int64_t y, int count, std::uint8_t* states) const {
    const std::int64_t gx = left + pageOrigin, gy = y + pageOrigin;
    const std::int64_t px = floorDiv(gx, pageSide), py = floorDiv(gy, pageSide);
    const Page* page = table_->find(px, py)[0];
    const std::uint8_t* codes = page ? cellsOf(*page) + (gy - py * pageSide + 1) * pageStride + gx - px * pageSide + 1 : nullptr;
    for (int i = 0; i < count; ++i) {
        const unsigned code = codes ? codes[i] & ~startFlag : 0;
        states[i] = code == 0 ? 0 : std::uint8_t(code - 1);
    }
}

}  // namespace virn
