// The unbounded field: the pages, the table that finds them, the hot pages and the cold ones, the
// ant's loop, the crossing of a page edge, the moves undone, and the field saved and restored.
//
// Cold pages. A page the ant has not been in for coldAfter moves is compressed the next time the
// ant crosses a page edge, and one the memory limit needs is compressed earlier, oldest first;
// the ant's own page stays as it is. A page is made hot again, exactly as it was, when the ant
// comes back.
#include "engine/unbounded_field.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <cstdlib>

namespace virn {

namespace {

// A cell holds 0 until the ant first leaves it, then 1 + its state: so the visited cells can be
// counted afterwards at no cost to the step. The border holds the sentinel. The start cell also
// carries startFlag, so that the ant's loop stops there too and the return to the start is seen.
constexpr std::uint8_t sentinel = 0xff;
constexpr std::uint8_t startFlag = 0x40;
// The ant's loop leaves on every code from here up: the sentinel and the start cell.
constexpr unsigned firstExitCode = startFlag;
constexpr int pageBytes = UnboundedField::pageStride * UnboundedField::pageStride;
constexpr int startOffset = (1 + UnboundedField::pageOrigin) * UnboundedField::pageStride + 1 + UnboundedField::pageOrigin;
// Pages further out than this are refused when a field is restored: no run gets near it, and
// every box computed from them stays far from overflow.
constexpr std::int64_t maxPageCoordinate = std::int64_t(1) << 48;

// What the allocator takes for a block of `bytes`: its header and its rounding to 16.
std::size_t heldFor(std::size_t bytes) { return (bytes + 16 + 15) / 16 * 16; }

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::uint64_t mixKey(std::int64_t px, std::int64_t py) {
    std::uint64_t k = std::uint64_t(px) * 0x9e3779b97f4a7c15ull ^ std::uint64_t(py) * 0xc2b2ae3d27d4eb4full;
    return k ^ (k >> 29);
}

// The compressor for cold pages.
std::size_t packBound() { return std::size_t(LZ4_compressBound(pageBytes)); }

std::size_t packCells(const std::uint8_t* cells, std::uint8_t* out, std::size_t capacity) {
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(cells), reinterpret_cast<char*>(out), pageBytes,
                                          int(capacity));
    return size > 0 ? std::size_t(size) : 0;
}

bool unpackCells(const std::uint8_t* packed, std::size_t size, std::uint8_t* cells) {
    return LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(cells), int(size),
                               pageBytes) == pageBytes;
}

}  // namespace

struct UnboundedField::Cells {
    std::uint8_t bytes[pageBytes];
};

// What a cold page keeps of its cells uncompressed: the visited ones and their box in the page's
// rows and columns (1 to pageSide), and whether every cell is in state 0.
struct UnboundedField::Summary {
    std::int32_t cells = 0;
    std::int16_t left = 0, top = 0, right = -1, bottom = -1;
    bool settled = true;
};

struct UnboundedField::Page {
    std::unique_ptr<Cells> hot;                // the cells and their border, while hot
    std::unique_ptr<std::uint8_t[]> packed;    // compressed, while cold
    std::uint32_t packedSize = 0;
    Summary summary;                           // while cold
    Page* neighbour[4] = {};  // by heading: above, right, below, left; null until looked up
    Page* newer = nullptr;    // the hot pages' list
    Page* older = nullptr;
    std::int64_t px = 0, py = 0;
    std::int64_t lastHere = 0;  // the move when the ant was last in it
    std::int64_t index = 0;     // in pages_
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
    bool growsOnNext() const { return (count + 1) * 2 > slots.size(); }
    void grow() {
        std::vector<Page*> old(slots.size() * 2, nullptr);
        old.swap(slots);
        for (Page* page : old)
            if (page) *find(page->px, page->py) = page;
    }
};

UnboundedField::Summary UnboundedField::summarize(const std::uint8_t* cells) {
    Summary s;
    for (int row = 1; row <= pageSide; ++row) {
        const std::uint8_t* line = cells + row * pageStride;
        int count = 0;
        unsigned moved = 0;
        for (int col = 1; col <= pageSide; ++col) {
            count += line[col] != 0;
            moved |= unsigned((line[col] & ~startFlag) > 1);
        }
        if (moved) s.settled = false;
        if (count == 0) continue;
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
    : memoryBytes_(memoryBytes), coldAfter_(coldAfter), table_(std::make_unique<PageTable>()) {
    states_ = int(rule.size());
    for (int s = 0; s < states_; ++s) {
        const char m = rule[std::size_t(s)];
        const std::uint8_t turn = std::uint8_t(turnOfLetter(m));
        const std::uint8_t next = std::uint8_t((s + 1) % states_ + 1);
        turn_[s + 1] = turn;
        next_[s + 1] = next;
        if (s == 0) turn_[0] = turn, next_[0] = next;  // a cell never visited is in state 0
    }
    bytesUsed_ = table_->slots.size() * sizeof(Page*);
    page_ = pageAt(0, 0, true);
    if (!page_) return;
    cell_ = page_->hot->bytes + startOffset;
    *cell_ = startFlag;
    reserveScratch();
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

// The ant is in the page now: it goes to the front of the hot pages.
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
    ++hotCount_, ++unpacks_;
    return true;
}

// The pages the ant has not been in for coldAfter moves, oldest first; one that stays hot goes
// to the front.
void UnboundedField::coolDown() {
    for (std::int64_t tries = hotCount_; tries > 0 && oldest_ != page_ && ticks_ - oldest_->lastHere > coldAfter_; --tries)
        pack(*oldest_);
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
    touch(*page_);
    page_ = next;
    touch(*page_);
    cell_ = next->hot->bytes + row * pageStride + col;
    coolDown();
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
        if (made >= count || code >= firstExitCode) [[unlikely]] { \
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

}  // namespace

// Every cell in state 0: the hot pages are read, the cold ones answer from their summary. The
// start page comes first and holds a cell off state 0 in all but the last moments of a trap.
bool UnboundedField::settled() const {
    for (const Page& page : pages_) {
        if (!page.hot) {
            if (!page.summary.settled) return false;
            continue;
        }
        unsigned moved = 0;
        for (int row = 1; row <= pageSide && !moved; ++row) {
            const std::uint8_t* line = page.hot->bytes + row * pageStride;
            for (int col = 1; col <= pageSide; ++col) moved |= unsigned((line[col] & ~startFlag) > 1);
        }
        if (moved) return false;
    }
    return true;
}

// The ant stands on the start cell: is everything as before move 0?
void UnboundedField::checkStart() {
    if (moves_ > 0 && heading_ == 0 && (*cell_ & ~startFlag) <= 1 && settled()) backAtStart_ = true;
}

// One move off the start cell, by hand, keeping its flag.
std::int64_t UnboundedField::moveAtStart(std::uint8_t* steps, std::int64_t made) {
    const unsigned code = *cell_ & ~startFlag;
    heading_ = (heading_ + turn_[code]) & 3;
    *cell_ = std::uint8_t(next_[code] | startFlag);
    if (steps) steps[made] = std::uint8_t(heading_);
    cell_ += stepOffset(heading_);
    ++moves_, ++ticks_;
    return made + 1;
}

std::int64_t UnboundedField::move(std::int64_t count, std::uint8_t* steps) {
    if (!page_ || count <= 0 || backAtStart_) return 0;
    std::int64_t made = 0;
    for (;;) {
        std::uint8_t* p = cell_;
        int h = heading_;
        const std::int64_t before = made;
        made = steps ? movesInPage<true>(p, h, made, count, turn_, next_, steps)
                     : movesInPage<false>(p, h, made, count, turn_, next_, nullptr);
        cell_ = p, heading_ = h;
        moves_ += made - before;
        ticks_ += made - before;
        // A move onto the border enters the next page at once, even the last one: between
        // calls the ant stands on a cell of its own page, which visited() relies on.
        if (*cell_ == sentinel && !enterNeighbour()) break;
        if (*cell_ >= firstExitCode) {
            checkStart();
            if (backAtStart_ || made == count) break;
            made = moveAtStart(steps, made);
            continue;
        }
        if (made == count) break;
    }
    return made;
}

std::int64_t UnboundedField::unmove(std::int64_t count, std::uint8_t* steps) {
    if (!page_) return 0;
    backAtStart_ = false;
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

// Every border cell a sentinel, every other cell a code of this rule's states, and the start
// flag on the start cell alone.
bool UnboundedField::validCells(const std::uint8_t* cells, bool startPage) const {
    for (int row = 0; row < pageStride; ++row)
        for (int col = 0; col < pageStride; ++col) {
            const unsigned code = cells[row * pageStride + col];
            const bool border = row == 0 || col == 0 || row == pageStride - 1 || col == pageStride - 1;
            const bool start = startPage && row * pageStride + col == startOffset;
            if (border ? code != sentinel : start ? (code & ~startFlag) > unsigned(states_) || !(code & startFlag)
                                                  : code > unsigned(states_))
                return false;
        }
    return true;
}

void UnboundedField::save(ByteWriter& out) const {
    out.number(std::uint64_t(moves_));
    out.number(std::uint64_t(ticks_));
    out.number(std::uint64_t(heading_));
    out.number(scratch_.empty() ? 0 : 1);
    out.number(pages_.size());
    out.number(std::uint64_t(page_->index));
    out.number(std::uint64_t(cell_ - page_->hot->bytes));
    std::vector<std::uint8_t> packing(packBound());
    for (const Page& page : pages_) {
        out.signedNumber(page.px);
        out.signedNumber(page.py);
        out.number(std::uint64_t(page.lastHere));
        out.number(page.hot ? 1 : 0);
        if (page.hot) out.bytes(packing.data(), packCells(page.hot->bytes, packing.data(), packing.size()));
        else out.bytes(page.packed.get(), page.packedSize);
    }
    for (const Page* page = newest_; page; page = page->older) out.number(std::uint64_t(page->index));
}

bool UnboundedField::restore(ByteReader& in) {
    pages_.clear();
    table_ = std::make_unique<PageTable>();
    newest_ = oldest_ = page_ = nullptr;
    cell_ = nullptr;
    hotCount_ = 0, packedBytes_ = 0;
    scratch_ = {};
    scratchOf_ = nullptr;
    outOfMemory_ = backAtStart_ = false;
    bytesUsed_ = table_->slots.size() * sizeof(Page*);
    moves_ = in.number(0, std::int64_t(1) << 62);
    ticks_ = in.number(moves_, std::int64_t(1) << 62);
    heading_ = int(in.number(0, 3));
    const bool scratch = in.number(0, 1) == 1;
    const std::int64_t count = in.number(1, std::int64_t(memoryBytes_ / sizeof(Page)) + 1);
    const std::int64_t current = in.number(0, count - 1), offset = in.number(0, pageBytes - 1);
    if (in.failed()) return false;
    scratch_.resize(packBound());
    if (scratch) bytesUsed_ += heldFor(packBound());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t px = in.signedNumber(), py = in.signedNumber(), lastHere = in.number(0, ticks_);
        const bool hot = in.number(0, 1) == 1;
        const std::string_view data = in.bytes(packBound());
        if (in.failed() || px > maxPageCoordinate || px < -maxPageCoordinate || py > maxPageCoordinate || py < -maxPageCoordinate || *table_->find(px, py)) return false;
        auto cells = std::unique_ptr<Cells>(hot ? new (std::nothrow) Cells : nullptr);
        std::uint8_t* into = hot ? (cells ? cells->bytes : nullptr) : scratch_.data();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        if (!into || !unpackCells(bytes, data.size(), into) || !validCells(into, px == 0 && py == 0)) return false;
        Page& page = *addPage(px, py);
        page.lastHere = lastHere;
        if (hot) {
            page.hot = std::move(cells);
            ++hotCount_;
            bytesUsed_ += hotPageBytes();
        } else {
            page.packed.reset(new (std::nothrow) std::uint8_t[data.size()]);
            if (!page.packed || data.empty() || !scratch) return false;
            std::memcpy(page.packed.get(), bytes, data.size());
            page.packedSize = std::uint32_t(data.size());
            page.summary = summarize(into);
            packedBytes_ += data.size();
            bytesUsed_ += heldFor(data.size());
        }
        if (bytesUsed_ > memoryBytes_) return false;
    }
    if (!scratch) scratch_ = {};
    if (!*table_->find(0, 0)) return false;  // the start cell's page, with its flag checked
    for (std::int64_t i = 0; i < hotCount_; ++i) {
        Page& page = pages_[std::size_t(in.number(0, count - 1))];
        if (in.failed() || !page.hot || page.older || oldest_ == &page) return false;
        page.newer = oldest_;
        (oldest_ ? oldest_->older : newest_) = &page;
        oldest_ = &page;
    }
    const int row = int(offset / pageStride), col = int(offset % pageStride);
    page_ = &pages_[std::size_t(current)];
    if (in.failed() || !page_->hot || row < 1 || row > pageSide || col < 1 || col > pageSide) return page_ = nullptr, false;
    cell_ = page_->hot->bytes + offset;
    return true;
}

}  // namespace virn
